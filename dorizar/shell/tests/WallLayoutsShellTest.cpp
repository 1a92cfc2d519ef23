/*
 * Drives a whole MainShellWindow through saved layouts, wall layouts, wall boards and numbered
 * desks, then checks docks, menus, status bar, toasts and stored settings. Shells come from
 * makeShell(), and their questions are answered by replaceable functions in promptState and
 * workspaceState, so a real dialog opens only where a test takes the function away. Layout saves
 * reach the settings file behind the GUI thread, so waitForSettingsBehind() comes before a test
 * looks in the file for what a save wrote. Widgets deleted later are gone only after the posted
 * DeferredDelete events have been sent.
 */
#include "alerts/AlertsModel.h"
#include "services/SettingsBehind.h"
#include "alerts/AlertsWindow.h"
#include "marketdata/LinkGroupManager.h"
#include "panels/framework/LinkGroupDock.h"
#include "panels/framework/WallBoardWindow.h"
#include "shell/DockStateRepair.h"
#include "shell/DuzaDesks.h"
#include "shell/ShellInvoke.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellTradeDockState.h"
#include "shell/ShellWorkspaceState.h"
#include "shell/WallLayoutManager.h"
#include "shell/WallScreenConfig.h"
#include "shell/ShellPromptState.h"
#include "shell/ShellPanelHelpers.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"
#include "zorevav/WatchlistWindow.h"

#include "GuiThreadWorkRecorder.h"
#include "ShellTestSupport.h"

#include <DockContainerWidget.h>
#include <DockManager.h>
#include <DockWidget.h>
#include <FloatingDockContainer.h>

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>

#include <vector>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

class WallLayoutsShellTest : public testing_support::ShellFixture {
protected:
    // Messages are swallowed and each confirmation is answered with no. A test that wants
    // something overwritten or deleted through a question has to put in its own confirmPrompt.
    static std::unique_ptr<MainShellWindow> makeShell()
    {
        auto shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        shell->promptState->infoPrompt = [](const QString&, const QString&) {};
        shell->promptState->confirmPrompt = [](const QString&, const QString&, const QString&) { return false; };
        return shell;
    }

    // The object name is what saved dock states and findDockWidget() know a dock by, so it has to
    // be unique within a shell. The dock manager takes the dock over; tests keep a plain pointer.
    static ads::CDockWidget* addDock(MainShellWindow& shell, const QString& name)
    {
        auto* dock = new ads::CDockWidget(name);
        dock->setObjectName(name);
        dock->setWidget(new QLabel(name));
        shell.dockManager->addDockWidget(ads::CenterDockWidgetArea, dock);
        return dock;
    }

    // Separators come out as a hyphen, so an expected list checks the grouping of a menu along
    // with its entries. Mnemonic ampersands stay in the texts.
    static QStringList menuTexts(const QMenu* menu)
    {
        QStringList texts;
        for (const QAction* action : menu->actions())
            texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    }

    // Matches the whole text, ampersands included, and returns the first hit or null. Entries are
    // looked up anew for each use, since the shell rebuilds its menus when layouts change.
    static QAction* menuEntry(const QMenu* menu, const QString& text)
    {
        for (QAction* action : menu->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

    static QScreen* screen() { return QGuiApplication::primaryScreen(); }

    // As last set: the writer may still have it on its way to the file.
    static QList<WallScreenConfig> rememberedScreens() { return loadWallModeScreens(); }

    static QSet<QString> storedDockNames(const QString& layout)
    {
        // A save may still be on its way to the file; without this wait the names could come from
        // the state stored before it.
        waitForSettingsBehind();
        return dockNamesInState(testing_support::TestSettings().value(QStringLiteral("layouts/%1/dockState").arg(layout)).toByteArray());
    }

    // Toasts shown from here on; set after the shells, whose build step installs its own recorder.
    void recordToasts()
    {
        ToastManager::instance().setRecorder([this](int level, const QString& text) { toasts.append({level, text}); });
    }

    void TearDown() override
    {
        // The recorder set by recordToasts() captures this fixture, so it is taken off before the
        // fixture is gone.
        ToastManager::instance().setRecorder({});
        // Boards have no parent and outlive the shell; left open they keep polling the
        // backend of whichever test runs next.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<WallBoardWindow*>(widget))
                delete widget;
        testing_support::ShellFixture::TearDown();
    }

    // Level and text of each toast, in the order shown.
    QList<QPair<int, QString>> toasts;
};

// Counts the times a widget is moved to another parent.
class WallParentChangeCounter : public QObject {
public:
    int changes = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ParentChange)
            ++changes;
        // The base filter returns false, so the event is counted but still reaches the widget and
        // the move goes on as usual.
        return QObject::eventFilter(watched, event);
    }
};

// A docked widget and an unknown name are both passed over, and a list with nothing else in it
// gives false. The third list starts with the docked one, so the move has to go on to the second
// name to find a floating window.
TEST_F(WallLayoutsShellTest, PlaceFloatMovesTheFirstFloatingDockOfTheList)
{
    const auto shell = makeShell();
    addDock(*shell, QStringLiteral("docked"));
    ads::CDockWidget* floating = addDock(*shell, QStringLiteral("floating"));
    ads::CFloatingDockContainer* container = shell->dockManager->addDockWidgetFloating(floating);
    ASSERT_NE(container, nullptr);
    const QRect target(300, 200, 640, 480);

    EXPECT_FALSE(placeWallFloat(shell.get(), {QStringLiteral("docked")}, target));
    EXPECT_FALSE(placeWallFloat(shell.get(), {QStringLiteral("missing")}, target));
    EXPECT_TRUE(placeWallFloat(shell.get(), {QStringLiteral("docked"), QStringLiteral("floating")}, target));
    EXPECT_EQ(container->geometry().size(), target.size());
    EXPECT_TRUE(container->isVisible());
}

TEST_F(WallLayoutsShellTest, FoldIntoMainCountsOnlyDocksThatExist)
{
    const auto shell = makeShell();
    ads::CDockWidget* first = addDock(*shell, QStringLiteral("first"));
    addDock(*shell, QStringLiteral("second"));
    shell->dockManager->addDockWidgetFloating(first);
    // The first dock is now both floating and closed, so folding has to dock it and open it again.
    first->toggleView(false);
    // Three names go in and two docks exist, so the answer is 2. The count includes the second
    // dock, which was in the main window all along, because it measures docks found and not docks
    // moved.
    EXPECT_EQ(foldWallFloatIntoMain(shell.get(), {QStringLiteral("first"), QStringLiteral("gone"), QStringLiteral("second")}),
              2);
    EXPECT_FALSE(first->isClosed());
    EXPECT_FALSE(first->isInFloatingContainer());
}

