#pragma once

// What the shell keeps for its menus, commands and the deck: the Add Panel menu, the
// command palette, the deck, the Preferences dialog of the widget dump and the study
// watchdog's timer. Held by the main window; read by its menu, command and study sources.

#include <QPointer>

class QMenu;
class QTimer;
class QWidget;

namespace veltrane {

class CommandPalette;
class MidiDeck;

struct ShellMenuState {
    // The "&Add Panel" menu once it is made; its submenus get the databank tooltips.
    QPointer<QMenu> addPanelMenu;
    // Made by the start-up wiring; null before.
    QPointer<CommandPalette> commandPalette;
    // The process-wide deck once the start-up wiring has hooked it to this window.
    MidiDeck* midiDeck = nullptr;
    // The Preferences dialog the dump opens so the widget dump sees its texts.
    QPointer<QWidget> dumpPreferencesDialog;
    // Runs watchCustomStudies every 5000 ms.
    QTimer* studyWatchdogTimer = nullptr;
};

} // namespace veltrane
