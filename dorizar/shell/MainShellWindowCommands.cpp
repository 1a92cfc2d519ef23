/*
 * Fills the process-wide command registry with the shell's commands and connects toasts, sound
 * cues and the MIDI deck to a main window. wireCommandsAndDeck() is the path through it: commands
 * are registered first, then the deck gets its trade gate, bindings and signal handlers, then the
 * palette and the usage recorder are set up. A built-in command is an action wrapped in guards,
 * which check when it runs that its window still exists and, where needed, that a fitting panel or
 * ladder has the focus. Registry, deck, toast manager and sound engine are shared by all windows,
 * so what is handed to them must cope with a window that has closed.
 */
#include "shell/MainShellWindow.h"
#include "shell/QuitClosesTheWindowFirst.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellMenuState.h"

#include "alerts/AlertsWindow.h"
#include "audio/SoundEngine.h"
#include "charts/ChartCanvasV3.h"
#include "dom/DomV2Window.h"
#include "journal/JournalWindow.h"
#include "journal/TradeGalleryWindow.h"
#include "panels/framework/ModelToDelimitedText.h"
#include "panels/framework/TerminalPolish.h"
#include "panels/gamma/GexProfileWindow.h"
#include "profiles/FootprintV2Window.h"
#include "profiles/TimeSalesModel.h"
#include "profiles/TimeSalesWindow.h"
#include "profiles/TpoV2Window.h"
#include "replay/GameFilmWindow.h"
#include "shell/CommandFrecency.h"
#include "shell/CommandPalette.h"
#include "shell/CommandRegistry.h"
#include "shell/JournalArchiveCommands.h"
#include "shell/MessageMonitorLog.h"
#include "shell/MidiDeck.h"
#include "shell/MnemonicTable.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellInvoke.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellMenuHelpers.h"
#include "shell/ShellChartHelpers.h"
#include "shell/ShellPanelHelpers.h"
#include "ui/InterfaceCue.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QAbstractItemView>
#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QLineEdit>
#include <QStatusBar>

#include <cstddef>