TEST_F(WallLayoutsShellTest, CaptureLeavesClosedPanelsOutAndTheMenuAppliesIt)
{
    const auto shell = makeShell();
    shell->setupWallLayouts();
    ASSERT_NE(shell->wallLayoutManager, nullptr);
    ASSERT_TRUE(shell->wallLayoutsMenu);
    // With no wall layout stored the menu holds the capture entry alone; the separators, the
    // layout names and the manage entry appear after the first capture.
    EXPECT_EQ(menuTexts(shell->wallLayoutsMenu), QStringList{QStringLiteral("&Capture Current Wall As...")});

    // The key in singletonDocks and the dock's object name differ. The captured panelKeys hold the
    // key, timeSales, since that is what a panel is reopened by.
    shell->panelState->singletonDocks.insert(QStringLiteral("timeSales"), addDock(*shell, QStringLiteral("time-sales-panel")));
    ads::CDockWidget* alerts = addDock(*shell, QStringLiteral("alerts-panel"));
    shell->panelState->singletonDocks.insert(QStringLiteral("alerts"), alerts);
    // The dock still exists and is still registered after this, so its absence from panelKeys
    // shows that the capture goes by what is open.
    alerts->toggleView(false);

    shell->workspaceState->textPrompt = [](const QString&, const QString&, const QString&) { return QStringLiteral(" Pit "); };
    shell->captureWallLayout();
    const std::optional<StoredWallLayout> stored = shell->wallLayoutManager->readLayoutByName(QStringLiteral("Pit"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->meta.panelKeys, QStringList{QStringLiteral("timeSales")});
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("Wall layout \"Pit\" captured"));
    EXPECT_EQ(menuTexts(shell->wallLayoutsMenu),
              (QStringList{QStringLiteral("&Capture Current Wall As..."), QStringLiteral("-"), QStringLiteral("Pit"),
                           QStringLiteral("-"), QStringLiteral("&Manage Wall Layouts...")}));

    // Before the start-up restore has finished, the entry is refused; afterwards it applies.
    QSignalSpy failed(shell->wallLayoutManager, &WallLayoutManager::layoutApplyFailed);
    menuEntry(shell->wallLayoutsMenu, QStringLiteral("Pit"))->trigger();
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed[0][1].toString(), QStringLiteral("startup in progress"));
    shell->workspaceReady = true;
    menuEntry(shell->wallLayoutsMenu, QStringLiteral("Pit"))->trigger();
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("Wall layout \"Pit\" applied"));
    // The flag marks a layout change under way and has to be down again once the apply returns.
    EXPECT_FALSE(shell->layoutChangeInProgress);
}

TEST_F(WallLayoutsShellTest, ChoosingAMonitorTwiceEndsWallModeAndForgetsIt)
{
    const auto shell = makeShell();
    // toggleWallMode opens a board on a monitor that has none and ends one on a monitor that has.
    toggleWallMode(shell.get(), screen());
    ASSERT_EQ(shell->wallBoards.size(), 1);
    const QPointer<WallBoardWindow> board = shell->wallBoards.first();
    ASSERT_TRUE(board);
    // The board covers the whole monitor, not just the area left free by panels of the desktop.
    EXPECT_EQ(board->geometry(), screen()->geometry());
    EXPECT_EQ(rememberedScreens().size(), 1);
    EXPECT_FALSE(board->alertsConnected());

    // Entering again on a remembered monitor keeps one record.
    shell->startWallMode(screen());
    EXPECT_EQ(rememberedScreens().size(), 1);
    shell->endWallModeOnScreenLoss(shell->wallBoards.last(), QStringLiteral("esc"));
    // The first board is still open on this monitor, and startWallMode, unlike the toggle, does
    // not end it: a second board joins it.
    shell->startWallMode(screen());
    ASSERT_EQ(shell->wallBoards.size(), 2);

    // Two boards stand on the monitor, and each toggle ends one of them. Had the first ended both,
    // the second would have opened a new board and the list below would not be empty.
    toggleWallMode(shell.get(), screen());
    toggleWallMode(shell.get(), screen());
    // An ended board leaves wallBoards at once but is deleted later, so its QPointer turns null
    // only when these events are sent.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shell->wallBoards.isEmpty());
    EXPECT_TRUE(board.isNull());
    EXPECT_TRUE(rememberedScreens().isEmpty());
}

TEST_F(WallLayoutsShellTest, LostMonitorKeepsItsRecordAndComesBackAtStart)
{
    const auto shell = makeShell();
    recordToasts();
    shell->startWallMode(screen());
    ASSERT_EQ(shell->wallBoards.size(), 1);
    // The reason given with the signal decides what follows: this one keeps the stored record and
    // shows a toast, while esc further down ends the board without one.
    emit shell->wallBoards.first()->exitRequested(QStringLiteral("screen lost"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shell->wallBoards.isEmpty());
    EXPECT_EQ(rememberedScreens().size(), 1);
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts[0].first, 2);
    EXPECT_EQ(toasts[0].second,
              QString::fromUtf8("Wall Mode ended — A wall monitor was disconnected. Re-arm it from Workspace ▸ Wall "
                                "Mode when it's back."));

    // The constructor's by-name call finds the re-arming and it opens the board again.
    EXPECT_TRUE(invokeShellMethod(shell.get(), "restoreWallModeScreens()"));
    EXPECT_EQ(shell->wallBoards.size(), 1);
    // The monitor already has its board again, so a second restore must not open another on top.
    EXPECT_TRUE(invokeShellMethod(shell.get(), "restoreWallModeScreens()"));
    EXPECT_EQ(shell->wallBoards.size(), 1);

    // Ended by the user, the board says nothing.
    emit shell->wallBoards.first()->exitRequested(QStringLiteral("esc"));
    EXPECT_EQ(toasts.size(), 1);
}

TEST_F(WallLayoutsShellTest, ABoardShowsTheFirstTwelveWatchlistSymbolsFromTheWindowOrElseTheStore)
{
    const auto shell = makeShell();
    // Twenty entries are stored, two of them blank. Trimmed and upper-cased, the rest begin ES,
    // NQ, S1, S2 and so on; the first twelve end at S10. Blanks are dropped before the limit
    // counts, or the list would stop at S8.
    QStringList stored{QStringLiteral(" es "), QString(), QStringLiteral("  "), QStringLiteral("nq")};
    for (int i = 1; i <= 16; ++i)
        stored.append(QStringLiteral("s%1").arg(i));
    testing_support::TestSettings().setValue(QStringLiteral("watchlist/active_list"), QStringLiteral("Main"));
    testing_support::TestSettings().setValue(QStringLiteral("watchlist/list/Main"), stored);
    // A second list that is not the active one; its CL must not turn up on the board.
    testing_support::TestSettings().setValue(QStringLiteral("watchlist/list/Other"), QStringList{QStringLiteral("CL")});
    // Reads the last board, because each startWallMode in this test adds one and the earlier board
    // keeps the symbols it was opened with.
    const auto boardSymbols = [&shell] {
        QStringList symbols;
        for (const WallTile& tile : shell->wallBoards.last()->tileList())
            symbols.append(tile.symbol);
        return symbols;
    };

    shell->startWallMode(screen());
    QStringList expected{QStringLiteral("ES"), QStringLiteral("NQ")};
    for (int i = 1; i <= 10; ++i)
        expected.append(QStringLiteral("S%1").arg(i));
    EXPECT_EQ(boardSymbols(), expected);

    // With the watchlist panel open, its rows are the source.
    auto* watchlist = new WatchlistWindow(nullptr, shell.get());
    watchlist->model()->setRows({WatchlistRow{QStringLiteral("gc")}, WatchlistRow{QStringLiteral("zn")}});
    // The shell looks for an open watchlist through this field. Once it is set, the rows of the
    // model replace the stored list entirely: two tiles, not twelve.
    shell->tradeDockState->watchlistWindow = watchlist;
    shell->startWallMode(screen());
    EXPECT_EQ(boardSymbols(), (QStringList{QStringLiteral("GC"), QStringLiteral("ZN")}));
}

