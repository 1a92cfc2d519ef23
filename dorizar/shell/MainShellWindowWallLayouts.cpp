/*
 * Captures, applies and manages named wall layouts for the main window, and opens full-screen
 * boards on chosen monitors. For layouts, the window hands the manager a set of callbacks that
 * read and change docks, floats and geometry, and the manager's signals come back as menu
 * rebuilds, sounds, status messages and toasts. For boards, the menu and the restore path both end
 * in startWallMode, which feeds a board from the trade, alert and stream signals and saves its
 * screen. The list of open boards is shared by the menu, the restore path and the alert hookup,
 * and can hold null entries, so readers check each one. A saved screen outlives the loss of its
 * monitor, which lets the board return later.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellCountTexts.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellTradeDockState.h"
#include "services/SettingsBehind.h"

#include "alerts/AlertsModel.h"
#include "alerts/AlertsWindow.h"
#include "audio/SoundEngine.h"
#include "marketdata/Symbols.h"
#include "marketdata/TradeBus.h"
#include "marketdata/WsStreamClient.h"
#include "panels/framework/WallBoardWindow.h"
#include "shell/DockPlacement.h"
#include "shell/DockStateRepair.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellWorkspaceState.h"
#include "shell/WallLayoutManager.h"
#include "shell/WallScreen.h"
#include "shell/WallScreenConfig.h"
#include "shell/ShellMenuHelpers.h"
#include "shell/ShellPanelHelpers.h"
#include "shell/ShellPromptState.h"
#include "ui/LiteralMenuText.h"
#include "ui/Prompt.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"
#include "zorevav/WatchlistWindow.h"

#include <DockAreaWidget.h>
#include <DockContainerWidget.h>
#include <DockManager.h>
#include <DockWidget.h>
#include <FloatingDockContainer.h>

#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace veltrane {

namespace {

constexpr int kWallAppliedMessageMs = 4000;
constexpr int kWallFallbackMessageMs = 6000;
constexpr int kWallCapturedMessageMs = 4000;
constexpr int kWallScreenAddedDelayMs = 400;
constexpr int kWallToastWarning = 2;
// endWallModeOnScreenLoss compares reasons by this text. A board closed with it keeps its saved
// screen entry and raises a toast; any other reason, such as the menu's, forgets the screen.
constexpr char kWallScreenLostReason[] = "screen lost";
constexpr char kWallMenuReason[] = "menu";
constexpr char kWallToastTitle[] = "Wall layout";
constexpr char kWallApplied[] = "Wall layout \"%1\" applied";
// Holds a dash outside ASCII, so it must be read with fromUtf8. QLatin1String would garble it and
// the translation lookup would get a different source text. The same goes for the other texts here
// with a dash, an ellipsis, × or ▸.
constexpr char kWallAppliedFallback[] = "Wall layout \"%1\" applied — %2 folded, %3 lost";
constexpr char kWallApplyFailed[] = "Could not apply \"%1\": %2";
constexpr char kWallCaptured[] = "Wall layout \"%1\" captured";
constexpr char kWallCaptureEntry[] = "&Capture Current Wall As...";
constexpr char kWallManageEntry[] = "&Manage Wall Layouts...";
constexpr char kWallCaptureTitle[] = "Capture Wall Layout";
constexpr char kWallCaptureLabel[] = "Layout name (e.g. ZOREVAV / RESEARCH / REVIEW):";
constexpr char kWallManageTitle[] = "Manage Wall Layouts";
constexpr char kWallManageEmpty[] = "No wall layouts yet. Use \"Capture Current Wall As...\" to create one.";
constexpr char kWallManagePick[] = "Pick a wall layout:";
constexpr char kWallManageText[] = "Wall layout \"%1\"";
constexpr char kWallRenameTitle[] = "Rename Wall Layout";
constexpr char kWallRenameEntry[] = "Rename…";
constexpr char kWallRenameLabel[] = "New name:";
constexpr char kWallDeleteEntry[] = "Delete";
constexpr char kWallDeleteTitle[] = "Confirm Delete";
constexpr char kWallDeleteText[] = "Delete wall layout \"%1\"?";
constexpr char kWallDeleteOk[] = "DELETE";
constexpr char kWallMonitorEntry[] = "Monitor %1 — %2×%3";
constexpr char kWallThisTerminal[] = "this terminal";
constexpr char kWallSecondMonitor[] = "Connect a second monitor to use Wall Mode";
constexpr char kWallModeEndedTitle[] = "Wall Mode ended";
constexpr char kWallModeEndedBody[] =
    "A wall monitor was disconnected. Re-arm it from Workspace ▸ Wall Mode when it's back.";
constexpr char kWallWatchlistActiveKey[] = "watchlist/active_list";
constexpr char kWallWatchlistListKey[] = "watchlist/list/%1";

// Keeps the order of QGuiApplication::screens(), because callers use the index a saved config
// resolves to as a position in that list.
QList<WallScreenRecord> wallPlatformScreenRecords()
{
    QList<WallScreenRecord> records;
    for (const QScreen* screen : QGuiApplication::screens())
        records.append(screenRecordFor(screen));
    return records;
}

// A widget has no window handle until its native window exists, so the result can be null. Callers
// must treat null as "screen unknown" and not as a match.
const QScreen* wallWindowScreen(const QWidget* widget)
{
    const QWindow* window = widget ? widget->windowHandle() : nullptr;
    return window ? window->screen() : nullptr;
}

} // namespace

// -- the wall-layout manager and its hooks --

void MainShellWindow::setupWallLayouts()
{
    // A second call would replace the manager and connect screenAdded again, so setup runs once.
    if (wallLayoutManager)
        return;
    WallLayoutHooks hooks;
    // Without a dock manager this yields an empty array, which restoreWallDockState rejects, so an
    // empty capture can't be applied to the docks.
    hooks.saveDockState = [this] { return dockManager ? repairDockState(dockManager->saveState(0)) : QByteArray(); };
    hooks.restoreDockState = [this](const QByteArray& state) { return restoreWallDockState(state); };
    hooks.saveMainGeometry = [this] { return saveGeometry(); };
    hooks.restoreMainGeometry = [this](const QByteArray& geometry) {
        const bool restored = restoreGeometry(geometry);
        // Runs whether or not restoreGeometry succeeded, but the hook still returns the result of
        // the restore itself.
        keepRestoredWindowInside(*this);
        return restored;
    };
    hooks.mainScreenRecord = [this] { return screenRecordFor(wallWindowScreen(this)); };
    hooks.openPanelKeys = [this] {
        QStringList visible;
        collectOpenPanels(nullptr, &visible);
        return visible;
    };
    hooks.extraPanelsJson = [this] { return serializeExtraPanels(); };
    hooks.reopenExtraPanels = [this](const QString& json) { restoreExtraPanels(json); };
    hooks.reopenPanelKeys = [this](const QStringList& keys) {
        for (const QString& key : keys)
            restorePanel(key);
    };
    hooks.captureFloats = [this] { return captureWallFloats(); };
    hooks.placeFloat = [this](const QStringList& docks, const QRect& rect) { return placeWallFloat(this, docks, rect); };
    hooks.foldIntoMain = [this](const QStringList& docks) { return foldWallFloatIntoMain(this, docks); };
    hooks.isWorkspaceReady = [this] { return workspaceReady; };
    // The hooks capture the window by raw pointer, so the manager must not call them after the
    // window is gone.
    wallLayoutManager = new WallLayoutManager(std::move(hooks), this);

    connect(wallLayoutManager, &WallLayoutManager::layoutsChanged, this, &MainShellWindow::rebuildWallLayoutsMenu);
    connect(wallLayoutManager, &WallLayoutManager::layoutApplied, this, [this](const QString& name) {
        SoundEngine::instance().play(SoundEvent::wall_layout);
        statusBar()->showMessage(translate(QLatin1String(kWallApplied)).arg(name), kWallAppliedMessageMs);
    });
    connect(wallLayoutManager, &WallLayoutManager::layoutAppliedWithFallback, this,
            &MainShellWindow::reportWallLayoutApplied);
    connect(wallLayoutManager, &WallLayoutManager::layoutApplyFailed, this,
            [](const QString& name, const QString& reason) {
                ToastManager::instance().showToast(kWallToastWarning, translate(QLatin1String(kWallToastTitle)),
                                                   translate(QString::fromLatin1(kWallApplyFailed))
                                                       .arg(name, translateOrKeep(reason)));
            });
    // A monitor plugged back in gets its remembered board once the platform has settled it.
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this] {
        // The window is the timer's context, so a pending shot is dropped if the window is
        // destroyed first. Two monitors added within 400 ms cause two restores; the second skips
        // screens that already have a board.
        QTimer::singleShot(kWallScreenAddedDelayMs, this, [this] { restoreWallModeScreens(); });
    });
    // The signal connected above reports later changes only, so the first menu is built here.
    rebuildWallLayoutsMenu();
}

bool MainShellWindow::restoreWallDockState(const QByteArray& given)
{
    // Returns true only if the docking library accepted the state. The checks up to the XML
    // conversion come before any dock is touched, so input refused there leaves the current
    // arrangement as it was.
    if (!dockManager || given.isEmpty())
        return false;
    const QByteArray state = migrateChartClassicSlot(repairDockState(given));
    // The library would inflate a compressed state unbounded; it gets the guarded XML.
    const QByteArray xml = dockXmlForLibrary(state);
    if (xml.isEmpty())
        return false;
    restoreDiagnosticsDockFromState(state);
    // The earlier value is remembered and put back instead of plain true, so a caller that had
    // already switched updates off does not get them switched on here.
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    // The contents ride out the restore outside their docks, so no panel is rebuilt.
    QList<QPair<QPointer<ads::CDockWidget>, QPointer<QWidget>>> taken;
    // Setting this environment variable, even to an empty value, leaves the contents in their
    // docks during the restore.
    if (!qEnvironmentVariableIsSet("VELTRANE_RESTORE_CLASSIC")) {
        for (ads::CDockWidget* dock : dockManager->dockWidgetsMap()) {
            if (QWidget* content = dock->takeWidget())
                taken.append({dock, content});
        }
    }
    const bool restored = dockManager->restoreState(xml, 0);
    // Runs even when restoreState failed, otherwise the docks would stay empty. Both pointers are
    // checked because the restore may have destroyed either object.
    for (const auto& [dock, content] : taken) {
        if (dock && content)
            dock->setWidget(content, ads::CDockWidget::AutoScrollArea);
    }
    setUpdatesEnabled(updates);
    return restored;
}

QList<WallFloatRecord> MainShellWindow::captureWallFloats() const
{
    QList<WallFloatRecord> records;
    for (const WallFloatRecord& record : captureFloatingWindows()) {
        // A float without dock names could not be found again by placeWallFloat, which looks up
        // its container through a dock.
        if (!record.docks.isEmpty())
            records.append(record);
    }
    return records;
}

// Moves a whole floating window through the first listed dock that is still floating; its siblings
// in that container move along. With docks A and B, where A is docked and B floats, A is skipped,
// B's container gets the rectangle and the result is true. False means that no listed dock led to
// a floating window.
bool placeWallFloat(MainShellWindow* win, const QStringList& docks, const QRect& rect)
{
    if (!win->dockManager)
        return false;
    for (const QString& name : docks) {
        ads::CDockWidget* dock = win->dockManager->findDockWidget(name);
        if (!dock || !dock->isInFloatingContainer() || !dock->dockContainer())
            continue;
        ads::CFloatingDockContainer* container = dock->dockContainer()->floatingWidget();
        if (!container)
            continue;
        container->setGeometry(rect);
        container->show();
        container->raise();
        return true;
    }
    return false;
}

// Returns how many docks were found and moved, not how many were asked for: three names with one
// unknown give 2.
int foldWallFloatIntoMain(MainShellWindow* win, const QStringList& docks)
{
    if (!win->dockManager)
        return 0;
    int folded = 0;
    for (const QString& name : docks) {
        ads::CDockWidget* dock = win->dockManager->findDockWidget(name);
        if (!dock)
            continue;
        // Reopens a closed dock before it is added to the main container, so a folded panel ends
        // up visible and not just docked.
        dock->toggleView(true);
        win->dockManager->addDockWidget(ads::CenterDockWidgetArea, dock);
        dock->setAsCurrentTab();
        ++folded;
    }
    return folded;
}

// -- the Wall Layouts menu and its dialogs --

void MainShellWindow::rebuildWallLayoutsMenu()
{
    if (!wallLayoutsMenu)
        return;
    // Clearing deletes the actions the menu owns along with their connections, so repeated
    // rebuilds don't stack up handlers.
    wallLayoutsMenu->clear();
    // This entry is present even before the manager exists; captureWallLayout does its own check.
    // The manage entry appears only when there is at least one layout.
    connect(wallLayoutsMenu->addAction(QLatin1String(kWallCaptureEntry)), &QAction::triggered, this,
            &MainShellWindow::captureWallLayout);
    if (!wallLayoutManager)
        return;
    const QStringList names = wallLayoutManager->layoutNames();
    if (names.isEmpty())
        return;
    wallLayoutsMenu->addSeparator();
    for (const QString& name : names) {
        // The menu shows an escaped form of the user's text, while the handler captures the raw
        // name, which is the one the manager knows.
        QAction* entry = wallLayoutsMenu->addAction(literalMenuText(name));
        entry->setProperty("i18nDynamic", true);
        connect(entry, &QAction::triggered, this, [this, name] { applyWallLayoutFromMenu(this, name); });
    }
    wallLayoutsMenu->addSeparator();
    connect(wallLayoutsMenu->addAction(QLatin1String(kWallManageEntry)), &QAction::triggered, this,
            &MainShellWindow::onManageWallLayouts);
}

void applyWallLayoutFromMenu(MainShellWindow* win, const QString& name)
{
    if (!win->wallLayoutManager)
        return;
    // The flag is true for the duration of applyLayout and then returns to its previous value,
    // also on an early exit, so a nested layout change does not clear it too soon.
    const QScopedValueRollback<bool> quiet(win->layoutChangeInProgress, true);
    win->wallLayoutManager->applyLayout(name);
}

void MainShellWindow::captureWallLayout()
{
    if (!wallLayoutManager)
        return;
    const QString title = QLatin1String(kWallCaptureTitle);
    const QString label = QLatin1String(kWallCaptureLabel);
    // An empty optional means the prompt was cancelled, which is distinct from an accepted but
    // blank text. Both end without a capture.
    std::optional<QString> answer;
    // When a prompt callback is set it replaces the modal dialog entirely.
    if (workspaceState->textPrompt) {
        answer = workspaceState->textPrompt(title, label, QString());
    } else {
        bool ok = false;
        const QString text = prompt::getText(this, title, label, QLineEdit::Normal, QString(), &ok);
        if (ok)
            answer = text;
    }
    if (!answer)
        return;
    // Trimmed before the check, so "  REVIEW " is captured as "REVIEW" and a name made of spaces
    // is refused. The status message appears only after captureLayout returned true.
    const QString name = answer->trimmed();
    if (name.isEmpty() || !wallLayoutManager->captureLayout(name))
        return;
    statusBar()->showMessage(translate(QLatin1String(kWallCaptured)).arg(name), kWallCapturedMessageMs);
}

void MainShellWindow::onManageWallLayouts()
{
    if (!wallLayoutManager)
        return;
    const QStringList names = wallLayoutManager->layoutNames();
    const QString title = translateUtf8(kWallManageTitle);
    if (names.isEmpty()) {
        showInfoPrompt(this, title, translateUtf8(kWallManageEmpty));
        return;
    }
    bool ok = false;
    const QString chosen = chooseLayoutItem(this, title, translateUtf8(kWallManagePick), names, &ok);
    if (!ok || chosen.isEmpty())
        return;
    QMessageBox box(this);
    box.setWindowTitle(title);
    box.setText(translateUtf8(kWallManageText).arg(chosen));
    QPushButton* rename = box.addButton(translateUtf8(kWallRenameEntry), QMessageBox::ActionRole);
    QPushButton* remove = box.addButton(translateUtf8(kWallDeleteEntry), QMessageBox::DestructiveRole);
    box.addButton(QMessageBox::Cancel);
    // Either way the box must have finished when this returns, because clickedButton is read right
    // after. The box lives on the stack, so the callback must not keep its pointer.
    if (promptState->runModalBox)
        promptState->runModalBox(&box);
    else
        box.exec();
    if (box.clickedButton() == rename) {
        const std::optional<QString> text =
            askLayoutName(this, translateUtf8(kWallRenameTitle), translateUtf8(kWallRenameLabel), chosen);
        if (text && !text->trimmed().isEmpty())
            wallLayoutManager->renameLayout(chosen, text->trimmed());
        return;
    }
    // Cancel, Escape and closing the box all land here, since none of them yields the delete
    // button.
    if (box.clickedButton() != remove)
        return;
    // The name is captured by value and the manager checked again, so the action does not depend
    // on this function still being on the stack when the user confirms.
    askLayoutConfirm(this, translateUtf8(kWallDeleteTitle), translateUtf8(kWallDeleteText).arg(chosen),
                     translateUtf8(kWallDeleteOk), [this, chosen] {
                         if (wallLayoutManager)
                             wallLayoutManager->deleteLayout(chosen);
                     });
}

void MainShellWindow::reportWallLayoutApplied(const QString& name, int folded, int lost)
{
    SoundEngine::instance().play(SoundEvent::wall_layout);
    // The three values go into one arg call, which substitutes in a single pass. Chained calls
    // would let a layout named "Desk %2" swallow the folded count.
    statusBar()->showMessage(translate(QString::fromUtf8(kWallAppliedFallback)).arg(name, QString::number(folded),
                                                                                    QString::number(lost)),
                             kWallFallbackMessageMs);
    QString body = translate(QStringLiteral("\"%1\" applied.")).arg(name);
    // The toast mentions only counts above zero, while the status bar shows both. With 2 folded
    // and 0 lost, the status bar says "2 folded, 0 lost" and the toast has just the folded
    // sentence.
    if (folded > 0)
        body += QLatin1Char(' ') + wallFoldedPanelsText(folded);
    if (lost > 0)
        body += QLatin1Char(' ') + wallLostPanelsText(lost);
    body += QLatin1Char(' ') + translate(QStringLiteral("Re-capture the layout to make the current arrangement permanent."));
    ToastManager::instance().showToast(kWallToastWarning, translate(QLatin1String(kWallToastTitle)), body);
}

// -- wall mode --

namespace {

// Matches on the screen the board's window is on now, not on its targetScreen, so a board that has
// moved is found where it is.
WallBoardWindow* wallBoardOn(const MainShellWindow* win, const QScreen* screen)
{
    // Without this check a null screen would match a board that has no native window yet, since
    // both sides would be null.
    if (!screen)
        return nullptr;
    for (const QPointer<WallBoardWindow>& board : win->wallBoards) {
        if (board && wallWindowScreen(board) == screen)
            return board;
    }
    return nullptr;
}

} // namespace

void MainShellWindow::rebuildWallModeMenu()
{
    if (!wallModeMenu)
        return;
    wallModeMenu->clear();
    const QScreen* mainScreen = wallWindowScreen(this);
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        QScreen* screen = screens[i];
        const QRect geometry = screen->geometry();
        QAction* entry = wallModeMenu->addAction(
            translate(QString::fromUtf8(kWallMonitorEntry)).arg(QString::number(i + 1),
                                                                QString::number(geometry.width()),
                                                                QString::number(geometry.height())));
        entry->setProperty("i18nDynamic", true);
        entry->setCheckable(true);
        const bool boardHere = wallBoardOn(this, screen) != nullptr;
        entry->setChecked(boardHere);
        // The main window's own screen can't be picked, except when a board is already there: that
        // entry stays enabled so the board can be closed from the menu.
        if (screen == mainScreen && !boardHere) {
            entry->setEnabled(false);
            entry->setText(entry->text() + QStringLiteral("  (") + translate(QLatin1String(kWallThisTerminal))
                           + QLatin1Char(')'));
        }
        // The monitor may vanish while the menu is open. The pointer then turns null and
        // toggleWallMode returns at once.
        const QPointer<QScreen> target(screen);
        connect(entry, &QAction::triggered, this, [this, target] { toggleWallMode(this, target); });
    }
    if (screens.size() < 2) {
        wallModeMenu->addSeparator();
        wallModeMenu->addAction(QLatin1String(kWallSecondMonitor))->setEnabled(false);
    }
}

void toggleWallMode(MainShellWindow* win, QScreen* screen)
{
    if (!screen || !QGuiApplication::screens().contains(screen))
        return;
    if (WallBoardWindow* board = wallBoardOn(win, screen)) {
        // The menu reason also removes the screen from the saved list, so a board switched off by
        // hand does not come back on the next restore.
        win->endWallModeOnScreenLoss(board, QLatin1String(kWallMenuReason));
        return;
    }
    win->startWallMode(screen);
}

void MainShellWindow::startWallMode(QScreen* screen)
{
    // Does not check for a board already on this screen; toggleWallMode and restoreWallModeScreens
    // do that before they call it.
    if (!screen)
        return;
    auto* board = new WallBoardWindow(nullptr);

    QStringList symbols;
    // An open watchlist window wins over the settings. Without one, the active list's name selects
    // the key: "Main" reads "watchlist/list/Main". If no list is active the board starts without
    // symbols.
    if (tradeDockState->watchlistWindow) {
        symbols = tradeDockState->watchlistWindow->symbols();
    } else {
        SettingsBatch settings;
        const QString active = settings.value(QLatin1String(kWallWatchlistActiveKey)).toString();
        if (!active.isEmpty())
            symbols = settings.value(QString::fromLatin1(kWallWatchlistListKey).arg(active)).toStringList();
    }
    QStringList canonical;
    for (const QString& symbol : symbols) {
        const QString name = canonicalSymbol(symbol);
        if (!name.isEmpty())
            canonical.append(name);
    }
    board->setSymbols(canonical);

    const QPointer<WallBoardWindow> guarded(board);
    if (tradeBus) {
        // Queued, so the board handles a batch from its event loop and not inside the bus's emit.
        // With the board as context, the connection ends when the board is destroyed.
        connect(
            tradeBus, &TradeBus::tradesReceived, board,
            [guarded](const QList<TradeTick>& batch) {
                if (guarded)
                    guarded->onTrades(batch);
            },
            Qt::QueuedConnection);
    }
    // With no alerts window yet, the board is told that alerts are unavailable;
    // connectWallBoardsToAlerts makes up for it once a model exists.
    AlertsModel* alerts = marketDockState->alertsWindow ? marketDockState->alertsWindow->model() : nullptr;
    if (alerts)
        connect(alerts, &AlertsModel::alertFired, board, &WallBoardWindow::onAlertFired, Qt::UniqueConnection);
    board->setAlertsAvailable(alerts != nullptr);
    if (streamClient) {
        // The stream reports changes only, so a board opened while it is live starts live.
        board->setStreamConnected(workspaceState->streamConnectedNow);
        board->setDataFlowing(workspaceState->streamFlowingNow);
        connect(streamClient, &WsStreamClient::connectionStateChanged, board, &WallBoardWindow::setStreamConnected);
        connect(streamClient, &WsStreamClient::dataFlowing, board, &WallBoardWindow::setDataFlowing);
    }
    connect(board, &WallBoardWindow::exitRequested, this,
            [this, guarded](const QString& reason) { endWallModeOnScreenLoss(guarded, reason); });
    wallBoards.append(guarded);

    board->targetScreen = screen;
    board->setAttribute(Qt::WA_NativeWindow);
    // Asking for the id forces the native window into being, so windowHandle is usable and the
    // screen can be set before the first show. Otherwise the board could first appear on another
    // monitor.
    board->winId();
    if (QWindow* window = board->windowHandle())
        window->setScreen(screen);
    board->setGeometry(screen->geometry());
    board->show();
    board->raise();
    board->activateWindow();
    board->fetchQuotes();
    board->fetchMarketStatus();

    QList<WallScreenConfig> saved = loadWallModeScreens();
    const QList<WallScreenRecord> records = wallPlatformScreenRecords();
    const int position = int(QGuiApplication::screens().indexOf(screen));
    // A saved entry counts as this screen when it resolves to the same index. With two monitors
    // and a board opened on the second, position is 1, and an entry that resolves to 1 prevents a
    // duplicate. This also keeps a restore from adding its own screens again.
    const bool known = std::any_of(saved.cbegin(), saved.cend(),
                                   [&](const WallScreenConfig& config) { return config.resolve(records) == position; });
    if (!known) {
        saved.append(WallScreenConfig{1, screenRecordFor(screen)});
        saveWallModeScreens(saved);
    }
    SoundEngine::instance().play(SoundEvent::wall_layout);
}

void MainShellWindow::endWallModeOnScreenLoss(WallBoardWindow* board, const QString& reason)
{
    // Ends a board for whatever reason, not just a lost screen. Null is accepted because the exit
    // handler passes a guarded pointer that may have been cleared.
    if (!board)
        return;
    const bool screenLost = reason == QLatin1String(kWallScreenLostReason);
    const QScreen* screen = wallWindowScreen(board);
    // On a lost screen the saved entry is left alone, which is what allows restoreWallModeScreens
    // to reopen the board when the monitor returns.
    if (screen && !screenLost) {
        const QList<WallScreenConfig> saved = loadWallModeScreens();
        const int position = int(QGuiApplication::screens().indexOf(const_cast<QScreen*>(screen)));
        const QList<WallScreenConfig> kept = withoutWallModeScreen(saved, wallPlatformScreenRecords(), position);
        if (kept.size() != saved.size())
            saveWallModeScreens(kept);
    }
    wallBoards.removeAll(QPointer<WallBoardWindow>(board));
    // Also drops entries whose board was destroyed elsewhere, since those guarded pointers have
    // become null.
    wallBoards.removeAll(QPointer<WallBoardWindow>());
    board->close();
    // Deletion is deferred because this can run inside the board's own exitRequested signal, where
    // deleting it directly would destroy the sender while it is still emitting.
    board->deleteLater();
    if (screenLost)
        ToastManager::instance().showToast(kWallToastWarning, translate(QLatin1String(kWallModeEndedTitle)),
                                           translate(QString::fromUtf8(kWallModeEndedBody)));
}

void closeWallBoards(MainShellWindow* win)
{
    // The list is emptied before the first delete, so code triggered by a board's destruction
    // finds no half-deleted entries. The saved screens are not touched, so these boards can be
    // restored later.
    const QList<QPointer<WallBoardWindow>> boards = std::exchange(win->wallBoards, {});
    for (const QPointer<WallBoardWindow>& board : boards)
        delete board.data();
}

void MainShellWindow::restoreWallModeScreens()
{
    // Works on a local copy, as startWallMode may load and save the stored list during the loop.
    const QList<WallScreenConfig> saved = loadWallModeScreens();
    if (saved.isEmpty())
        return;
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QList<WallScreenRecord> records = wallPlatformScreenRecords();
    const QScreen* mainScreen = wallWindowScreen(this);
    for (const WallScreenConfig& config : saved) {
        const int index = config.resolve(records);
        // An entry that matches no connected monitor is skipped but stays saved for a later
        // attempt.
        if (index < 0 || index >= screens.size())
            continue;
        QScreen* screen = screens[index];
        // Keeps a board from covering the main window. The board check makes repeated calls
        // harmless and also covers two entries that resolve to the same screen: the first opens a
        // board, the second finds it.
        if (screen == mainScreen || wallBoardOn(this, screen))
            continue;
        startWallMode(screen);
    }
}

void MainShellWindow::connectWallBoardsToAlerts()
{
    AlertsModel* alerts = marketDockState->alertsWindow ? marketDockState->alertsWindow->model() : nullptr;
    if (!alerts)
        return;
    for (const QPointer<WallBoardWindow>& board : wallBoards) {
        if (!board)
            continue;
        // Boards opened after the model existed are already connected, and the unique flag stops a
        // second connection that would deliver each alert twice.
        connect(alerts, &AlertsModel::alertFired, board.data(), &WallBoardWindow::onAlertFired, Qt::UniqueConnection);
        board->setAlertsAvailable(true);
    }
}

} // namespace veltrane
