/*
 * Checks how panels are opened by a text key and how named layouts spread them over monitors. The
 * first tests compare the fixed tables without a window: key to opener slot and dock key, layout
 * to cells, screen index to area. The fixtures then build a real MainShellWindow, open panels
 * through openPanelByKey() and look the docks up in panelState->singletonDocks and the dock
 * manager. The layout tests put made-up screens into workspaceState->screenAreasSource before
 * calling applyMultiMonitorLayout(), then read the geometry of the floating windows. Each test
 * gets a fresh window, so docks opened in one do not reach the next.
 */
#include "shell/MainShellWindow.h"
#include "dom/DomFrameLayout.h"
#include "shell/ShellPanelState.h"

#include "panels/economy/FredIndicatorWindow.h"
#include "panels/economy/MacroSheetWindow.h"
#include "shell/MultiMonitorLayout.h"
#include "shell/PanelKeys.h"
#include "shell/PanelOpenKeys.h"
#include "shell/ShellInvoke.h"
#include "shell/ShellWorkspaceState.h"

#include "ShellTestSupport.h"

#include <DockManager.h>
#include <DockWidget.h>
#include <FloatingDockContainer.h>

#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSet>
#include <QStatusBar>

namespace veltrane {
namespace {

// -- the key table --

TEST(PanelOpenKeyTableTest, HoldsTheSharedWorkspaceKeysAndItsOwnShortNames)
{
    const QList<PanelOpenKey>& rows = panelOpenKeys();
    // 74 workspace keys, 14 short names and the market board.
    EXPECT_EQ(rows.size(), 89);
    // Collects the keys so that a duplicate collapses; the size comparison after the loop then
    // fails.
    QSet<QString> keys;
    for (const PanelOpenKey& row : rows) {
        SCOPED_TRACE(row.key.toStdString());
        keys.insert(row.key);
        EXPECT_TRUE(isAddPanelSlot(row.opener)) << row.opener.constData();
        EXPECT_FALSE(row.dockKey.isEmpty());
        // Compares addresses, not contents: the lookup hands out a pointer into the table itself.
        // If two rows had the same key, the lookup could return just one of them and the other row
        // would fail here.
        EXPECT_EQ(findPanelOpenKey(row.key), &row);
        // A shared workspace key opens and is kept exactly as the restore does it.
        if (const SingletonPanelKey* workspace = findSingletonPanelKey(row.key)) {
            EXPECT_EQ(row.opener, workspace->opener);
            EXPECT_EQ(row.dockKey, workspace->dockKey);
        }
    }
    EXPECT_EQ(keys.size(), rows.size()) << "every key once";

    struct Case {
        const char* key;
        const char* opener;
        const char* dockKey;
    };
    // Literals on purpose, so an edit to a row shows up here. The dock key need not be a key of
    // the table: "chart" keeps its dock under "chartCanvas", and "chartCanvas" itself is expected
    // to find nothing further down.
    const Case own[] = {
        {"chart", "onAddChartCanvasV3Panel", "chartCanvas"},
        {"footprint", "onAddFootprintV2Panel", "footprintV2"},
        {"tape", "onAddTimeSalesPanel", "timeSales"},
        {"macro", "onAddMacroDashboardPanel", "macroDashboard"},
        {"news", "onAddNewsFeedPanel", "newsFeed"},
        {"internals", "onAddMarketInternalsPanel", "marketInternals"},
        {"order-entry", "onAddOrderEntryPanel", "orderEntry"},
        {"dom", "onAddDomV2Panel", "domV2"},
        {"correlation", "onAddCorrelationMatrixPanel", "correlation"},
    };
    for (const Case& c : own) {
        SCOPED_TRACE(c.key);
        const PanelOpenKey* row = findPanelOpenKey(QLatin1String(c.key));
        // Must stop the test, because the next lines dereference the row.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->opener, QByteArray(c.opener));
        EXPECT_EQ(row->dockKey, QLatin1String(c.dockKey));
    }

    // Workspace keys this opener does not take, and near misses.
    for (const char* key : {"domV2", "timeSales", "footprintV2", "newsFeed", "volSurface", "macd", "chartCanvas",
                            "journal", "Chart", "", "tape "})
        EXPECT_EQ(findPanelOpenKey(QLatin1String(key)), nullptr) << key;
}

TEST(MultiMonitorLayoutTableTest, ThreeLayoutsInMenuOrderWithTheirCells)
{
    const QList<MultiMonitorLayout>& layouts = multiMonitorLayouts();
    // The fixed indexes below need exactly three entries, and
    // WindowMenuListsTheLayoutsBetweenDetachAllAndTheMonitorEntries counts on the same number and
    // order.
    ASSERT_EQ(layouts.size(), 3);
    EXPECT_EQ(layouts[0].id, QStringLiteral("command-center"));
    EXPECT_EQ(layouts[0].title, QStringLiteral("Command Center (Multi-Monitor)"));
    EXPECT_EQ(layouts[0].description,
              QStringLiteral("The dense cockpit spread across monitors — order flow + execution on monitor 1, world "
                             "map + macro context on monitor 2, deep analytics on monitor 3. Each panel a pre-sized "
                             "detached window (degrades to 1-2 monitors gracefully)."));
    EXPECT_EQ(layouts[1].id, QStringLiteral("trifecta"));
    EXPECT_EQ(layouts[1].title, QStringLiteral("Zorevav Trifecta"));
    EXPECT_EQ(layouts[1].description, QStringLiteral("Charts on monitor 1, order-flow on monitor 2, macro on monitor 3"));
    EXPECT_EQ(layouts[2].id, QStringLiteral("dual-chart-flow"));
    EXPECT_EQ(layouts[2].title, QStringLiteral("Dual: Chart + Flow"));
    EXPECT_EQ(layouts[2].description,
              QStringLiteral("Chart + Footprint on monitor 1, DOM + T&S + orders on monitor 2"));
    // The lookup returns a pointer into the shared list and matches the id by exact case, so
    // "Trifecta" and a null string both give nullptr.
    EXPECT_EQ(findMultiMonitorLayout(QStringLiteral("trifecta")), &layouts[1]);
    EXPECT_EQ(findMultiMonitorLayout(QStringLiteral("Trifecta")), nullptr);
    EXPECT_EQ(findMultiMonitorLayout(QString()), nullptr);

    // Every cell names a panel the opener knows.
    for (const MultiMonitorLayout& layout : layouts) {
        for (const MonitorCell& cell : layout.cells)
            EXPECT_NE(findPanelOpenKey(cell.panelKey), nullptr) << cell.panelKey.toStdString();
    }
}

TEST(ScreenAreasTest, AScreenThatIsNotConnectedMeansThePrimary)
{
    const QRect left(0, 0, 1920, 1040);
    const QRect right(1920, 0, 2560, 1400);
    // The primary is index 1, not 0, so a fallback to the first screen would return left and fail.
    // Indexes 2 and -1 are both outside the list and both have to give right.
    const ScreenAreas two{{left, right}, 1};
    struct Case {
        const char* name;
        const ScreenAreas* screens;
        int index;
        QRect expected;
    };
    // With no screens there is no primary to fall back on either, and the answer is a null
    // rectangle instead of an out-of-range read.
    const ScreenAreas none;
    const Case cases[] = {
        {"first", &two, 0, left},          {"second", &two, 1, right},       {"third is gone", &two, 2, right},
        {"negative", &two, -1, right},     {"no screens at all", &none, 0, QRect()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(screenAreaOrPrimary(*c.screens, c.index), c.expected);
    }

    // This is a plain TEST without the shell fixture, so it asks for the application itself:
    // QGuiApplication has no screens to report until an application object exists.
    testing_support::shellTestApp();
    const ScreenAreas connected = connectedScreenAreas();
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(connected.available.size(), screens.size());
    // The areas keep the order of QGuiApplication::screens(), and primary is a position in that
    // same order. Were the two orders to differ, a layout's monitor numbers and the fallback would
    // point at different screens.
    EXPECT_EQ(connected.available.value(0), screens.value(0)->availableGeometry());
    EXPECT_EQ(connected.primary, screens.indexOf(QGuiApplication::primaryScreen()));
}

// -- opening by key --

class OpenPanelByKeyTest : public testing_support::ShellFixture {
protected:
    // Notes the object name of each dock the manager gains from here on. UnknownKeysOpenNothing
    // reads the list to prove that a refused key did not even create a dock for a moment, which a
    // look at the final state alone could miss.
    OpenPanelByKeyTest()
    {
        QObject::connect(shell_.dockManager, &ads::CDockManager::dockWidgetAdded, &shell_,
                         [this](ads::CDockWidget* dock) { placed_.append(dock->objectName()); });
    }

    // Null when the key names no panel, so callers assert on the result before using it.
    ads::CDockWidget* open(const char* key) { return shell_.openPanelByKey(QLatin1String(key)); }

    MainShellWindow shell_{nullptr, nullptr, nullptr, true};
    QStringList placed_;
};

TEST_F(OpenPanelByKeyTest, KeysOpenTheirPanelsDocks)
{
    struct Case {
        const char* key;
        const char* objectName;
    };
    // A panel goes by up to three names: the key typed here, the dock key in singletonDocks and
    // the dock's object name. For "chart" these are "chart", "chartCanvas" and "chartCanvasV3".
    // The last row shows that a key may also equal the object name.
    const Case cases[] = {
        {"chart", "chartCanvasV3"},
        {"dom", "dom-v2-panel"},
        {"tape", "time-and-sales-panel"},
        {"footprint", "footprint-v2-panel"},
        {"order-entry", "order-entry-panel"},
        {"positions", "positions-panel"},
        {"orders", "orders-panel"},
        {"account", "account-panel"},
        {"watchlist", "watchlist-panel"},
        {"voice", "voice-dock"},
        {"macro", "macro-dashboard-panel"},
        {"internals", "market-internals-panel"},
        {"news", "news-feed-panel"},
        {"darkPool", "dark-pool-panel"},
        {"fundBrowser", "fund-browser-panel"},
        {"filingDiff", "filing-diff-panel"},
        // The catalog's "Euro Area — Member States" holds this id, and catalog ids come first.
        {"marketBoard", "marketBoard-panel"},
        {"correlation", "correlation-panel"},
        {"volTerm", "vol-term-panel"},
        {"put-call-ratio-panel", "put-call-ratio-panel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ads::CDockWidget* dock = open(c.key);
        ASSERT_NE(dock, nullptr);
        EXPECT_EQ(dock->objectName(), QLatin1String(c.objectName));
        EXPECT_FALSE(dock->isClosed());
        // The dock manager finds docks by object name, so the name must lead back to this very
        // dock. All cases share one window; two panels with the same object name would show up
        // here.
        EXPECT_EQ(shell_.dockManager->findDockWidget(dock->objectName()), dock);
    }
}

TEST_F(OpenPanelByKeyTest, EveryFixedKeyHandsBackTheDockItsOpenerKeeps)
{
    for (const PanelOpenKey& row : panelOpenKeys()) {
        SCOPED_TRACE(row.key.toStdString());
        // A key the catalog also holds opens the catalog's panel.
        if (shell_.findCatalogEntry(row.key))
            continue;
        ads::CDockWidget* dock = shell_.openPanelByKey(row.key);
        ASSERT_NE(dock, nullptr);
        // Ties the table to the openers: the dock returned must be the one stored under the row's
        // dockKey. A row with a wrong dockKey gives a null pointer here, and placedAt() would not
        // find the panel either.
        EXPECT_EQ(dock, shell_.panelState->singletonDocks.value(row.dockKey).data());
        EXPECT_FALSE(dock->isClosed());
    }
}

TEST_F(OpenPanelByKeyTest, UnknownKeysOpenNothing)
{
    // "domV2" and "timeSales" are dock keys of panels that do open, but under "dom" and "tape".
    // "Chart" differs from a good key by its first letter's case.
    for (const char* key : {"", "domV2", "timeSales", "Chart", "tradeJournal", "macd", "noSuchPanel"})
        EXPECT_EQ(open(key), nullptr) << key;
    EXPECT_TRUE(placed_.isEmpty()) << placed_.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(shell_.panelState->singletonDocks.isEmpty());
}

TEST_F(OpenPanelByKeyTest, ASecondCallBringsTheSameDockForward)
{
    ads::CDockWidget* tape = open("tape");
    ASSERT_NE(tape, nullptr);
    // Closes the dock without deleting it, which is what lets the second call return the same
    // pointer.
    tape->toggleView(false);
    ASSERT_TRUE(tape->isClosed());

    // Counted while the tape is closed: a closed dock stays in the manager's map, so reopening
    // must leave the number unchanged.
    const qsizetype docks = shell_.dockManager->dockWidgetsMap().size();
    EXPECT_EQ(open("tape"), tape);
    EXPECT_FALSE(tape->isClosed());
    EXPECT_TRUE(tape->isVisibleTo(&shell_));
    EXPECT_EQ(shell_.dockManager->dockWidgetsMap().size(), docks) << "no second dock";

    // "dom" and the ladder's other ways in share one dock.
    ads::CDockWidget* ladder = open("dom");
    // The restore goes by the workspace key "domV2", which openPanelByKey() refuses, yet it must
    // end at the dock that "dom" made. The ladder therefore adds one dock to the count, not two.
    shell_.restorePanel(QStringLiteral("domV2"));
    EXPECT_EQ(open("dom"), ladder);
    EXPECT_EQ(shell_.dockManager->dockWidgetsMap().size(), docks + 1);
}

TEST_F(OpenPanelByKeyTest, CatalogIdsComeFirst)
{
    ads::CDockWidget* truck = open("heavyTruck");
    ASSERT_NE(truck, nullptr);
    EXPECT_EQ(truck->objectName(), QStringLiteral("heavyTruck-panel"));
    EXPECT_NE(qobject_cast<FredIndicatorWindow*>(truck->widget()), nullptr);
    // Docks of catalog panels are reused after closing too, although they are found by another
    // route than the fixed keys.
    truck->toggleView(false);
    EXPECT_EQ(open("heavyTruck"), truck);
    EXPECT_FALSE(truck->isClosed());

    // A catalog id that is also a fixed key opens the catalog's panel.
    ads::CDockWidget* euro = open("marketBoard");
    ASSERT_NE(euro, nullptr);
    EXPECT_EQ(euro->objectName(), QStringLiteral("marketBoard-panel"));
    // The title holds a dash outside Latin-1, so it is decoded as UTF-8; QLatin1String would turn
    // it into several wrong characters.
    EXPECT_EQ(euro->windowTitle(), QString::fromUtf8("Euro Area — Member States"));
    EXPECT_NE(qobject_cast<MacroSheetWindow*>(euro->widget()), nullptr);
    // Shows which way was taken: had the fixed row won, its opener would have stored a dock under
    // this key. The test for the fixed keys skips keys the catalog holds for the same reason.
    EXPECT_FALSE(shell_.panelState->singletonDocks.contains(QStringLiteral("marketBoard")));
}

// -- the multi-monitor layouts --

class MultiMonitorApplyTest : public OpenPanelByKeyTest {
protected:
    // Layouts are applied from the menu of a window on screen.
    void SetUp() override
    {
        OpenPanelByKeyTest::SetUp();
        shell_.show();
    }

    void useScreens(QList<QRect> areas, int primary = 0)
    {
        // The areas are copied into the lambda, because the window calls it later, when a layout
        // is applied. Call this before applyMultiMonitorLayout(); without it the connected screens
        // are used.
        shell_.workspaceState->screenAreasSource = [areas, primary] { return ScreenAreas{areas, primary}; };
    }

    // The floating window of the key's dock, null when the dock is not floating.
    QRect placedAt(const char* key)
    {
        const PanelOpenKey* row = findPanelOpenKey(QLatin1String(key));
        ads::CDockWidget* dock = row ? shell_.panelState->singletonDocks.value(row->dockKey).data() : nullptr;
        // An unknown key, a dock never made, a closed dock and a docked one all give a null
        // rectangle, so a panel that was not placed fails the geometry comparison instead of
        // crashing. Panels kept outside singletonDocks cannot be found this way.
        if (!dock || dock->isClosed() || !dock->floatingDockContainer())
            return {};
        return dock->floatingDockContainer()->geometry();
    }

    // Three sizes side by side without overlap: 1920 + 2560 = 4480 is where the right one starts.
    // Its top lies at 200, so cell arithmetic that forgets to add the screen's origin gives a
    // wrong row.
    static constexpr QRect kLeft{0, 0, 1920, 1040};
    static constexpr QRect kMiddle{1920, 0, 2560, 1400};
    static constexpr QRect kRight{4480, 200, 1600, 900};
};

TEST_F(MultiMonitorApplyTest, TrifectaOnOneMonitorStacksTheMissingMonitorsOnThePrimary)
{
    // Only index 0 exists, so the cells for monitors 2 and 3 fall back to the same area as monitor
    // 1.
    useScreens({kLeft});
    shell_.applyMultiMonitorLayout(QStringLiteral("trifecta"));
    struct Case {
        const char* key;
        QRect geometry;
    };
    // Half of 1040 is 520 and half of 1920 is 960. Chart, dom and macro therefore share the corner
    // 0,0: panels from different monitors lie on top of each other and are not squeezed into a
    // finer grid.
    const Case cases[] = {
        {"chart", {0, 0, 1920, 520}},        {"footprint", {0, 520, 1920, 520}},
        {"dom", {0, 0, 960, 520}},           {"tape", {960, 0, 960, 520}},
        {"order-entry", {0, 520, 960, 520}}, {"positions", {960, 520, 960, 520}},
        {"macro", {0, 0, 1920, 520}},        {"correlation", {0, 520, 1920, 520}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const QRect placed = placedAt(c.key);
        // A ladder lower than its least height would show rows without prices: it keeps
        // its cell's corner and width and takes the height it needs.
        if (QLatin1String(c.key) == QLatin1String("dom")) {
            EXPECT_EQ(placed.topLeft(), c.geometry.topLeft());
            EXPECT_EQ(placed.width(), c.geometry.width());
            // A lower bound only, since the height the ladder needs may exceed the 520 of its
            // cell.
            EXPECT_GE(placed.height(), domLadderMinimumHeight());
            continue;
        }
        EXPECT_EQ(placed, c.geometry);
    }
    EXPECT_EQ(shell_.statusBar()->currentMessage(), QStringLiteral("Applied \"Zorevav Trifecta\" multi-monitor layout"));

    // One window per panel: the place an opener first floated a dock in is not left behind.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Windows marked with deleteLater() go away when their event is delivered, and no event loop
    // runs here, hence the explicit delivery above. What is still visible must then be one window
    // for each of the eight cells.
    int shown = 0;
    for (const ads::CFloatingDockContainer* floating : shell_.dockManager->floatingWidgets())
        shown += floating->isVisible() ? 1 : 0;
    EXPECT_EQ(shown, 8);
}

TEST_F(MultiMonitorApplyTest, CommandCenterOnTwoMonitorsSendsTheThirdToThePrimary)
{
    // The primary is the second screen the system lists.
    useScreens({kLeft, kMiddle}, 1);
    shell_.applyMultiMonitorLayout(QStringLiteral("command-center"));
    struct Case {
        const char* key;
        QRect geometry;
    };
    // Quarters of the left screen are 960 by 520, those of the middle one 1280 by 700. The news
    // cell is the lower right quarter of the middle screen: x = 1920 + 1280 = 3200, y = 700. With
    // the primary at index 1, cells sent to the first screen by mistake would start at x = 0.
    const Case cases[] = {
        {"chart", {0, 0, 960, 520}},
        {"watchlist", {960, 520, 960, 520}},
        {"worldMap", {1920, 0, 1280, 700}},
        {"news", {3200, 700, 1280, 700}},
        // Monitor 3 is not there: its cells lie on the primary, over monitor 2's.
        {"macro", {1920, 0, 1280, 700}},
        {"internals", {3200, 0, 1280, 700}},
        {"correlation", {1920, 700, 1280, 700}},
        {"yieldCurve", {3200, 700, 1280, 700}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(placedAt(c.key), c.geometry);
    }
}

TEST_F(MultiMonitorApplyTest, DualChartFlowOnThreeMonitorsLeavesTheThirdEmpty)
{
    useScreens({kLeft, kMiddle, kRight});
    shell_.applyMultiMonitorLayout(QStringLiteral("dual-chart-flow"));
    struct Case {
        const char* key;
        QRect geometry;
    };
    const Case cases[] = {
        {"chart", {0, 0, 1920, 520}},       {"footprint", {0, 520, 1920, 520}},
        {"dom", {1920, 0, 1280, 700}},      {"tape", {3200, 0, 1280, 700}},
        {"orders", {1920, 700, 1280, 700}}, {"positions", {3200, 700, 1280, 700}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(placedAt(c.key), c.geometry);
    }
    // Hidden floating windows are passed over; they do not occupy the screen. Touching edges do
    // not count as an overlap: the tape covers x 3200 to 4479, and the right screen starts at
    // 4480.
    for (ads::CFloatingDockContainer* floating : shell_.dockManager->floatingWidgets()) {
        if (floating->isVisible()) {
            EXPECT_FALSE(kRight.intersects(floating->geometry()));
        }
    }
}

TEST_F(MultiMonitorApplyTest, CommandCenterOnThreeMonitorsGivesEachPanelItsOwnQuarter)
{
    useScreens({kLeft, kMiddle, kRight});
    shell_.applyMultiMonitorLayout(QStringLiteral("command-center"));
    const MultiMonitorLayout* layout = findMultiMonitorLayout(QStringLiteral("command-center"));
    ASSERT_NE(layout, nullptr);
    // The top left corner is enough to tell cells apart, because the cells of one screen are equal
    // quarters and the screens do not overlap. Three screens of four quarters give the twelve
    // corners expected below.
    QSet<QPair<int, int>> corners;
    for (const MonitorCell& cell : layout->cells) {
        SCOPED_TRACE(cell.panelKey.toStdString());
        // The temporary byte array lives until the end of this full expression, so the pointer
        // stays valid for the whole call.
        const QRect at = placedAt(cell.panelKey.toLatin1().constData());
        ASSERT_FALSE(at.isNull());
        // cell.monitor counts from 0 and indexes the screens in the order given to useScreens().
        EXPECT_TRUE(QList<QRect>({kLeft, kMiddle, kRight}).at(cell.monitor).contains(at));
        corners.insert({at.x(), at.y()});
    }
    EXPECT_EQ(corners.size(), 12) << "no two panels share a cell";
    // Worked from the right screen: x = 4480 + 1600 / 2 = 5280, y = 200 + 900 / 2 = 650, size 800
    // by 450.
    EXPECT_EQ(placedAt("yieldCurve"), QRect(5280, 650, 800, 450));
}

TEST_F(MultiMonitorApplyTest, WithoutInjectedScreensTheConnectedOnesAreUsed)
{
    // The expected cells assume that both of the layout's monitors land on one screen; with a
    // second screen connected, "positions" would belong there.
    ASSERT_EQ(QGuiApplication::screens().size(), 1);
    const QRect primary = QGuiApplication::primaryScreen()->availableGeometry();
    shell_.applyMultiMonitorLayout(QStringLiteral("dual-chart-flow"));
    // The arguments after the area are column, row, number of columns and number of rows:
    // footprint is the lower half of a one by two grid, positions the lower right of a two by two
    // grid.
    EXPECT_EQ(placedAt("footprint"), screenGridCell(primary, 0, 1, 1, 2));
    EXPECT_EQ(placedAt("positions"), screenGridCell(primary, 1, 1, 2, 2));
}

TEST_F(MultiMonitorApplyTest, ApplyingClosesEveryOtherDockAndQuietsTheCuesMeanwhile)
{
    useScreens({kLeft, kMiddle});
    ads::CDockWidget* journal = nullptr;
    // Opened through the restore because "journal" is not among the keys openPanelByKey() takes.
    // The layout applied below has no journal cell, so it must be closed.
    shell_.restorePanel(QStringLiteral("journal"));
    journal = shell_.panelState->singletonDocks.value(QStringLiteral("journal"));
    ASSERT_NE(journal, nullptr);
    ASSERT_FALSE(journal->isClosed());

    // Samples the flag at the moment a dock is added, while the layout is still being applied.
    // Looking at it afterwards could not tell whether it had ever been set.
    QList<bool> quietWhileAdding;
    QObject::connect(shell_.dockManager, &ads::CDockManager::dockWidgetAdded, &shell_,
                     [this, &quietWhileAdding] { quietWhileAdding.append(shell_.layoutChangeInProgress); });
    shell_.layoutChangeInProgress = false;
    shell_.applyMultiMonitorLayout(QStringLiteral("dual-chart-flow"));

    EXPECT_TRUE(journal->isClosed());
    // Without this check the next one would pass on an empty list, having seen no dock at all.
    EXPECT_FALSE(quietWhileAdding.isEmpty());
    EXPECT_FALSE(quietWhileAdding.contains(false));
    EXPECT_FALSE(shell_.layoutChangeInProgress) << "the previous value comes back";

    // Starts from true to tell restoring apart from resetting: code that simply wrote false at the
    // end would pass the first half and fail here.
    shell_.layoutChangeInProgress = true;
    shell_.applyMultiMonitorLayout(QStringLiteral("trifecta"));
    EXPECT_TRUE(shell_.layoutChangeInProgress);
}

TEST_F(MultiMonitorApplyTest, UnknownLayoutChangesNothingAndSaysNothing)
{
    useScreens({kLeft});
    ads::CDockWidget* tape = open("tape");
    ASSERT_NE(tape, nullptr);
    shell_.applyMultiMonitorLayout(QStringLiteral("Trifecta"));
    shell_.applyMultiMonitorLayout(QString());
    EXPECT_FALSE(tape->isClosed());
    // Still docked: an unknown id must be turned away before any dock is closed, floated or moved.
    EXPECT_EQ(tape->floatingDockContainer(), nullptr);
    EXPECT_TRUE(shell_.statusBar()->currentMessage().isEmpty());
}

TEST_F(MultiMonitorApplyTest, WindowMenuListsTheLayoutsBetweenDetachAllAndTheMonitorEntries)
{
    ASSERT_NE(shell_.popToMonitorMenu, nullptr);
    const QList<QAction*> entries = shell_.popToMonitorMenu->actions();
    // Guards the fixed indexes below: a separator at 1, the three layouts at 2 to 4 and another
    // separator at 5.
    ASSERT_GE(entries.size(), 6);
    EXPECT_TRUE(entries[1]->isSeparator());
    const QList<MultiMonitorLayout>& layouts = multiMonitorLayouts();
    for (int i = 0; i < layouts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[2 + i]->text(), layouts[i].title);
        EXPECT_EQ(entries[2 + i]->toolTip(), layouts[i].description);
    }
    EXPECT_TRUE(entries[5]->isSeparator());

    useScreens({kLeft});
    // Entry 3 is layouts[1], as the layouts start at index 2. The screens were injected after the
    // menu was built, so they have to be read when the entry is triggered.
    entries[3]->trigger();
    EXPECT_EQ(placedAt("chart"), QRect(0, 0, 1920, 520)) << "the entry applied the trifecta";
    // Needed beside the geometry: the dual layout puts its chart in the same upper half, so the
    // message is what singles out the trifecta.
    EXPECT_EQ(shell_.statusBar()->currentMessage(), QStringLiteral("Applied \"Zorevav Trifecta\" multi-monitor layout"));
}

} // namespace
} // namespace veltrane