TEST_F(WallLayoutsShellTest, AWallRestoreKeepsTheBodiesInTheirDocksOnlyInClassicMode)
{
    // The presence of the variable decides and not its value, which is why the empty string counts
    // as set. The cases share one process, so the variable has to be read afresh at each restore.
    struct Case {
        const char* name;
        std::optional<std::string> classic;
        bool bodyMoved;
    };
    const Case cases[] = {
        {"unset: bodies ride out the restore", std::nullopt, true},
        {"set to anything, empty too", std::string(), false},
        {"set to 1", std::string("1"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shell = makeShell();
        ads::CDockWidget* alpha = addDock(*shell, QStringLiteral("alpha"));
        addDock(*shell, QStringLiteral("beta"));
        const QByteArray state = shell->dockManager->saveState(0);
        WallParentChangeCounter counter;
        // Installed after the dock is built and the state is saved, so the counter sees only the
        // moves made by the restore itself.
        alpha->widget()->installEventFilter(&counter);
        testing_support::ScopedEnv classic("VELTRANE_RESTORE_CLASSIC", c.classic);

        EXPECT_TRUE(shell->restoreWallDockState(state));

        EXPECT_EQ(counter.changes > 0, c.bodyMoved);
        // Whether the body was moved out and back or stayed put, it has to end up inside its own
        // dock.
        EXPECT_TRUE(alpha->isAncestorOf(alpha->widget()));
    }
}

TEST_F(WallLayoutsShellTest, RememberedMonitorOfTheMainWindowGetsNoBoard)
{
    {
        testing_support::TestSettings settings;
        // The settings object ends with this block, before the shell is built and asks for the
        // remembered monitors.
        saveWallModeScreens(settings, {WallScreenConfig{1, screenRecordFor(screen())}});
    }
    const auto shell = makeShell();
    // The main window has to be on the monitor for the restore to recognise it as its own; a board
    // there would cover the terminal.
    shell->show();
    shell->restoreWallModeScreens();
    EXPECT_TRUE(shell->wallBoards.isEmpty());
    // The monitor is skipped, not forgotten, so a later start with the main window elsewhere can
    // still use the record.
    EXPECT_EQ(rememberedScreens().size(), 1);
    shell->rebuildWallModeMenu();
    const QList<QAction*> entries = shell->wallModeMenu->actions();
    ASSERT_GE(entries.size(), 1);
    EXPECT_FALSE(entries.first()->isEnabled());
    EXPECT_TRUE(entries.first()->text().endsWith(QStringLiteral("  (this terminal)")));
    // The hint is there for a machine with a single monitor, so the check depends on where the
    // test runs.
    if (QGuiApplication::screens().size() < 2) {
        EXPECT_EQ(entries.last()->text(), QStringLiteral("Connect a second monitor to use Wall Mode"));
    }
}

TEST_F(WallLayoutsShellTest, WallBoardsFollowTheAlertsOnceTheyAreConnected)
{
    const auto shell = makeShell();
    shell->startWallMode(screen());
    ASSERT_EQ(shell->wallBoards.size(), 1);
    EXPECT_FALSE(shell->wallBoards.first()->alertsConnected());
    // The board was opened before there was an alerts window, so opening the panel has to connect
    // the boards already standing as well as later ones.
    shell->onAddAlertsPanel();
    ASSERT_TRUE(shell->marketDockState->alertsWindow);
    EXPECT_TRUE(shell->wallBoards.first()->alertsConnected());
    AlertEntry entry;
    entry.symbol = QStringLiteral("ES");
    emit shell->marketDockState->alertsWindow->model()->alertFired(entry, 6000.25);
    // The same entry fires twice and leaves two flashes: the board keeps one per firing and does
    // not merge them by alert.
    emit shell->marketDockState->alertsWindow->model()->alertFired(entry, 6000.5);
    EXPECT_EQ(shell->wallBoards.first()->flashList().size(), 2);
}

TEST_F(WallLayoutsShellTest, DuzaAssignmentMovesTheLayoutAndShowsTheBadge)
{
    const auto shell = makeShell();
    ASSERT_TRUE(shell->desksMenu);
    shell->workspaceState->textPrompt = [](const QString&, const QString&, const QString&) { return QStringLiteral("Scalp"); };
    shell->onSaveLayoutAs();
    ASSERT_TRUE(shell->layoutNames().contains(QStringLiteral("Scalp")));
    EXPECT_EQ(shell->currentLayoutName, QStringLiteral("Scalp"));
    // The save lands first: the file then takes this duza beside it, not under the writer.
    waitForSettingsBehind();
    testing_support::TestSettings().setValue(QStringLiteral("desks/5"), QStringLiteral("Scalp"));

    // A layout belongs to at most one duza. Desk 5 names Scalp when desk 2 receives it, so the
    // assignment also has to clear desk 5.
    shell->assignCurrentLayoutToDuza(2);
    EXPECT_EQ(duzaLayoutName(2), QStringLiteral("Scalp"));
    EXPECT_TRUE(duzaLayoutName(5).isEmpty());
    EXPECT_EQ(duzaIndexForLayout(QStringLiteral("Scalp")), 2);
    EXPECT_FALSE(shell->duzaLabel->isHidden());
    EXPECT_EQ(shell->duzaLabel->text(), QString::fromUtf8("DUZA 2 · SCALP"));
    const QAction* entry = menuEntry(shell->desksMenu, QStringLiteral("Scalp"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->shortcut(), QKeySequence(QStringLiteral("Ctrl+2")));
    EXPECT_FALSE(entry->icon().isNull()) << "a wireframe of the saved arrangement";
    const QMenu* assign = nullptr;
    // The assignment list is the submenu among the desk entries. Its actions run from duza 1
    // upward, so index 2 is duza 3.
    for (const QAction* action : shell->desksMenu->actions()) {
        if (action->menu())
            assign = action->menu();
    }
    ASSERT_NE(assign, nullptr);
    EXPECT_EQ(assign->actions().at(2)->text(), QString::fromUtf8("Duza 3  (Ctrl+3) — empty"));
    EXPECT_EQ(assign->actions().at(1)->text(), QString::fromUtf8("Duza 2  (Ctrl+2) — Scalp"));

    // Already on it: no reload.
    shell->statusBar()->clearMessage();
    shell->switchToDuza(2);
    EXPECT_TRUE(shell->statusBar()->currentMessage().isEmpty());
    // switchToDuza compares the duza's layout with the current name. With the name cleared they
    // differ, and the same call now loads the layout.
    shell->currentLayoutName.clear();
    shell->switchToDuza(2);
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("Layout \"Scalp\" loaded"));
    EXPECT_EQ(shell->currentLayoutName, QStringLiteral("Scalp"));
}

TEST_F(WallLayoutsShellTest, ReservedNamesAreRefusedCaseSensitively)
{
    const auto shell = makeShell();
    QStringList told;
    shell->promptState->infoPrompt = [&](const QString& title, const QString&) { told << title; };
    for (const char* name : {"Zorevav", "zorevav"}) {
        shell->workspaceState->textPrompt = [name](const QString&, const QString&, const QString&) { return QString::fromLatin1(name); };
        shell->onSaveLayoutAs();
    }
    // Only the first spelling is refused, so there is one message for two attempts; the lower-case
    // name goes through and is stored as an ordinary layout.
    EXPECT_EQ(told, QStringList{QStringLiteral("Reserved Name")});
    EXPECT_EQ(shell->layoutNames(), QStringList{QStringLiteral("zorevav")});
}

TEST_F(WallLayoutsShellTest, LoadingALayoutClosesDocksItDoesNotNameButKeepsTheChart)
{
    const auto shell = makeShell();
    addDock(*shell, QStringLiteral("kept"));
    shell->saveLayoutAs(QStringLiteral("Two"));
    // Added after the save, so the stored state does not name it and the load has to close it. The
    // dock is closed and not deleted, which keeps the pointer usable below.
    ads::CDockWidget* extra = addDock(*shell, QStringLiteral("added-later"));
    shell->loadLayout(QStringLiteral("Two"));
    EXPECT_TRUE(extra->isClosed());
    const ads::CDockWidget* kept = shell->dockManager->findDockWidget(QStringLiteral("kept"));
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->isClosed());
    // The test adds no chart itself, yet after the load there is one and it is open, whatever the
    // stored state says about it.
    const ads::CDockWidget* chart = shell->dockManager->findDockWidget(QStringLiteral("chartCanvasV3"));
    ASSERT_NE(chart, nullptr);
    EXPECT_FALSE(chart->isClosed());
    EXPECT_FALSE(shell->layoutChangeInProgress);
}


TEST_F(WallLayoutsShellTest, LoadingALayoutRepairsAClutteredCompressedState)
{
    const auto shell = makeShell();
    addDock(*shell, QStringLiteral("kept"));
    shell->saveLayoutAs(QStringLiteral("Cluttered"));
    waitForSettingsBehind();
    const QString stateKey = QStringLiteral("layouts/Cluttered/dockState");
    // The state is stored compressed, so it has to be inflated before text can be put into it.
    QByteArray xml = inflateDockState(testing_support::TestSettings().value(stateKey).toByteArray());
    ASSERT_TRUE(xml.contains("Name=\"kept\""));
    // Two wrapper splitters around the main layout and a floating window without docks.
    const QByteArray mainContainer = "<Container Floating=\"0\">";
    const qsizetype open = xml.indexOf(mainContainer);
    ASSERT_GE(open, 0);
    // The closing tags go in first because they lie further back: the offset in open stays valid
    // for the opening tags put in after it. The last insertion searches the text again, so it does
    // not depend on either.
    xml.insert(xml.indexOf("</Container>", open), "<Sizes>10 </Sizes></Splitter><Sizes>10 </Sizes></Splitter>");
    xml.insert(open + mainContainer.size(), "<Splitter Orientation=\"|\" Count=\"1\"><Splitter Orientation=\"-\" Count=\"1\">");
    xml.insert(xml.indexOf("</QtAdvancedDockingSystem>"), "<Container Floating=\"1\"/>");
    // Stored compressed again, so the load has to inflate it before it can repair anything.
    testing_support::TestSettings().setValue(stateKey, qCompress(xml, 9));

    // Closed beforehand, so only a state that was really restored can open it again; a load that
    // gave up on the cluttered XML would leave it closed.
    shell->dockManager->findDockWidget(QStringLiteral("kept"))->toggleView(false);
    shell->loadLayout(QStringLiteral("Cluttered"));
    const ads::CDockWidget* kept = shell->dockManager->findDockWidget(QStringLiteral("kept"));
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->isClosed());
    // The floating container without docks must not come back as an empty window.
    EXPECT_TRUE(shell->dockManager->floatingWidgets().isEmpty());
}


