#include "shell/MainShellWindow.h"

#include "dom/DomV2Window.h"
#include "replay/GameFilmWindow.h"
#include "shell/CommandFrecency.h"
#include "shell/CommandPalette.h"
#include "shell/CommandRegistry.h"
#include "shell/MessageMonitorLog.h"
#include "shell/MidiDeck.h"
#include "shell/ShellInvoke.h"
#include "ui/ToastManager.h"

#include <QStatusBar>

namespace veltrane {

namespace {

constexpr int kPadMessageMs = 1500;
constexpr char kDeckToastTitle[] = "Deck";
constexpr char kArmLadderFirst[] = "ARM a DOM ladder first — the deck never bypasses ARM";

int messageLevelOfToast(int toastLevel)
{
    switch (toastLevel) {
    case ToastManager::Error:
        return MessageError;
    case ToastManager::Warning:
        return MessageWarn;
    case ToastManager::Fill:
        return MessageFill;
    default:
        return MessageInfo;
    }
}

// A ladder inside a replay film shows the past; arming it must never send a live order.
bool insideReplayFilm(const QWidget* widget)
{
    for (const QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (dynamic_cast<const GameFilmWindow*>(parent))
            return true;
    }
    return false;
}

// The registry and the store are process-wide, so every window shares one recorder.
void connectFrecencyRecorderOnce()
{
    static bool connected = false;
    if (connected)
        return;
    connected = true;
    CommandRegistry* registry = CommandRegistry::instance();
    QObject::connect(registry, &CommandRegistry::commandExecuted, registry,
                     [](const QString& id) { recordCommandUse(id); });
}

} // namespace

void MainShellWindow::installToastHost()
{
    ToastManager& toasts = ToastManager::instance();
    toasts.setHostWidget(this);
    toasts.setRecorder([](int level, const QString& text) {
        MessageMonitorLog::instance().add(messageLevelOfToast(level), text);
    });
}

void MainShellWindow::wireCommandsAndDeck()
{
    registerCommands();
    harvestPanelMenuCommands();
    wireKeyboardTips();

    // The deck outlives any one window: a gate left behind by a closed window refuses.
    midiDeck = MidiDeck::instance();
    const QPointer<MainShellWindow> self(this);
    midiDeck->setTradeGate([self](const QString&, QString* reason) {
        if (self)
            return self->deckTradeGate(reason);
        if (reason)
            *reason = QString::fromUtf8(kArmLadderFirst);
        return false;
    });
    midiDeck->loadBindings();
    connect(midiDeck, &MidiDeck::commandFired, this, [this](const QString& commandId) {
        statusBar()->showMessage(QStringLiteral("● PAD  %1").arg(commandId), kPadMessageMs);
    });
    connect(midiDeck, &MidiDeck::commandRefused, this, [](const QString& commandId, const QString& reason) {
        ToastManager::instance().showToast(ToastManager::Warning, QString::fromLatin1(kDeckToastTitle),
                                           QStringLiteral("✗ %1 — %2").arg(commandId, reason));
    });
    // deadManChanged is the liveness strip's; it has no indicator to drive yet.
    connect(midiDeck, &MidiDeck::deviceClosed, this, [](const QString& name, const QString& reason) {
        ToastManager::instance().showToast(ToastManager::Warning, QString::fromLatin1(kDeckToastTitle),
                                           QStringLiteral("%1 — %2").arg(name, reason));
    });

    commandPalette = new CommandPalette(symbolBus, this);

    loadCommandFrecency(frecencyStore());
    connectFrecencyRecorderOnce();
}

void MainShellWindow::registerCommands()
{
    // First, so that a built-in command with the same id replaces the catalog's.
    registerCatalogCommands();
    CommandRegistry* registry = CommandRegistry::instance();
    // Commands outlive the window that registered them; a closed window's run nothing.
    const QPointer<MainShellWindow> self(this);
    registry->registerCommand({QStringLiteral("view.messageMonitor"),
                               QStringLiteral("View: Message Monitor (everything the terminal said)"),
                               QStringLiteral("View"),
                               {},
                               [self] {
                                   if (self)
                                       self->showMessageMonitor();
                               }});
    registry->registerCommand({QStringLiteral("workspace.applyTemplate"),
                               QStringLiteral("Workspace: Apply Template (Scalper/Swing/Options/Macro)"),
                               QStringLiteral("Workspace"),
                               {},
                               [self] {
                                   if (self)
                                       invokeShellMethod(self.data(), "onShowWorkspaceTemplates()");
                               }});
}

// The Add Panel menu is not built yet, so there is nothing to harvest.
void MainShellWindow::harvestPanelMenuCommands() {}

// Keyboard tips need the full menu set and the key map; neither exists yet.
void MainShellWindow::wireKeyboardTips() {}

bool MainShellWindow::deckTradeGate(QString* reason) const
{
    const QList<QWidget*> widgets = findChildren<QWidget*>();
    for (const QWidget* widget : widgets) {
        const auto* ladder = dynamic_cast<const DomV2Window*>(widget);
        if (ladder && ladder->isArmed() && !insideReplayFilm(ladder))
            return true;
    }
    if (reason)
        *reason = QString::fromUtf8(kArmLadderFirst);
    return false;
}

} // namespace veltrane
