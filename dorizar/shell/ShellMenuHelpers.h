#pragma once

// The window's helpers of its menus: building them, their updates, help, look and language,
// the commands and the deck.
// Each takes the window whose state it reads; none of them is named on the window itself.

#include <QByteArray>
#include <QList>
#include <QString>

class QMenu;
class QUrl;
class QWidget;

namespace veltrane {

class MainShellWindow;

void buildHelpMenu(MainShellWindow* win, class QMenuBar& bar);
// Entries of the Add Panel submenus without a tooltip of their own explain themselves
// with the databank fact whose title or alias names them.
void applyDatabankTooltips(MainShellWindow* win);
// Toasts stack on this window and land in the session message log.
void installToastHost(MainShellWindow* win);
bool openDesktopUrl(MainShellWindow* win, const QUrl& url);
// The menu bar's right-hand corner row that holds the language and theme captions;
// made on first use, null without a menu bar.
QWidget* ensureMenuBarCorner(MainShellWindow* win);
// The language caption, left of the theme caption; made once.
void installLanguageButton(MainShellWindow* win);
// The Chart, Journal and Tools menus; built once by the menu bar.
void buildChartMenu(MainShellWindow* win, class QMenuBar& bar);
void buildJournalMenu(MainShellWindow* win, class QMenuBar& bar);
void buildToolsMenu(MainShellWindow* win, class QMenuBar& bar);
// Ctrl+1..9 to the duzas and the Presets menu's "&Opening Layout…".
void buildDuzaShortcuts(MainShellWindow* win, class QMenu& presetsMenu);
// The template's Presets entry gets its stored wireframe as icon (16 × 10, this window's ratio).
void refreshPresetIcon(MainShellWindow* win, const QString& id);
// Makes and surfaces the main chart dock when there is no main chart.
void ensureMainChartDock(MainShellWindow* win);
void loadStudyPluginsAtStart(MainShellWindow* win);
void startStudyWatchdog(MainShellWindow* win);
// The theme caption in the menu bar's corner and the window's theme key.
void installThemeToggle(MainShellWindow* win);
// Ladder, chrome and blueprint colours as the look in force at construction wants them.
void applyStartupPalettes();
// The "Updated to" notice, the checker and its Help entries, and the automatic check.
void buildUpdateEntries(MainShellWindow* win, QMenu* helpMenu);
void showInfoPrompt(MainShellWindow* win, const QString& title, const QString& text);

// The tour's callbacks, each acting on the window.
struct VoyageHooks voyageHostHooks(MainShellWindow* win);
// The Rithmic channel entries are hidden and work only with a session at build time.
void buildBrokerMenu(MainShellWindow* win, class QMenuBar& bar);
// The Add Panel menu: its submenus, the catalog entries first, the direct entries and
// the scanner presets; built once by the menu bar.
void buildAddPanelMenu(MainShellWindow* win);
// The add-panel slots the menu's own entries run by name, every gate included.
QList<QByteArray> addPanelMenuSlots();
// The "Updated to" toast when this run's version is not the one last seen (none on a first
// run); this version becomes the one seen.
void showUpdatedNotice();
// A language picked from the menu: stored, made current and shown everywhere.
void onLanguageChosen(MainShellWindow* win, const QString& code);
// The menu-text audit of VELTRANE_I18N_DUMP; an unwritable file skips only the text lines.
void writeTranslationDump(MainShellWindow* win, const QString& path);
// Commands, the deck, the palette and the command frecency: the first steps of the wiring.
void wireCommandsAndDeck(MainShellWindow* win);
// The application, chart, focused-panel and ladder-trading commands.
void registerBuiltinCommands(MainShellWindow* win);
// Open only while an armed ladder sits outside every replay film.
bool deckTradeGate(const MainShellWindow* win, QString* reason);
// Help ▸ Data Sources: where each family of data comes from, modal.
void openDataSources(MainShellWindow* win);
// The crash report pass, once per run, some seconds after the menus exist.
void startCrashUpload(MainShellWindow* win);
// Journal ▸ Import Fills…: one modeless CSV import dialog at a time, raised when open.
void onImportFillsFile(MainShellWindow* win);
// Journal ▸ Add Trade…: one modeless manual-entry dialog at a time, raised when open.
void showAddTradeDialog(MainShellWindow* win);
// Journal ▸ Auto-Import Folder…: chooses, changes or stops the watched import folder.
void onWatchImportFolder(MainShellWindow* win);
// File ▸ Welcome: the welcome chooser, its picks applied to this window.
void showWelcomeChooser(MainShellWindow* win);
// File ▸ Sign out: the sign-in cleared, the status bar says so.
void signOut(MainShellWindow* win);
// Installs the window as the application's event filter, once (`appEventFilterInstalled`).
void installAppEventFilter(MainShellWindow* win);

} // namespace veltrane