TEST_F(WallLayoutsShellTest, ApplyingAWallLayoutPutsChartLadderAndDataPanelBack)
{
    const auto shell = makeShell();
    shell->workspaceReady = true;
    shell->setupWallLayouts();
    ads::CDockWidget* chart = shell->createChartCanvasV3Dock();
    ASSERT_NE(chart, nullptr);
    shell->dockManager->addDockWidget(ads::CenterDockWidgetArea, chart);
    ads::CDockWidget* ladder = shell->openPanelByKey(QStringLiteral("dom"));
    ads::CDockWidget* tape = shell->openPanelByKey(QStringLiteral("news"));
    ASSERT_NE(ladder, nullptr);
    ASSERT_NE(tape, nullptr);
    shell->dockManager->addDockWidget(ads::LeftDockWidgetArea, tape);
    ads::CFloatingDockContainer* floating = shell->dockManager->addDockWidgetFloating(ladder);
    ASSERT_NE(floating, nullptr);
    // Measured from the monitor's own corner, so the rectangle lies on it even when the desktop
    // does not begin at (0, 0).
    const QRect ladderRect(screen()->geometry().topLeft() + QPoint(120, 80), QSize(500, 700));
    floating->setGeometry(ladderRect);
    bool captured = false;
    // The helper counts the settings file calls made while the function runs. The result leaves
    // through the captured variable, so that a capture which failed, and wrote nothing for that
    // reason, is caught by the assertion after it.
    EXPECT_EQ(testing_support::settingsFileCallsDuring(
                  [&] { captured = shell->wallLayoutManager->captureLayout(QStringLiteral("Trading wall")); }),
              0)
        << "the capture wrote the settings file on the GUI thread";
    ASSERT_TRUE(captured);

    // Every window moves away from the captured arrangement.
    shell->dockManager->addDockWidget(ads::CenterDockWidgetArea, ladder);
    tape->toggleView(false);
    chart->toggleView(false);
    ASSERT_FALSE(ladder->isInFloatingContainer());

    menuEntry(shell->wallLayoutsMenu, QStringLiteral("Trading wall"))->trigger();
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("Wall layout \"Trading wall\" applied"));
    EXPECT_FALSE(chart->isClosed());
    EXPECT_FALSE(tape->isClosed());
    EXPECT_FALSE(tape->isInFloatingContainer());
    ASSERT_TRUE(ladder->isInFloatingContainer());
    // The floating window is reached through the dock, because the container held before the apply
    // belongs to the old arrangement.
    EXPECT_EQ(ladder->dockContainer()->floatingWidget()->geometry().size(), ladderRect.size());
    // The panels kept their own windows through the restore.
    EXPECT_NE(chart->widget(), nullptr);
    EXPECT_NE(ladder->widget(), nullptr);
    EXPECT_NE(tape->widget(), nullptr);
}