namespace veltrane {

namespace {

// Limits how long a fired pad's line stays in the status bar; the dead-man line is shown without a
// timeout.
constexpr int kPadMessageMs = 1500;
constexpr char kDeckToastTitle[] = "Deck";
constexpr char kDeadManHeldText[] = "DEAD-MAN HELD";
// Used as the refusal reason both for a closed window and for a window with no suitable ladder. It
// holds a dash outside Latin-1, so it must be read with fromUtf8(), unlike the two plain ASCII
// texts above it.
constexpr char kArmLadderFirst[] = "ARM a DOM ladder first — the deck never bypasses ARM";

// Toast levels and message levels are separate enumerations, so they are mapped by name and not
// cast. A toast level without a case of its own is logged as information, so it is not dropped.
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

// The cues the interface kit raises by key, as the sound engine's events.
bool playKitCue(const QString& eventKey)
{
    // Built on the first call and kept for later ones.
    static const QHash<QString, SoundEvent> kitCueEvents{
        {QLatin1String(kCueConnect), SoundEvent::connect},
        {QLatin1String(kCueDisconnect), SoundEvent::disconnect},
        {QLatin1String(kCueReconnect), SoundEvent::reconnect},
        {QLatin1String(kCueError), SoundEvent::error},
    };
    // An unlisted key returns false and the sound engine is not called. The end test must stay on
    // the left of the &&, because dereferencing the end iterator is undefined.
    const auto found = kitCueEvents.constFind(eventKey);
    return found != kitCueEvents.constEnd() && SoundEngine::instance().play(*found);
}

// The registry and the store are process-wide, so every window shares one recorder.
void connectFrecencyRecorderOnce()
{
    // wireCommandsAndDeck() may run for several windows. Without this flag each run would add one
    // more handler, and a single command use would be recorded several times. Qt::UniqueConnection
    // cannot prevent that here, since it does not work with lambdas.
    static bool connected = false;
    if (connected)
        return;
    connected = true;
    CommandRegistry* registry = CommandRegistry::instance();
    // The registry is also the context object, so recording does not end when the window that made
    // the connection is closed.
    QObject::connect(registry, &CommandRegistry::commandExecuted, registry,
                     [](const QString& id) { recordCommandUse(id); });
}

// Held: a line that stays until replaced. Released by the deck itself: the reason as a toast.
void onDeadManChanged(MainShellWindow* win, bool held, const QString& reason)
{
    if (held) {
        win->statusBar()->showMessage(QStringLiteral("● ") + translate(QString::fromLatin1(kDeadManHeldText)));
        return;
    }
    win->statusBar()->clearMessage();
    // A release with an empty reason only clears the line; a toast appears just when there is
    // something to explain.
    if (!reason.isEmpty())
        ToastManager::instance().showToast(ToastManager::Warning, translate(QString::fromLatin1(kDeckToastTitle)),
                                           translate(QStringLiteral("Dead-man released — %1")).arg(shownDeckReason(reason)));
}

} // namespace

namespace {

// Warns once for each run when typed codes name commands nobody registered.
void checkMnemonics();

} // namespace

void installToastHost(MainShellWindow* win)
{
    ToastManager& toasts = ToastManager::instance();
    toasts.setHostWidget(win);
    // The lambda captures nothing, so the recorder goes on writing to the shared message log
    // whatever happens to win.
    toasts.setRecorder([](int level, const QString& text) {
        MessageMonitorLog::instance().add(messageLevelOfToast(level), text);
    });
    setInterfaceCuePlayer(&playKitCue);
}

// Called with a live window. The deck handlers are added per window, while the link from
// aboutToQuit to shutdown is marked unique: both its ends are the same objects for each window, so
// a second call must not add it again.
void wireCommandsAndDeck(MainShellWindow* win)
{
    win->registerCommands();
    win->harvestPanelMenuCommands();
    win->wireKeyboardTips();

    // The deck outlives any one window: a gate left behind by a closed window refuses.
    MidiDeck* deck = MidiDeck::instance();
    win->menuState->midiDeck = deck;
    // A guarded pointer is needed because the deck keeps the gate after the window is gone; a
    // captured raw pointer would then dangle, whereas this one reads as null.
    const QPointer<MainShellWindow> self(win);
    // The command id is ignored: the answer depends on the state of the window's ladders and is
    // the same for any command the deck asks about. The reason pointer is optional, so it is
    // tested before it is written.
    deck->setTradeGate([self](const QString&, QString* reason) {
        if (self)
            return deckTradeGate(self, reason);
        if (reason)
            *reason = QString::fromUtf8(kArmLadderFirst);
        return false;
    });
    // Loaded after the gate is set, so a binding that takes effect at once already meets this
    // window's gate.
    deck->loadBindings();
    // Closing the input at quit joins its reader thread while the application still exists.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, deck, &MidiDeck::shutdown, Qt::UniqueConnection);
    // In this and the following connections win is the context object. Qt removes the handlers
    // when the window is destroyed, which is why they may capture win as a raw pointer.
    QObject::connect(deck, &MidiDeck::commandFired, win, [win](const QString& commandId) {
        win->statusBar()->showMessage(translate(QStringLiteral("● PAD  %1")).arg(commandId), kPadMessageMs);
    });
    // Refusals go to a toast and not to the status bar, so they leave a dead-man line standing
    // there untouched.
    QObject::connect(deck, &MidiDeck::commandRefused, win, [](const QString& commandId, const QString& reason) {
        ToastManager::instance().showToast(ToastManager::Warning, translate(QString::fromLatin1(kDeckToastTitle)),
                                           QStringLiteral("✗ %1 — %2").arg(commandId, shownDeckReason(reason, commandId)));
    });
    QObject::connect(deck, &MidiDeck::deadManChanged, win,
                     [win](bool held, const QString& reason) { onDeadManChanged(win, held, reason); });
    QObject::connect(deck, &MidiDeck::deviceClosed, win, [](const QString& name, const QString& reason) {
        ToastManager::instance().showToast(ToastManager::Warning, translate(QString::fromLatin1(kDeckToastTitle)),
                                           QStringLiteral("%1 — %2").arg(name, shownDeckReason(reason)));
    });

    win->menuState->commandPalette = new CommandPalette(win->symbolBus, win);

    // On the first call the stored history is read before the recorder is connected, so the
    // recorder cannot note a use ahead of the load.
    loadCommandFrecency(frecencyStore());
    connectFrecencyRecorderOnce();
}

// The order matters. Later registrations replace earlier ones with the same id, and the two
// closing steps work on the commands registered before them.
void MainShellWindow::registerCommands()
{
    // First, so that a built-in command with the same id replaces the catalog's.
    registerCatalogCommands();
    registerPanelToggleCommands(this);
    registerBuiltinCommands(this);
    // Needs the registry filled by the calls above. Run any earlier, it would report typed codes
    // whose commands were just about to be registered.
    checkMnemonics();
    applyHotkeys();
}

namespace {

void checkMnemonics()
{
    const QStringList missing = mnemonicsWithoutCommand(*CommandRegistry::instance());
    if (missing.isEmpty())
        return;
    // The cast makes the count match %lld on platforms where the size type has another width. The
    // temporary byte array from toUtf8() lives until the call ends, so its pointer is valid while
    // the line is written.
    qWarning("[mnemonics] %lld typed code(s) dispatch nowhere: %s", static_cast<long long>(missing.size()),
             missing.join(QLatin1Char(' ')).toUtf8().constData());
}

// Compared with the class name in Qt's meta-object data, so it must include the namespace and
// follow any renaming of the class. A mismatch gives no compile error; focusCommandLine() would
// just find no line to focus.
constexpr char kMnemonicBarClass[] = "veltrane::MnemonicBar";

using ShellAction = std::function<void(MainShellWindow& shell)>;

// Commands outlive the window that registered them; a closed window's run nothing.
void addShellCommand(MainShellWindow* shell, const char* id, const char* title, const char* category,
                     const char* shortcut, ShellAction action)
{
    const QPointer<MainShellWindow> self(shell);
    // The texts are decoded as UTF-8 because some titles contain characters such as arrows and
    // ellipses, which Latin-1 decoding would garble.
    CommandRegistry::instance()->registerCommand(
        {QString::fromUtf8(id), QString::fromUtf8(title), QString::fromUtf8(category), QString::fromUtf8(shortcut),
         [self, action = std::move(action)] {
             // Both tests are needed: the pointer is null once the window is destroyed, and
             // calling an empty std::function throws.
             if (self && action)
                 action(*self);
         }});
}

// The content of the dock holding the focus, when it is a panel of class T.
template <typename T>
T* focusedPanel(const MainShellWindow& shell)
{
    // Returns null in each of these cases: no dock manager, no focused dock, a dock without
    // content, or content of another class. The cast examines the dock's content widget itself,
    // not widgets nested inside it.
    if (!shell.dockManager)
        return nullptr;
    const ads::CDockWidget* dock = shell.dockManager->focusedDockWidget();
    return dock ? dynamic_cast<T*>(dock->widget()) : nullptr;
}

// The panel is looked up when the command runs, not when it is registered, so one command serves
// whichever panel of class T has the focus then. With another kind focused it does nothing,
// without a message. This matters for shared keys: G is registered for the DOM, TPO and footprint
// overlays, and each of the three ignores a focus that is not its own.
template <typename T>
ShellAction onFocusedPanel(std::function<void(T& panel)> act)
{
    return [act = std::move(act)](MainShellWindow& shell) {
        if (T* panel = focusedPanel<T>(shell))
            act(*panel);
    };
}

// A panel's display flag the other way round, then a repaint.
void flip(QWidget& panel, bool& flag)
{
    // The flag must be a member of the given panel, since that panel alone is repainted. Meant for
    // flags that are plain public fields, where no setter would ask for the repaint.
    flag = !flag;
    panel.update();
}

// Ladder trading: the ladder must hold the focus; otherwise the trader is told so.
ShellAction onFocusedLadder(std::function<void(DomV2Window& ladder)> act)
{
    // Differs from onFocusedPanel() in that the shell picks the ladder. When it returns null the
    // trading action is not called at all.
    return [act = std::move(act)](MainShellWindow& shell) {
        if (DomV2Window* ladder = shell.focusedDomForZorevav())
            act(*ladder);
    };
}

void selectDrawTool(MainShellWindow& shell, int tool)
{
    // The number is cast to the enumeration unchecked, so callers must pass a value that exists in
    // ChartCanvasV3::DrawTool. Without a chart canvas the command has no effect.
    if (shell.chartCanvas)
        shell.chartCanvas->setDrawTool(ChartCanvasV3::DrawTool(tool));
}

void focusCommandLine(MainShellWindow& shell)
{
    // Searches the window's children at all depths and stops at the first line edit of the wanted
    // class.
    for (QLineEdit* line : shell.findChildren<QLineEdit*>()) {
        if (!line->inherits(kMnemonicBarClass))
            continue;
        line->setFocus(Qt::ShortcutFocusReason);
        // With the old text selected, the next code typed replaces it and is not appended to it.
        line->selectAll();
        return;
    }
}

void copyFocusedTable()
{
    // Asks for the item view focused last, not the one focused now, so the table is still found
    // after the focus has moved elsewhere, for instance to the place the command was started from.
    const QString text = viewToDelimitedText(lastFocusedItemView(), QLatin1Char('\t'), true);
    // With nothing to copy, the clipboard keeps its present content.
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void newAlert(MainShellWindow& shell)
{
    // The alerts panel is added only if no dock is stored under this key; value() yields null for
    // a missing key. The window pointer is tested separately afterwards, since asking for the
    // panel does not prove that the window exists. The method is called by name, so a renamed
    // onNewAlert would show up only at run time.
    if (!shell.panelState->singletonDocks.value(QStringLiteral("alerts")))
        shell.onAddAlertsPanel();
    // Queued, so the alert dialog opens from the event loop after the command returned.
    if (shell.marketDockState->alertsWindow)
        QMetaObject::invokeMethod(shell.marketDockState->alertsWindow.data(), "onNewAlert", Qt::QueuedConnection);
}

// One row for each drawing tool; a loop in registerBuiltinCommands() turns each row into a
// command.
struct DrawToolCommand {
    const char* id;
    const char* title;
    // The value of the matching ChartCanvasV3::DrawTool entry, not the row's position: the table
    // goes from 7 straight to 14. The compiler does not compare the two, so a renumbered
    // enumeration must be carried over here by hand.
    int tool;
};

constexpr DrawToolCommand kDrawToolCommands[] = {
    {"chart.levels.tool.select", "Levels: Select Tool", 0},
    {"chart.levels.tool.horizontal", "Levels: Draw Horizontal", 1},
    {"chart.levels.tool.zone", "Levels: Draw Zone", 2},
    {"chart.levels.tool.trendline", "Levels: Draw Trendline", 3},
    {"chart.levels.tool.fib", "Levels: Draw Fib Retracement", 4},
    {"chart.levels.tool.rect", "Levels: Draw Rectangle", 5},
    {"chart.levels.tool.avwap", "Levels: Draw Anchored VWAP", 6},
    {"chart.levels.tool.measure", "Levels: Measure / Ruler", 7},
    {"chart.levels.tool.text", "Draw: Text Note", 14},
    {"chart.levels.tool.vertical", "Levels: Draw Vertical Line", 15},
    {"chart.levels.tool.arrow", "Levels: Draw Arrow", 16},
    {"chart.levels.tool.pricelabel", "Levels: Stamp Price Label", 17},
};

struct QtyPresetCommand {
    const char* id;
    const char* title;
    const char* shortcut;
    // The slot number given to hotkeyQtyPreset(), not a lot count. Row four, for example, passes 4
    // while its title speaks of 5 lots. In this table the lot sizes occur only as title text, so
    // the titles must be kept in step with the ladder's presets.
    int preset;
};

constexpr QtyPresetCommand kQtyPresetCommands[] = {
    {"trade.dom.qtyPreset1", "Trade: Qty preset 1 — 1 lot (focused ladder)", "1", 1},
    {"trade.dom.qtyPreset2", "Trade: Qty preset 2 — 2 lots (focused ladder)", "2", 2},
    {"trade.dom.qtyPreset3", "Trade: Qty preset 3 — 3 lots (focused ladder)", "3", 3},
    {"trade.dom.qtyPreset4", "Trade: Qty preset 4 — 5 lots (focused ladder)", "4", 4},
    {"trade.dom.qtyPreset5", "Trade: Qty preset 5 — 10 lots (focused ladder)", "5", 5},
};

// Operations of panels and the shell that are reached by name: each one does nothing
// until its owner provides it.
template <std::size_t N>
ShellAction shellMethod(const char (&signature)[N])
{
    // The array is captured by reference and read whenever the command runs, long after this
    // function returned. The argument must therefore have static storage, as a string literal
    // does.
    return [&signature](MainShellWindow& shell) {
        if (invokeShellMethod(&shell, signature))
            return;
        // Said once per operation, so a held key does not flood the log.
        static QSet<QByteArray> reported;
        // This static set exists once for each array length N, so signatures of equal length share
        // it. Storing the signature itself, not a mere flag, keeps them apart.
        if (!reported.contains(QByteArray(signature))) {
            reported.insert(QByteArray(signature));
            logFormat(LogLevel::Info, "[commands] {} is not available in this build yet", signature);
        }
    };
}

template <typename T>
ShellAction focusedPanelMethod(void (T::*method)())
{
    // T is deduced from the member pointer, so a caller writes &GexProfileWindow::cycleView and
    // need not name the class again.
    return onFocusedPanel<T>([method](T& panel) { (panel.*method)(); });
}

// The bool returned by the ladder's method is dropped, so the command itself reports neither
// success nor refusal.
ShellAction ladderMethod(bool (DomV2Window::*method)())
{
    return onFocusedLadder([method](DomV2Window& ladder) { (ladder.*method)(); });
}

// Needed beside ladderMethod() because hotkeyMarket() takes the side as an argument: true buys,
// false sells.
ShellAction ladderMarket(bool buy)
{
    return onFocusedLadder([buy](DomV2Window& ladder) { ladder.hotkeyMarket(buy); });
}

} // namespace

// Only stores the actions; none of them runs here. They receive the window as their shell argument
// and do not capture win, which leaves the lifetime check to addShellCommand().
void registerBuiltinCommands(MainShellWindow* win)
{
    // Application, journal, workspace and navigation.
    addShellCommand(win, "replay.instant", "Replay: Instant replay (last 5 minutes)", "Replay", "",
                    [](MainShellWindow& shell) { openInstantReplay(&shell); });
    addShellCommand(win, "app.preferences", "Edit: Preferences (Settings)", "Edit", "",
                    [](MainShellWindow& shell) { shell.showPreferences(QString()); });
    addShellCommand(win, "app.commandLine", "Focus: Command Line (mnemonic bar)", "App", "Ctrl+L", focusCommandLine);
    addShellCommand(win, "table.copyAll", "Table: Copy All Rows (with headers)", "Table", "",
                    [](MainShellWindow&) { copyFocusedTable(); });
    addShellCommand(win, "table.exportCsv", "Table: Export CSV...", "Table", "",
                    [](MainShellWindow& shell) { shell.exportFocusedTableCsv(); });
    addShellCommand(win, "ship.marketOverview", "Ship: Market Overview (spoken briefing)", "Ship", "",
                    [](MainShellWindow& shell) { shell.speakMarketOverview(); });
    addShellCommand(win, "view.theme.toggle", "View: Toggle light / dark theme", "View", "",
                    [](MainShellWindow& shell) { shell.toggleTheme(); });
    addShellCommand(win, "view.messageMonitor", "View: Message Monitor (everything the terminal said)", "View", "",
                    [](MainShellWindow& shell) { shell.showMessageMonitor(); });
    addShellCommand(win, "journal.gallery.attach", "Gallery: Attach an image to a trade", "Journal", "",
                    [](MainShellWindow& shell) {
                        // The panel is requested first, because the gallery pointer may be null
                        // until then. It is tested afterwards all the same, and without a gallery
                        // window the command ends there.
                        shell.onAddTradeGalleryPanel();
                        if (shell.panelState->tradeGalleryWindow)
                            shell.panelState->tradeGalleryWindow->attachCapture();
                    });
    addShellCommand(win, "journal.dayCard", "Journal: Day Card → clipboard (today)", "Journal", "Ctrl+Shift+D",
                    [](MainShellWindow& shell) {
                        // Same order as for the gallery: request the panel, then use the journal
                        // window only if there is one.
                        shell.onAddJournalPanel();
                        if (shell.panelState->journalWindow)
                            shell.panelState->journalWindow->onDayCardToClipboard();
                    });
    registerJournalArchiveCommands(win);
    addShellCommand(win, "journal.simGym", "Journal: Vir Ado — Trade a Past Session", "Journal", "",
                    [](MainShellWindow& shell) { shell.openSimGym(); });
    addShellCommand(win, "studies.windTunnel", "Studies: Wind Tunnel — Test a Study on Recorded Tape", "Studies", "",
                    [](MainShellWindow& shell) { shell.openWindTunnel(); });
    addShellCommand(win, "journal.evalGym", "Journal: Eval Gym — Rehearse a Funded Evaluation", "Journal", "",
                    [](MainShellWindow& shell) { shell.openEvalGym(); });
    addShellCommand(win, "nav.symbolSwitcher", "Navigate: Go to Symbol…", "Navigation", "Ctrl+K",
                    [](MainShellWindow& shell) { shell.onShowSymbolSwitcher(); });
    addShellCommand(win, "help.hotkeyCheatSheet", "Help: Show Hotkey Cheat Sheet", "Help", "F1",
                    [](MainShellWindow& shell) { shell.onShowHotkeyCheatSheet(); });
    addShellCommand(win, "workspace.applyTemplate", "Workspace: Apply Template (Scalper/Swing/Options/Macro)",
                    "Workspace", "Ctrl+Shift+Y", shellMethod("onShowWorkspaceTemplates()"));
    addShellCommand(win, "alerts.new", "Alert: New alert at current symbol", "Alerts", "", newAlert);
    addShellCommand(win, "workspace.save", "Workspace: Save", "Workspace", "Ctrl+S", shellMethod("onSaveWorkspace()"));
    addShellCommand(win, "workspace.load", "Workspace: Import from JSON file...", "Workspace", "Ctrl+O",
                    shellMethod("onImportWorkspaceJson()"));
    addShellCommand(win, "workspace.reset", "Workspace: Reset to defaults", "Workspace", "",
                    shellMethod("onResetWorkspace()"));
    // The close handler saves the workspace first.
    addShellCommand(win, kQuitCommandId, "File: Quit", "File", "Ctrl+Q", [](MainShellWindow& shell) { shell.close(); });
    addShellCommand(win, "help.about", "Help: About Veltrane Dorizar", "Help", "",
                    [](MainShellWindow& shell) { shell.onAbout(); });

    // Chart.
    for (const DrawToolCommand& tool : kDrawToolCommands) {
        // Copied so that the stored lambda holds its own number and no reference to the loop
        // variable. The arrow row, for example, leads to selectDrawTool(shell, 16).
        const int value = tool.tool;
        addShellCommand(win, tool.id, tool.title, "Chart", "",
                        [value](MainShellWindow& shell) { selectDrawTool(shell, value); });
    }
    addShellCommand(win, "chart.studies.exportTemplate", "Chart: Export Study Template…", "Chart", "",
                    [](MainShellWindow& shell) { shell.exportChartStudyTemplate(); });
    addShellCommand(win, "chart.studies.importTemplate", "Chart: Import Study Template…", "Chart", "",
                    [](MainShellWindow& shell) { shell.importChartStudyTemplate(); });
    addShellCommand(win, "chart.toggleRenko", "Chart: Toggle Renko bricks", "Chart", "Ctrl+Shift+B",
                    [](MainShellWindow& shell) { shell.toggleRenko(); });
    addShellCommand(win, "chart.copySnapshot", "Chart: Copy Snapshot to Clipboard", "Chart", "F8",
                    [](MainShellWindow& shell) {
                        if (shell.chartCanvas)
                            shell.chartCanvas->copySnapshotToClipboard();
                    });
    addShellCommand(win, "chart.mode.footprint", "Chart: Open Footprint (volume-by-price)", "Chart", "Ctrl+Shift+F",
                    [](MainShellWindow& shell) { shell.onAddFootprintV2Panel(); });

    // The focused panel: each command acts on the panel of its kind that holds the focus.
    addShellCommand(
        win, "panel.dom.toggleGex", "DOM: Toggle gamma (GEX) overlay", "Panel", "G",
        onFocusedPanel<DomV2Window>([](DomV2Window& ladder) { ladder.setGexEnabled(!ladder.parts().switches.gex); }));
    // Like the other DOM toggles, this reads the ladder's switch when it runs and passes the
    // opposite to the setter. No state is kept in the command, so it stays correct when the switch
    // was changed by other means.
    addShellCommand(win, "panel.dom.toggleFootprint", "DOM: Toggle footprint overlay", "Panel", "F",
                    onFocusedPanel<DomV2Window>([](DomV2Window& ladder) {
                        ladder.setFootprintEnabled(!ladder.parts().switches.footprint);
                    }));
    addShellCommand(win, "panel.dom.toggleVolumeBuckets", "DOM: Toggle volume buckets", "Panel", "V",
                    onFocusedPanel<DomV2Window>([](DomV2Window& ladder) {
                        ladder.setVolumeBucketsEnabled(!ladder.parts().switches.volumeBuckets);
                    }));
    addShellCommand(win, "panel.dom.toggleTapeStrip", "DOM: Toggle tape strip", "Panel", "T",
                    onFocusedPanel<DomV2Window>(
                        [](DomV2Window& ladder) { ladder.setTapeStripEnabled(!ladder.parts().switches.tapeStrip); }));
    addShellCommand(win, "panel.dom.toggleDepthProfile", "DOM: Toggle depth profile", "Panel", "D",
                    onFocusedPanel<DomV2Window>([](DomV2Window& ladder) {
                        ladder.setDepthProfileEnabled(!ladder.parts().switches.depthProfile);
                    }));
    addShellCommand(win, "panel.tpo.cycleRenderMode", "TPO: Cycle render mode (Letters/Bars/Mixed)", "Panel", "R",
                    onFocusedPanel<TpoV2Window>([](TpoV2Window& tpo) {
                        const int mode = tpo.renderMode();
                        // Steps 0 to 1, 1 to 2, and 2 back to 0. Any unexpected value also returns
                        // to 0, so the cycle can always be entered again.
                        tpo.setRenderMode(mode == 0 || mode == 1 ? mode + 1 : 0);
                    }));
    // Goes through flip() because showLevels is a plain field of the panel; changing it alone
    // would not request a repaint.
    addShellCommand(win, "panel.tpo.toggleGex", "TPO: Toggle gamma (GEX) overlay", "Panel", "G",
                    onFocusedPanel<TpoV2Window>([](TpoV2Window& tpo) { flip(tpo, tpo.showLevels); }));
    addShellCommand(win, "panel.tpo.compositeMore", "TPO: More composite sessions", "Panel", "C",
                    onFocusedPanel<TpoV2Window>(
                        [](TpoV2Window& tpo) { tpo.setCompositeSessions(tpo.compositeSessions() + 1); }));
    addShellCommand(win, "panel.tpo.compositeFewer", "TPO: Fewer composite sessions", "Panel", "Shift+C",
                    onFocusedPanel<TpoV2Window>(
                        [](TpoV2Window& tpo) { tpo.setCompositeSessions(tpo.compositeSessions() - 1); }));
    addShellCommand(win, "panel.footprint.toggleNumbersOnly", "Footprint: Toggle numbers-only mode", "Panel", "N",
                    onFocusedPanel<FootprintV2Window>(
                        [](FootprintV2Window& footprint) { footprint.setNumbersOnly(!footprint.numbersOnly()); }));
    addShellCommand(win, "panel.footprint.toggleGex", "Footprint: Toggle gamma (GEX) overlay", "Panel", "G",
                    onFocusedPanel<FootprintV2Window>(
                        [](FootprintV2Window& footprint) { flip(footprint, footprint.showLevels); }));
    addShellCommand(win, "panel.gamma.cycleView", "Gamma: Cycle view (Spot/Full/Levels)", "Panel", "V",
                    focusedPanelMethod(&GexProfileWindow::cycleView));
    addShellCommand(win, "panel.gamma.toggleZeroDteLens", "Gamma: Toggle 0DTE lens", "Panel", "L",
                    focusedPanelMethod(&GexProfileWindow::toggleZeroDteLens));
    addShellCommand(win, "panel.gamma.toggleAlerts", "Gamma: Toggle alerts armed", "Panel", "A",
                    focusedPanelMethod(&GexProfileWindow::toggleGammaAlerts));
    // Moves by 5 from the current value and does not round to multiples of 5: a filter of 3
    // becomes 8, then 13.
    addShellCommand(win, "panel.timesales.filterUp", "Time & Sales: Increase large-print filter (+5)", "Panel", "+",
                    onFocusedPanel<TimeSalesWindow>([](TimeSalesWindow& tape) { tape.setMinSize(tape.minSize() + 5); }));
    addShellCommand(win, "panel.timesales.filterDown", "Time & Sales: Decrease large-print filter (-5)", "Panel", "-",
                    onFocusedPanel<TimeSalesWindow>([](TimeSalesWindow& tape) { tape.setMinSize(tape.minSize() - 5); }));
    addShellCommand(win, "panel.timesales.clear", "Time & Sales: Clear tape", "Panel", "C",
                    onFocusedPanel<TimeSalesWindow>([](TimeSalesWindow& tape) { tape.clearTape(); }));

    // Keyboard trading.
    addShellCommand(win, "trade.flattenAll", "Trade: FLATTEN ALL positions (emergency close)", "Trade", "F2",
                    [](MainShellWindow& shell) { shell.flattenAll(); });
    // This and the trade commands below it act through the focused ladder. FLATTEN ALL above calls
    // the shell directly, so it is not tied to a ladder having the focus.
    addShellCommand(win, "trade.dom.buyBid", "Trade: Buy LIMIT at best bid (focused ladder)", "Trade", "B",
                    ladderMethod(&DomV2Window::hotkeyBuyBid));
    addShellCommand(win, "trade.dom.sellAsk", "Trade: Sell LIMIT at best ask (focused ladder)", "Trade", "S",
                    ladderMethod(&DomV2Window::hotkeySellAsk));
    addShellCommand(win, "trade.dom.buyMarket", "Trade: Buy MARKET (focused ladder)", "Trade", "Shift+B",
                    ladderMarket(true));
    addShellCommand(win, "trade.dom.sellMarket", "Trade: Sell MARKET (focused ladder)", "Trade", "Shift+S",
                    ladderMarket(false));
    for (const QtyPresetCommand& preset : kQtyPresetCommands) {
        // Copied for the same reason as the draw tool number: the action runs long after the loop
        // has ended.
        const int number = preset.preset;
        addShellCommand(win, preset.id, preset.title, "Trade", preset.shortcut,
                        onFocusedLadder([number](DomV2Window& ladder) {
                            ladder.hotkeyQtyPreset(number);
                        }));
    }
    addShellCommand(win, "trade.dom.cancelLast", "Trade: Cancel LAST order (focused ladder)", "Trade", "Backspace",
                    ladderMethod(&DomV2Window::hotkeyCancelLast));
    addShellCommand(win, "trade.dom.cancelAll", "Trade: Cancel ALL orders on symbol (focused ladder)", "Trade",
                    "Shift+Backspace", ladderMethod(&DomV2Window::hotkeyCancelAll));
    addShellCommand(win, "trade.dom.cycleBracket", "Trade: Cycle bracket template (focused ladder)", "Trade", "K",
                    ladderMethod(&DomV2Window::cycleBracketPreset));
    addShellCommand(win, "trade.dom.flatten", "Trade: Flatten symbol (focused ladder)", "Trade", "X",
                    ladderMethod(&DomV2Window::hotkeyFlatten));
}

// Decides whether the deck may trade through this window. One armed ladder anywhere among its
// child widgets is enough, focused or not, but a ladder inside a replay window does not count.
// With an armed replay ladder and a disarmed live one, for example, the answer is false. The
// window must not be null; the gate lambda checks that before calling. The reason is optional and
// written only on refusal.
bool deckTradeGate(const MainShellWindow* win, QString* reason)
{
    const QList<QWidget*> widgets = win->findChildren<QWidget*>();
    for (const QWidget* widget : widgets) {
        // The list holds widgets of all kinds, so the cast yields null for most of them; that is
        // why the pointer is tested before isArmed().
        const auto* ladder = dynamic_cast<const DomV2Window*>(widget);
        if (ladder && ladder->isArmed() && !insideReplayWindow(ladder))
            return true;
    }
    if (reason)
        *reason = QString::fromUtf8(kArmLadderFirst);
    return false;
}

} // namespace veltrane