TEST_F(WallLayoutsShellTest, DeletingALayoutTakesItsStrayTwinAndItsDuza)
{
    const auto shell = makeShell();
    shell->saveLayoutAs(QStringLiteral("Scalp"));
    // Differs from the first name in case and in a trailing blank, so both can be stored side by
    // side, and a delete by exact name would leave this one behind.
    shell->saveLayoutAs(QStringLiteral("scalp "));
    shell->saveLayoutAs(QStringLiteral("Swing"));
    // assignCurrentLayoutToDuza works on the current layout, which would otherwise not be Scalp
    // after three saves.
    shell->currentLayoutName = QStringLiteral("Scalp");
    shell->assignCurrentLayoutToDuza(4);
    ASSERT_FALSE(shell->duzaLabel->isHidden());

    shell->deleteLayout(QStringLiteral("Scalp"));
    EXPECT_EQ(shell->layoutNames(), QStringList{QStringLiteral("Swing")});
    EXPECT_TRUE(duzaLayoutName(4).isEmpty());
    // The deleted layout was the current one, so the name and the badge that shows its duza have
    // to go with it.
    EXPECT_TRUE(shell->currentLayoutName.isEmpty());
    EXPECT_TRUE(shell->duzaLabel->isHidden());

    // A rename moves every stored key; a duza that named the old one keeps the old name.
    testing_support::TestSettings().setValue(QStringLiteral("desks/1"), QStringLiteral("Swing"));
    shell->renameLayout(QStringLiteral("Swing"), QStringLiteral(" Position "));
    waitForSettingsBehind();
    EXPECT_EQ(shell->layoutNames(), QStringList{QStringLiteral("Position")});
    EXPECT_TRUE(testing_support::TestSettings().contains(QStringLiteral("layouts/Position/dockState")));
    EXPECT_EQ(duzaLayoutName(1), QStringLiteral("Swing"));
    // Duza 1 still names Swing, which no longer exists. The switch finds nothing to load and
    // leaves the current name empty, as the delete left it.
    shell->switchToDuza(1);
    EXPECT_TRUE(shell->currentLayoutName.isEmpty());
}


TEST_F(WallLayoutsShellTest, AFallbackApplyOrAFailureIsToldInAToast)
{
    const auto shell = makeShell();
    // This shell never runs setupWallLayouts(), so it has no wall layout manager.
    const auto bare = makeShell();
    // After the shells: the build step installs its own recorder.
    QList<QPair<int, QString>> toasts;
    ToastManager::instance().setRecorder([&](int level, const QString& text) { toasts.append({level, text}); });
    // The recorder refers to the local list, which ends with the test body and so before
    // TearDown() takes recorders off. The guard also runs when an assertion leaves the test early.
    const auto resetRecorder = qScopeGuard([] { ToastManager::instance().setRecorder({}); });
    // The counts are folded and lost, in that order. Each has its own sentence in the toast, so 2
    // and 1 are kept apart to show a mix-up.
    shell->reportWallLayoutApplied(QStringLiteral("Desk"), 2, 1);
    EXPECT_EQ(shell->statusBar()->currentMessage(), QString::fromUtf8("Wall layout \"Desk\" applied — 2 folded, 1 lost"));
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts[0].first, 2);
    EXPECT_TRUE(toasts[0].second.contains(
        QStringLiteral("2 panel(s) moved into the main window because their monitor is not connected.")));
    EXPECT_TRUE(toasts[0].second.contains(QString::fromUtf8("1 panel(s) could not be restored")));
    EXPECT_TRUE(toasts[0].second.contains(QStringLiteral("Re-capture the layout to make the current arrangement permanent.")));

    shell->setupWallLayouts();
    // Without this the apply would be refused for the start-up still running, and the unknown name
    // would never be looked up.
    shell->workspaceReady = true;
    shell->wallLayoutManager->applyLayout(QStringLiteral("Nowhere"));
    ASSERT_EQ(toasts.size(), 2);
    EXPECT_EQ(toasts[1].first, 2);
    EXPECT_TRUE(toasts[1].second.contains(QStringLiteral("Could not apply \"Nowhere\": unknown layout")));

    // Without the manager a wall-layout entry does nothing.
    applyWallLayoutFromMenu(bare.get(), QStringLiteral("Desk"));
    bare->captureWallLayout();
    // Neither call on the shell without a manager may add a toast or fail on the null manager.
    EXPECT_EQ(toasts.size(), 2);
}

TEST_F(WallLayoutsShellTest, ALayoutListsOnlyItsOpenPanelsSoLoadingBuildsNoClosedOne)
{
    const auto shell = makeShell();
    shell->onAddTimeSalesPanel();
    shell->onAddTrailStopPanel();
    ASSERT_TRUE(shell->paperEngine) << "the trail stop works on the paper book";
    // Closed but still registered in singletonDocks, so the saved list has to leave it out by its
    // state.
    shell->panelState->singletonDocks.value(QStringLiteral("trailStop"))->toggleView(false);
    EXPECT_EQ(testing_support::settingsFileCallsDuring([&] { shell->saveLayoutAs(QStringLiteral("Tape")); }), 0)
        << "the save wrote the settings file on the GUI thread";
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("layouts/Tape/openPanels")).toStringList(),
              QStringList{QStringLiteral("timeSales")});

    // A second shell starts without either panel, so the panels it has after the load were built
    // by the load.
    const auto fresh = makeShell();
    fresh->loadLayout(QStringLiteral("Tape"));
    const ads::CDockWidget* tape = fresh->panelState->singletonDocks.value(QStringLiteral("timeSales"));
    ASSERT_NE(tape, nullptr);
    EXPECT_FALSE(tape->isClosed());
    EXPECT_TRUE(fresh->panelState->singletonDocks.value(QStringLiteral("trailStop")).isNull());
    // In the first shell adding the trail stop brought a paper engine with it. Its absence here
    // shows that the trail stop was not even built and closed again.
    EXPECT_TRUE(fresh->paperEngine.isNull()) << "no closed panel was built on the way";
}

// Without a test seam the overwrite question leaves the loop running: the stored layout
// stays while it is open, and is written over once it is answered.
TEST_F(WallLayoutsShellTest, TheOverwriteIsAskedWithoutHoldingTheLoop)
{
    const auto shell = makeShell();
    shell->workspaceState->textPrompt = [](const QString&, const QString&, const QString&) {
        return QStringLiteral("Scalp");
    };
    shell->onSaveLayoutAs();
    ASSERT_EQ(shell->layoutNames(), QStringList{QStringLiteral("Scalp")});
    // Serves as the marker for the checks below: its name is in the stored state only after the
    // overwrite has gone through.
    addDock(*shell, QStringLiteral("added-later"));
    // With no function to ask, the shell opens its real dialog. makeShell() had put in one that
    // says no.
    shell->promptState->confirmPrompt = nullptr;
    // Starts a save and returns with the question still open, so the stored layout can be looked
    // at while nobody has answered yet.
    const auto openQuestion = [&shell] {
        return testing_support::questionLeftOpen(*shell, QStringLiteral("Overwrite Layout"),
                                                 [&shell] { shell->onSaveLayoutAs(); });
    };

    QPointer<QDialog> question = openQuestion();
    ASSERT_FALSE(question.isNull());
    question->reject();
    EXPECT_FALSE(storedDockNames(QStringLiteral("Scalp")).contains(QStringLiteral("added-later"))) << "cancelled";

    // The rejected question is finished, so the save has to ask anew; a cancel must not count as
    // an answer for the next attempt.
    question = openQuestion();
    ASSERT_FALSE(question.isNull());
    EXPECT_FALSE(storedDockNames(QStringLiteral("Scalp")).contains(QStringLiteral("added-later")))
        << "nothing is written while it asks";
    question->accept();
    EXPECT_TRUE(storedDockNames(QStringLiteral("Scalp")).contains(QStringLiteral("added-later")));
}

TEST_F(WallLayoutsShellTest, SavingOverALayoutAsksForOverwriteAndCancelKeepsTheStoredOne)
{
    const auto shell = makeShell();
    addDock(*shell, QStringLiteral("kept"));
    QString typed = QStringLiteral("  Scalp ");
    // Captures by reference, so changing typed changes what the user enters at the next save
    // without replacing the prompt.
    shell->workspaceState->textPrompt = [&typed](const QString&, const QString&, const QString&) { return typed; };
    QStringList asked;
    // The answer to the overwrite question, no at first; the same prompt later says yes.
    bool overwrite = false;
    shell->promptState->confirmPrompt = [&](const QString& title, const QString& text, const QString& ok) {
        asked << title << text << ok;
        return overwrite;
    };
    shell->onSaveLayoutAs();
    ASSERT_EQ(shell->layoutNames(), QStringList{QStringLiteral("Scalp")}) << "stored trimmed";
    EXPECT_TRUE(asked.isEmpty()) << "a new name asks nothing";

    addDock(*shell, QStringLiteral("added-later"));
    // The first save typed the name with blanks around it. Typed plainly it has to meet the
    // trimmed name in the store, or no question would come up.
    typed = QStringLiteral("Scalp");
    shell->onSaveLayoutAs();
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Overwrite Layout"),
                                  QStringLiteral("\"Scalp\" already exists. Overwrite it with the current "
                                                 "arrangement? This cannot be undone."),
                                  QStringLiteral("OVERWRITE")}));
    // The dock is open in the shell but must be missing from the store after a no.
    EXPECT_FALSE(storedDockNames(QStringLiteral("Scalp")).contains(QStringLiteral("added-later")));

    overwrite = true;
    shell->onSaveLayoutAs();
    EXPECT_TRUE(storedDockNames(QStringLiteral("Scalp")).contains(QStringLiteral("added-later")));

    // Blanks only: nothing is asked or stored.
    asked.clear();
    // Trimmed, nothing is left of the name, so the save ends before the overwrite question and
    // before anything is written.
    typed = QStringLiteral("   ");
    shell->onSaveLayoutAs();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(shell->layoutNames(), QStringList{QStringLiteral("Scalp")});
}

TEST_F(WallLayoutsShellTest, LoadingALayoutPutsBackTheLinkGroupsItSavedAndLeavesGroupOneDocksAlone)
{
    const auto shell = makeShell();
    ASSERT_TRUE(shell->linkGroupManager);
    addDock(*shell, QStringLiteral("grouped"));
    addDock(*shell, QStringLiteral("global"));
    addDock(*shell, QStringLiteral("pinned"));
    LinkGroupManager& groups = *shell->linkGroupManager;
    // The dock named global is left in group 1, where it starts. That makes three kinds: a
    // numbered group, the default one and group 0.
    groups.assign(QStringLiteral("grouped"), 3);
    groups.assign(QStringLiteral("pinned"), 0);
    shell->saveLayoutAs(QStringLiteral("Linked"));

    // Each dock is moved off its saved group, so what the load puts back can be told from what it
    // leaves: 5 returns to 3 and 2 returns to 0, while 6 stays.
    groups.assign(QStringLiteral("grouped"), 5);
    groups.assign(QStringLiteral("global"), 6);
    groups.assign(QStringLiteral("pinned"), 2);
    shell->loadLayout(QStringLiteral("Linked"));
    EXPECT_EQ(groups.groupOf(QStringLiteral("grouped")), 3);
    EXPECT_EQ(groups.groupOf(QStringLiteral("pinned")), 0);
    EXPECT_EQ(groups.groupOf(QStringLiteral("global")), 6) << "saved in group 1, so not written";

    // Groups that do not read as a JSON object change nothing; the rest still loads.
    testing_support::TestSettings().setValue(QStringLiteral("layouts/Linked/linkGroups"), QStringLiteral("[3, \"grouped\""));
    // Group 4 is neither the saved 3 nor the default 1, so both a restore and a reset would show.
    groups.assign(QStringLiteral("grouped"), 4);
    shell->loadLayout(QStringLiteral("Linked"));
    EXPECT_EQ(groups.groupOf(QStringLiteral("grouped")), 4);
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("Layout \"Linked\" loaded"));
}

// Group 1 is left out of a layout's groups as everywhere; an extra ladder saved in it comes
// back in it, not pinned as a new extra starts.
TEST_F(WallLayoutsShellTest, ExtraLaddersComeBackThroughALayoutInTheirGroupGroupOneToo)
{
    const auto shell = makeShell();
    LinkGroupManager& groups = *shell->linkGroupManager;
    // One ladder for each kind of group: 1, which the layout does not write down; 0; and 6, an
    // ordinary stored one.
    const struct {
        const char* name;
        int group;
    } ladders[] = {{"domV2#3", 1}, {"domV2#4", 0}, {"domV2#5", 6}};
    for (const auto& ladder : ladders) {
        ads::CDockWidget* dock = shell->createExtraDomV2Dock(QStringLiteral("NQ"), QLatin1String(ladder.name), false);
        shell->dockManager->addDockWidget(ads::RightDockWidgetArea, dock);
        setDockLinkGroup(shell->linkGroupManager, dock, ladder.group);
    }
    shell->saveLayoutAs(QStringLiteral("Ladders"));
    for (const auto& ladder : ladders)
        shell->dockManager->findDockWidget(QLatin1String(ladder.name))->deleteDockWidget();
    // deleteDockWidget() leaves the object to be deleted later. It has to be gone before the load,
    // so that the ladders are built anew under the same names.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    shell->loadLayout(QStringLiteral("Ladders"));
    for (const auto& ladder : ladders) {
        SCOPED_TRACE(ladder.name);
        ASSERT_NE(shell->dockManager->findDockWidget(QLatin1String(ladder.name)), nullptr);
        // For the first ladder nothing is stored to read the group from, so the load itself has to
        // put it into group 1.
        EXPECT_EQ(groups.groupOf(QLatin1String(ladder.name)), ladder.group);
    }
}

TEST_F(WallLayoutsShellTest, AnExtraLadderComesBackThroughALayoutUnderItsNameAndNumbersGoOnAboveIt)
{
    const auto shell = makeShell();
    // The name is given with a high number and the last argument asks for the minimal form; both
    // have to survive the save and the load.
    ads::CDockWidget* ladder = shell->createExtraDomV2Dock(QStringLiteral("NQ"), QStringLiteral("domV2#7"), true);
    shell->dockManager->addDockWidget(ads::RightDockWidgetArea, ladder);
    shell->saveLayoutAs(QStringLiteral("Ladders"));
    ladder->deleteDockWidget();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(shell->dockManager->findDockWidget(QStringLiteral("domV2#7")), nullptr);
    // Marks the end of the log so far, so the check below looks at lines written by the load
    // alone.
    const std::size_t logFrom = logText().size();

    shell->loadLayout(QStringLiteral("Ladders"));

    const ads::CDockWidget* back = shell->dockManager->findDockWidget(QStringLiteral("domV2#7"));
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->isClosed());
    // The dock alone does not tell symbol or form. The shell keeps them in extraPanels, and the
    // entry is found by the dock it points to.
    const MainShellWindow::ExtraPanel* entry = nullptr;
    for (const MainShellWindow::ExtraPanel& each : shell->extraPanels) {
        if (each.dock == back)
            entry = &each;
    }
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->symbol, QStringLiteral("NQ"));
    EXPECT_TRUE(entry->minimal);
    EXPECT_FALSE(logged("restore: re-created", logFrom)) << "a layout load re-creates without the restore's line";

    // An empty name leaves the choice to the shell. The number has to be above 7, or a later
    // ladder could meet the name of the one that came back.
    const QString next = shell->createExtraDomV2Dock(QStringLiteral("ES"), QString(), false)->objectName();
    // Anchored at both ends, so the name has to be the prefix and a number with nothing after it.
    const QRegularExpressionMatch number = QRegularExpression(QStringLiteral("^domV2#(\\d+)$")).match(next);
    ASSERT_TRUE(number.hasMatch()) << next.toStdString();
    EXPECT_GT(number.captured(1).toInt(), 7);
}

TEST_F(WallLayoutsShellTest, BuiltInDesksOpenTheirPanelsAndBringTheirTabForward)
{
    struct Case {
        const char* desk;
        QStringList docks;  // shell dock keys, in the desk's order
        const char* current;
    };
    const Case cases[] = {
        {"Zorevav",
         {QStringLiteral("chartCanvas"), QStringLiteral("footprintV2"), QStringLiteral("tpoV2"),
          QStringLiteral("domV2"), QStringLiteral("timeSales")},
         "chartCanvas"},
        {"Research",
         {QStringLiteral("newsFeed"), QStringLiteral("econCalendar"), QStringLiteral("scanner"),
          QStringLiteral("sectorHeatmap"), QStringLiteral("symbolQuote")},
         "newsFeed"},
        {"Orderflow",
         {QStringLiteral("footprintV2"), QStringLiteral("domV2"), QStringLiteral("timeSales"), QStringLiteral("alerts"),
          QStringLiteral("symbolQuote")},
         "footprintV2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desk);
        // A new shell for each desk: footprintV2, domV2 and others occur in more than one, and a
        // panel opened by the desk before would hide a missing one.
        const auto shell = makeShell();
        shell->applyBuiltInDuza(QString::fromLatin1(c.desk));
        for (const QString& key : c.docks) {
            const ads::CDockWidget* dock = shell->panelState->singletonDocks.value(key);
            ASSERT_NE(dock, nullptr) << key.toStdString();
            EXPECT_FALSE(dock->isClosed()) << key.toStdString();
        }
        // The panels may share a dock area as tabs, and the last one opened would then be in
        // front; the desk has to bring its main panel forward itself.
        EXPECT_TRUE(shell->panelState->singletonDocks.value(QLatin1String(c.current))->isCurrentTab());
        EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("Applied \"%1\" preset").arg(c.desk));
        EXPECT_TRUE(shell->currentLayoutName.isEmpty()) << "a built-in desk is no named layout";
    }

    // A panel built earlier and closed stays closed; a name of another case opens nothing.
    const auto shell = makeShell();
    shell->onAddFootprintV2Panel();
    ads::CDockWidget* footprint = shell->panelState->singletonDocks.value(QStringLiteral("footprintV2"));
    ASSERT_NE(footprint, nullptr);
    // The dock now exists but is closed, which the desk takes as the user's choice. Alerts, not
    // built before, is opened by the same call.
    footprint->toggleView(false);
    shell->applyBuiltInDuza(QStringLiteral("Orderflow"));
    EXPECT_TRUE(footprint->isClosed());
    EXPECT_FALSE(shell->panelState->singletonDocks.value(QStringLiteral("alerts"))->isClosed());

    const qsizetype docksBefore = shell->dockManager->dockWidgetsMap().size();
    // Desk names are compared with their case, so this one matches none and no dock is added. The
    // status bar reports the name as applied all the same.
    shell->applyBuiltInDuza(QStringLiteral("research"));
    EXPECT_EQ(shell->dockManager->dockWidgetsMap().size(), docksBefore);
    EXPECT_TRUE(shell->panelState->singletonDocks.value(QStringLiteral("newsFeed")).isNull());
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("Applied \"research\" preset"));
}

TEST_F(WallLayoutsShellTest, TheOverwriteQuestionReadsInTheLanguageShown)
{
    // The language holds for the whole process, so it is set back even if an assertion ends the
    // test early; later tests compare English texts.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* language;
        const char* title;
        const char* text;
        const char* ok;
    } cases[] = {
        {"de", "Layout überschreiben",
         "„Scalp“ gibt es schon. Mit der aktuellen Anordnung überschreiben? Das lässt sich nicht rückgängig machen.",
         "ÜBERSCHREIBEN"},
        {"ja", "レイアウトを上書き", "「Scalp」は既にあります。現在の配置で上書きしますか？元に戻せません。", "上書き"},
        {"ar", "استبدال التخطيط", "«Scalp» موجود بالفعل. هل تريد الكتابة فوقه بالترتيب الحالي؟ لا يمكن التراجع عن ذلك.",
         "استبدال"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        const auto shell = makeShell();
        addDock(*shell, QStringLiteral("kept"));
        shell->workspaceState->textPrompt = [](const QString&, const QString&, const QString&) {
            return QStringLiteral("Scalp");
        };
        QStringList asked;
        shell->promptState->confirmPrompt = [&](const QString& title, const QString& text, const QString& ok) {
            asked << title << text << ok;
            return false;
        };
        shell->onSaveLayoutAs();  // stored, or already there from the language before
        // From the second language on Scalp is already in the store, so the first save asks too
        // and is told no. Clearing here leaves exactly one question to compare, in every language.
        asked.clear();
        shell->onSaveLayoutAs();
        EXPECT_EQ(asked, (QStringList{QString::fromUtf8(c.title), QString::fromUtf8(c.text), QString::fromUtf8(c.ok)}));
    }
}

// Both layout managers, driven through their stand-ins: what each question says, and that a
// rename and then a delete land.
TEST_F(WallLayoutsShellTest, TheLayoutManagersAskInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* language;
        // Entries 0 to 7 are the texts of a rename run in the order they appear: list title and
        // label, action title and text, the two actions, prompt title and label. Entries 8 to 10
        // are the delete question with its title, text and button.
        std::vector<const char*> desk;
        std::vector<const char*> wall;
    } cases[] = {
        {"de",
         {"Layouts verwalten", "Layout wählen:", "Layouts verwalten", "„Scalp“ — was möchtest du tun?", "Umbenennen",
          "Löschen", "Layout umbenennen", "Neuer Name für „Scalp“:", "Löschen bestätigen",
          "Gespeichertes Layout „Swing“ löschen?", "LÖSCHEN"},
         {"Wall-Layouts verwalten", "Wand-Layout wählen:", "Wall-Layouts verwalten", "Wand-Layout „Pit“",
          "Umbenennen…", "Löschen", "Wand-Layout umbenennen", "Neuer Name:", "Löschen bestätigen",
          "Wand-Layout „Pit2“ löschen?", "LÖSCHEN"}},
        {"ja",
         {"レイアウトを管理", "レイアウトを選択:", "レイアウトを管理", "「Scalp」— どうしますか？", "名前を変更", "削除",
          "レイアウト名を変更", "「Scalp」の新しい名前:", "削除の確認", "保存済みレイアウト「Swing」を削除しますか？", "削除"},
         {"ウォールレイアウトの管理", "ウォールレイアウトを選択:", "ウォールレイアウトの管理", "ウォールレイアウト「Pit」",
          "名前を変更…", "削除", "ウォールレイアウト名を変更", "新しい名前:", "削除の確認",
          "ウォールレイアウト「Pit2」を削除しますか？", "削除"}},
        {"ar",
         {"إدارة التخطيطات", "اختر تخطيطًا:", "إدارة التخطيطات", "«Scalp» — ماذا تريد أن تفعل؟", "إعادة تسمية", "حذف",
          "إعادة تسمية التخطيط", "الاسم الجديد لـ«Scalp»:", "تأكيد الحذف", "حذف التخطيط المحفوظ «Swing»؟", "حذف"},
         {"إدارة تخطيطات الجدار", "اختر تخطيطًا جداريًا:", "إدارة تخطيطات الجدار", "تخطيط الجدار \"Pit\"",
          "إعادة تسمية…", "حذف", "إعادة تسمية التخطيط الجداري", "الاسم الجديد:", "تأكيد الحذف",
          "حذف تخطيط الجدار «Pit2»؟", "حذف"}},
    };
    const auto texts = [](const std::vector<const char*>& rows) {
        QStringList list;
        for (const char* row : rows)
            list.append(QString::fromUtf8(row));
        return list;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        const auto shell = makeShell();
        shell->setupWallLayouts();
        addDock(*shell, QStringLiteral("kept"));
        QStringList asked;
        QString action;  // the entry or button the user picks
        QString renameTo;
        // Stands in for every list the managers show. A list that offers the wanted action is one
        // of actions: its items are recorded and the action is picked. Any other is a list of
        // layouts, and its first entry is taken.
        shell->promptState->layoutChoicePrompt = [&](const QString& title, const QString& label,
                                                     const QStringList& items, bool* ok) {
            asked << title << label;
            *ok = true;
            if (items.contains(action)) {
                asked << items;
                return action;
            }
            return items.value(0);
        };
        // Leaves the same record as a list of actions does: title, text, rename, delete. One table
        // layout therefore serves both managers, whichever way they ask.
        shell->promptState->runModalBox = [&](QWidget* widget) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            ASSERT_NE(box, nullptr);
            asked << box->windowTitle() << box->text();
            // Going through the roles in this order puts rename before delete, however the box
            // arranges its buttons. Buttons of other roles, such as cancel, are not recorded.
            for (const QMessageBox::ButtonRole role : {QMessageBox::ActionRole, QMessageBox::DestructiveRole}) {
                for (QAbstractButton* button : box->buttons()) {
                    if (box->buttonRole(button) == role)
                        asked << button->text();
                }
            }
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == action)
                    button->click();
            }
        };
        // Answers the rename prompts and the capture's name prompt alike, so renameTo has to be
        // set before each of them.
        shell->workspaceState->textPrompt = [&](const QString& title, const QString& label, const QString&) {
            asked << title << label;
            return renameTo;
        };
        shell->promptState->confirmPrompt = [&](const QString& title, const QString& text, const QString& ok) {
            asked << title << text << ok;
            return true;
        };
        const QStringList desk = texts(c.desk);
        const QStringList wall = texts(c.wall);

        shell->saveLayoutAs(QStringLiteral("Scalp"));
        action = desk[4];
        renameTo = QStringLiteral("Swing");
        asked.clear();
        shell->onManageLayouts();
        // Eight entries and no more: a rename asks for no confirmation.
        EXPECT_EQ(asked, desk.mid(0, 8));
        EXPECT_EQ(shell->layoutNames(), QStringList{QStringLiteral("Swing")});
        action = desk[5];
        asked.clear();
        shell->onManageLayouts();
        // The run starts again with the list and the actions, now for Swing; only the last three
        // entries belong to the delete question.
        EXPECT_EQ(asked.mid(asked.size() - 3), desk.mid(8, 3));
        // The store is shared by the languages, so an empty list here also lets the next one begin
        // with Scalp as its only layout.
        EXPECT_TRUE(shell->layoutNames().isEmpty());

        // Here the value is the name for the capture; three lines on it becomes the new name for
        // the rename.
        renameTo = QStringLiteral("Pit");
        shell->captureWallLayout();
        action = wall[4];
        renameTo = QStringLiteral("Pit2");
        asked.clear();
        shell->onManageWallLayouts();
        EXPECT_EQ(asked, wall.mid(0, 8));
        EXPECT_EQ(shell->wallLayoutManager->layoutNames(), QStringList{QStringLiteral("Pit2")});
        action = wall[5];
        asked.clear();
        shell->onManageWallLayouts();
        EXPECT_EQ(asked.mid(asked.size() - 3), wall.mid(8, 3));
        // With Pit2 deleted, the capture in the next language finds the name Pit free and starts
        // from an empty list again.
        EXPECT_TRUE(shell->wallLayoutManager->layoutNames().isEmpty());
    }
}

} // namespace
} // namespace veltrane
