/*
 * Builds real MainShellWindow instances over one engine and dispatcher and checks which docks they
 * hold, where those docks sit and what their panels are wired to. Tests set preferences,
 * environment or a saved dock state first, then call the shell's builders, slots or restore steps,
 * and read the result back from the dock manager and the shell's state objects. Local HTTP and
 * stream servers stand in for the network, so requests and subscriptions can be inspected.
 * Geometry and focus are read only after the window has been shown. The later tests feed plain,
 * compressed and forged dock states through the restore path, down to the inflater.
 */
#include "shell/MainShellWindow.h"

#include "audio/SoundEngine.h"
#include "engine/EngineHandle.h"
#include "engine/EventDispatcher.h"
#include "engine/KitchenSinkWindow.h"
#include "marketdata/BarFeed.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/VixFetcher.h"
#include "marketdata/WsStreamClient.h"
#include "charts/ChartCanvasV3.h"
#include "journal/LevelObject.h"
#include "panels/duzatools/ContractTermsWindow.h"
#include "panels/duzatools/ObjectTreeWindow.h"
#include "settings/AlertPrefs.h"

#include <QLabel>
#include "RecordedSession.h"
#include "shell/DockStateRepair.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellTradeDockState.h"
#include "shell/ShellWorkspaceState.h"
#include "shell/WorkspaceCommit.h"
#include "shell/WorkspaceJson.h"
#include "shell/ShellPromptState.h"
#include "ui/Fnv1a64.h"
#include "panels/boards/MarketClockWindow.h"
#include "zorevav/OrderEntryWindow.h"
#include "zorevav/OrdersWindow.h"
#include "zorevav/PositionsWindow.h"
#include "zorevav/WatchlistWindow.h"

#include "DockStateFixture.h"
#include "ShellTestSupport.h"
#include "services/tests/LogTestSupport.h"
#include "StreamServerFixture.h"
#include "TestHttpServer.h"

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTextBrowser>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

namespace veltrane {
namespace {

using testing_support::DockAreaSpec;
using testing_support::dockStateXml;

// Object name of the diagnostics dock, used both inside the forged states and to look the dock up.
// It has to equal the name createEngineDiagnosticsDock sets, or the restore tests would name a
// dock that the shell does not know.
constexpr char kDiagnosticsName[] = "engine-ffi-diagnostics";
// 16 * 1024 * 1024 = 16,777,216 bytes. The bound is inclusive: the cases below expect a claim of
// exactly this size to be read and one byte more to be refused.
constexpr quint32 kInflateLimit = 16u * 1024u * 1024u;

// `body` behind a qCompress length header (big-endian) that claims `claimed` bytes.
QByteArray withLengthHeader(quint32 claimed, const QByteArray& body)
{
    QByteArray blob;
    // The char conversion keeps the low eight bits of each shifted value, most significant byte
    // first. A claim of 256 gives the bytes 00 00 01 00, which is the order qUncompress reads.
    blob.append(char(claimed >> 24)).append(char(claimed >> 16)).append(char(claimed >> 8)).append(char(claimed));
    return blob + body;
}

// The compressed form of `xml` whose length header claims `claimed` bytes.
QByteArray compressedClaiming(const QByteArray& xml, quint32 claimed)
{
    // qCompress writes its own four-byte length header; mid(4) drops it and leaves the bare zlib
    // stream. The data therefore stays intact and only the claimed length differs from the truth.
    return withLengthHeader(claimed, qCompress(xml).mid(4));
}

// Names the diagnostics and the watchlist docks but no chart. Tests rely on that gap: a restore
// that took effect closes the chart, and one that was refused leaves it open.
QByteArray stateNamingDiagnostics()
{
    return dockStateXml({{{QLatin1String(kDiagnosticsName)}, QLatin1String(kDiagnosticsName)},
                         {{QStringLiteral("watchlist-panel")}, QStringLiteral("watchlist-panel")}});
}

// A few kilobytes that claim the size of the XML and inflate past 16 MiB: the XML, then
// blanks, which leave it well-formed.
QByteArray stateInflatingPastTheLimit()
{
    const QByteArray xml = stateNamingDiagnostics();
    // The blanks alone fill the limit, so the real size is 16,777,216 plus the length of the XML,
    // while the header admits only to the XML. A check of the header alone would let this through;
    // the output has to be bounded while inflating.
    return compressedClaiming(xml + QByteArray(kInflateLimit, ' '), quint32(xml.size()));
}

// Answers false for a null dock and for a dock without a widget, since dynamic_cast of a null
// pointer yields null. Classes derived from Window count as a match.
template <typename Window>
bool holds(const ads::CDockWidget* dock)
{
    return dock && dynamic_cast<Window*>(dock->widget()) != nullptr;
}

// The assistant's voice dock: level bars, status line and the log of what was said.
bool holdsVoiceDockBody(const ads::CDockWidget* dock)
{
    // The object name identifies the body, and the recursive child search shows that the log was
    // built inside it. The guards let a missing dock or body fail an expectation instead of
    // crashing the test.
    return dock && dock->widget() && dock->widget()->objectName() == QLatin1String("voice-dock-body")
           && dock->widget()->findChild<QTextBrowser*>(QStringLiteral("ship-dock-log"));
}

// Gives each test a shell with the chart preference on and developer mode off, and no docks built
// yet. Tests choose when to call buildDefaultDocks or a slot, and call freshShell again when they
// need other settings.
class DefaultDocksTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        freshShell(true, false);
    }

    void TearDown() override
    {
        // The shell goes first, while the engine, the dispatcher and the base fixture's
        // environment still exist. The stream address is cleared here, not in the test that sets
        // it, so it does not leak into the next test even when an assertion ends that one early.
        shell.reset();
        qunsetenv("VELTRANE_WS_URL");
        ShellFixture::TearDown();
    }

    // A shell as the constructor leaves it just before the fresh-window docks.
    void freshShell(bool autoOpenChart, bool developer)
    {
        // The old shell is destroyed before the new one is made, so two fixture shells do not
        // share the engine and dispatcher at once. Pointers that a test took from the old shell's
        // docks or panels must not be used after this call.
        shell.reset();
        // Stored before the constructor runs, so the new shell finds the preference in place from
        // its first read.
        testing_support::TestSettings().setValue(QLatin1String(kAutoOpenChartKey), autoOpenChart);
        shell = std::make_unique<MainShellWindow>(&engine, &dispatcher, nullptr, true);
        // Replaced after construction, so it governs only what the shell asks from here on, such
        // as whether buildDefaultDocks adds the diagnostics dock. The flag is captured by value
        // and outlives this call.
        shell->panelState->developerModeProbe = [developer] { return developer; };
    }

    void showShell()
    {
        // Area rectangles mean something only once the window is exposed and laid out. A failed
        // assertion in this helper records the failure but returns only from the helper, not from
        // the calling test.
        shell->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    }

    // Looks up by panel key, such as "watchlist", not by object name, such as "watchlist-panel".
    // An unknown key gives null, which tests use to show that a dock was not made.
    ads::CDockWidget* dock(const char* key) const { return shell->panelState->singletonDocks.value(QLatin1String(key)); }

    // The dock's area in the window's coordinates.
    QRect areaRect(const char* key) const
    {
        // The dock must exist and sit in an area inside the shell window: there is no null check,
        // and mapTo needs the shell to be an ancestor of the area. Area positions are relative to
        // their own parents, so they are mapped to the window before being compared.
        const ads::CDockAreaWidget* area = dock(key)->dockAreaWidget();
        return QRect(area->mapTo(shell.get(), QPoint(0, 0)), area->size());
    }

    // Keeps the order of the tabs, so comparing the result checks the order as well as the
    // membership. The dock must already be in an area.
    QStringList tabNames(const char* key) const
    {
        QStringList names;
        for (const ads::CDockWidget* tab : dock(key)->dockAreaWidget()->dockWidgets())
            names.append(tab->objectName());
        return names;
    }

    QStringList managedDockNames() const
    {
        // Sorted so that the comparison does not depend on the order of placement; the expected
        // list is sorted in the same way.
        QStringList names = shell->dockManager->dockWidgetsMap().keys();
        names.sort();
        return names;
    }

    // Members are destroyed in reverse order of declaration, so the shell, which was given the
    // addresses of the engine and the dispatcher, goes before both. Keep it declared last.
    EngineHandle engine;
    EventDispatcher dispatcher;
    std::unique_ptr<MainShellWindow> shell;
};

// -- the fresh window --

TEST_F(DefaultDocksTest, FreshWindowPutsEachTradingDockAtItsHome)
{
    shell->buildDefaultDocks();
    showShell();

    EXPECT_EQ(tabNames("chartCanvas"),
              (QStringList{"chartCanvasV3", "footprint-v2-panel", "tpo-v2-panel"}));
    EXPECT_EQ(tabNames("marketClock"), (QStringList{"market-clock-panel", "order-entry-panel"}));
    EXPECT_EQ(tabNames("positions"), (QStringList{"positions-panel", "account-panel", "voice-dock"}));
    EXPECT_EQ(tabNames("watchlist"), QStringList{"watchlist-panel"});
    EXPECT_TRUE(dock("chartCanvas")->isCurrentTab());

    const QRect left = areaRect("watchlist");
    const QRect centre = areaRect("chartCanvas");
    const QRect right = areaRect("marketClock");
    const QRect bottom = areaRect("positions");
    // Centres are compared instead of edges, so splitter widths and the exact column sizes do not
    // matter.
    EXPECT_LT(left.center().x(), centre.center().x());
    EXPECT_LT(centre.center().x(), right.center().x());
    // QRect::bottom() is top + height - 1. A centre area that starts at 0 and is 600 high has its
    // bottom at 599, so an area starting at 600 passes. The next check shows that the positions
    // area lies below the right column too.
    EXPECT_GE(bottom.top(), centre.bottom());
    EXPECT_GE(bottom.top(), right.bottom());

    EXPECT_EQ(dock("kitchenSink"), nullptr) << "no diagnostics outside developer mode";
    EXPECT_TRUE(holds<MarketClockWindow>(dock("marketClock")));
    // Compares identity, not just type: the pointer the shell keeps for later use must be the very
    // window shown in the dock. The lines below do the same for the trading panels.
    EXPECT_EQ(dock("marketClock")->widget(), shell->panelState->marketClockWindow.data());
    EXPECT_EQ(dock("watchlist")->widget(), shell->tradeDockState->watchlistWindow.data());
    EXPECT_EQ(dock("orderEntry")->widget(), shell->tradeDockState->orderEntryWindow.data());
    EXPECT_EQ(dock("positions")->widget(), shell->tradeDockState->positionsWindow.data());
    EXPECT_TRUE(holdsVoiceDockBody(dock("voice")));
    EXPECT_EQ(dock("voice")->widget(), shell->voiceLog->parentWidget());
}

// The fresh window's docks are placed without their bodies, which go back at the end:
// each body is in its dock again, and shows there.
TEST_F(DefaultDocksTest, FreshWindowBodiesEndInTheirDocks)
{
    shell->buildDefaultDocks();
    // Walks the docks by key before the window is shown. The pointer from widget() is checked
    // together with the parent chain, because a body could be recorded by its dock and still be
    // parented elsewhere.
    for (const char* key : {"chartCanvas", "footprintV2", "tpoV2", "marketClock", "watchlist", "orderEntry",
                            "positions", "account", "voice"}) {
        SCOPED_TRACE(key);
        ASSERT_NE(dock(key), nullptr);
        ASSERT_NE(dock(key)->widget(), nullptr);
        EXPECT_TRUE(dock(key)->isAncestorOf(dock(key)->widget()));
    }
    showShell();
    int shown = 0;
    for (const auto& placed : shell->panelState->singletonDocks) {
        SCOPED_TRACE(placed->objectName().toStdString());
        // A dock behind another tab is hidden together with its body, so visibility can be asked
        // only of the current tab.
        if (!placed->isCurrentTab())
            continue;
        EXPECT_TRUE(placed->widget()->isVisible());
        ++shown;
    }
    // The nine docks are spread over the areas as 3 + 2 + 3 + 1 tabs, and each area has one
    // current tab, hence four.
    EXPECT_EQ(shown, 4) << "the current tab of each of the four areas";
}

// Runs the four combinations of the two switches. The trading docks are expected in each; only the
// centre changes.
TEST_F(DefaultDocksTest, ChartPreferenceAndDeveloperModeDecideTheCentre)
{
    const QStringList tradingDocks = {"account-panel",   "market-clock-panel", "order-entry-panel",
                                      "positions-panel", "voice-dock",         "watchlist-panel"};
    // centreTabs is in tab order because it is compared with the area as it stands. The same list
    // also adds to the names expected from the dock manager.
    struct Case {
        const char* name;
        bool chart;
        bool developer;
        QStringList centreTabs; // the area of the chart, else of the diagnostics dock
    };
    const Case cases[] = {
        {"chart only", true, false, {"chartCanvasV3", "footprint-v2-panel", "tpo-v2-panel"}},
        {"chart and diagnostics", true, true,
         {"chartCanvasV3", "footprint-v2-panel", "tpo-v2-panel", QLatin1String(kDiagnosticsName)}},
        {"diagnostics alone", false, true, {QLatin1String(kDiagnosticsName)}},
        {"neither", false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshShell(c.chart, c.developer);
        shell->buildDefaultDocks();
        showShell();

        // The six trading docks plus the centre: nine names for the chart only, ten with
        // diagnostics as well, seven for diagnostics alone and six for neither. Comparing the full
        // list also catches a dock that should not be there.
        QStringList expectedDocks = tradingDocks + c.centreTabs;
        expectedDocks.sort();
        EXPECT_EQ(managedDockNames(), expectedDocks);
        // The chart takes precedence as the key because diagnostics joins its area when both are
        // present. With neither, the key goes unused, since the branch below ends the pass.
        const char* centreKey = c.chart ? "chartCanvas" : "kitchenSink";
        if (c.centreTabs.isEmpty()) {
            EXPECT_EQ(dock("chartCanvas"), nullptr);
            EXPECT_EQ(dock("kitchenSink"), nullptr);
            continue;
        }
        EXPECT_EQ(tabNames(centreKey), c.centreTabs);
        // With both present, the diagnostics tab is added last, yet the chart has to remain the
        // tab in front.
        EXPECT_TRUE(dock(centreKey)->isCurrentTab());
        const QRect centre = areaRect(centreKey);
        EXPECT_LT(areaRect("watchlist").center().x(), centre.center().x());
        EXPECT_LT(centre.center().x(), areaRect("marketClock").center().x());
    }
}

// Orders and diagnostics are not among the docks built for this shell, so their slots are called
// explicitly. The engine is compared by address, so a panel wired to some other engine fails.
TEST_F(DefaultDocksTest, BuildersGiveTheirWindowsTheShellsEngineAndDispatcher)
{
    shell->buildDefaultDocks();
    shell->onAddOrdersPanel();
    // The slot creates no diagnostics dock while the probe answers false, so the probe is switched
    // before the call.
    shell->panelState->developerModeProbe = [] { return true; };
    shell->onAddKitchenSinkPanel();

    ASSERT_TRUE(shell->panelState->kitchenSinkWindow);
    EXPECT_EQ(dock("kitchenSink")->widget(), shell->panelState->kitchenSinkWindow.data());
    EXPECT_EQ(shell->panelState->kitchenSinkWindow->engineHandle(), &engine);
    EXPECT_EQ(shell->panelState->kitchenSinkWindow->eventDispatcher(), &dispatcher);
    EXPECT_EQ(shell->panelState->marketClockWindow->engine(), &engine);
    EXPECT_EQ(shell->tradeDockState->watchlistWindow->engine(), &engine);
    EXPECT_EQ(shell->tradeDockState->orderEntryWindow->engine(), &engine);
    EXPECT_EQ(shell->tradeDockState->positionsWindow->engine(), &engine);
    EXPECT_EQ(dock("orders")->widget(), shell->tradeDockState->ordersWindow.data());
}

// Sounds and the focus trail are gated by workspaceReady. The first half makes docks and moves
// focus with the flag down and expects nothing; the second half repeats such actions with it up
// and expects both kinds of record.
TEST_F(DefaultDocksTest, FreshWindowIsSilentUntilTheWorkspaceIsReady)
{
    showShell();
    shell->activateWindow();
    // A widget gains focus only in an active window. Without this wait the empty trail in the
    // first half would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(shell.get()));
    // The sound engine is one instance for the whole process, so events raised earlier have to be
    // dropped before the silence is checked.
    SoundEngine::instance().clearRaisedEvents();
    // Picks the focus events out of the recorded session and keeps their detail, which is the
    // object name of the focused panel's dock.
    const auto focusTrail = [] {
        QStringList panels;
        for (const SessionEvent& event : testing_support::recordedEvents()) {
            if (event.type == SessionEventType::panel_focus)
                panels.append(event.detail);
        }
        return panels;
    };
    const auto focusInto = [this](QWidget* window) {
        // Widgets may refuse focus by default, so the policy is set first. Pending events are then
        // processed so that the focus handlers have run before the caller looks at the trail.
        window->setFocusPolicy(Qt::StrongFocus);
        window->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
    };

    shell->buildDefaultDocks();
    focusInto(shell->tradeDockState->watchlistWindow);
    EXPECT_TRUE(SoundEngine::instance().raisedEvents().isEmpty());
    EXPECT_TRUE(focusTrail().isEmpty());

    shell->workspaceReady = true;
    shell->onAddContractSpecsPanel();
    dock("contractSpecs")->closeDockWidget();
    shell->onAddContractSpecsPanel();
    focusInto(dock("contractSpecs")->widget());

    // Other sounds may be raised as well, so only dock cues are kept. Opening, closing and
    // reopening the panel must give exactly three, in that order.
    QList<SoundEvent> dockCues;
    for (SoundEvent event : SoundEngine::instance().raisedEvents()) {
        if (event == SoundEvent::ui_dock_open || event == SoundEvent::ui_dock_close)
            dockCues.append(event);
    }
    EXPECT_EQ(dockCues,
              (QList<SoundEvent>{SoundEvent::ui_dock_open, SoundEvent::ui_dock_close, SoundEvent::ui_dock_open}));
    // Closing hands the focus to another dock; the trail follows it once the shell is ready.
    const QStringList trail = focusTrail();
    ASSERT_FALSE(trail.isEmpty());
    // Only the last entry is fixed. Which dock receives the focus in between, when the panel
    // closes, is left open.
    EXPECT_EQ(trail.last(), QStringLiteral("contract-specs-panel"));
}

// -- the builders and their slots --

TEST_F(DefaultDocksTest, BuildersReturnANamedUnplacedDockThatSurvivesClosing)
{
    using Builder = ads::CDockWidget* (MainShellWindow::*)();
    // Each row calls one builder through a member pointer and checks the dock it returns with a
    // predicate for the expected body.
    struct Case {
        const char* name;
        Builder build;
        const char* objectName;
        const char* title;
        bool (*holdsItsWindow)(const ads::CDockWidget*);
    };
    const Case cases[] = {
        {"diagnostics", &MainShellWindow::createEngineDiagnosticsDock, kDiagnosticsName, "Engine Diagnostics",
         &holds<KitchenSinkWindow>},
        {"market clock", &MainShellWindow::createMarketClockDock, "market-clock-panel", "Market Clock",
         &holds<MarketClockWindow>},
        {"contract specs", &MainShellWindow::createContractSpecsDock, "contract-specs-panel", "Contract Specs",
         &holds<ContractSpecsWindow>},
        {"object tree", &MainShellWindow::createObjectTreeDock, "object-tree-panel", "Object Tree",
         &holds<ObjectTreeWindow>},
        {"voice", &MainShellWindow::buildVoiceDock, "voice-dock", "Ask the Ship", &holdsVoiceDockBody},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing has placed or kept the dock yet, so the test owns it and deletes it at the end
        // of each pass, while the shell is still alive.
        std::unique_ptr<ads::CDockWidget> made((shell.get()->*c.build)());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->objectName(), QLatin1String(c.objectName));
        EXPECT_EQ(made->property("i18nEnglish").toString(), QLatin1String(c.title));
        EXPECT_TRUE(c.holdsItsWindow(made.get()));
        EXPECT_EQ(made->dockAreaWidget(), nullptr);
        // With this flag set, closing would delete the dock along with its window. Unset, closing
        // hides it and a slot can show the same dock again.
        EXPECT_FALSE(made->features().testFlag(ads::CDockWidget::DockWidgetDeleteOnClose));
    }
    EXPECT_TRUE(shell->panelState->singletonDocks.isEmpty()) << "the builders leave keeping the dock to their caller";
}

// Each row starts from a new shell, runs the slot once to check the placement, then again to check
// that neither the dock nor its area changes.
TEST_F(DefaultDocksTest, SlotsPlaceTheirDockAtHomeOnceAndReuseIt)
{
    // Places are relative to two reference docks: the watchlist on the left and a bare dock on the
    // right.
    enum class Home { Right, Centre, BesidePositions, Bottom };
    struct Case {
        const char* name;
        void (MainShellWindow::*slot)();
        const char* key;
        const char* objectName;
        Home home;
        // Opens positions before the slot runs. The orders slot needs both cases: it joins the
        // positions area as a tab when there is one and otherwise goes to the bottom.
        bool positionsFirst;
    };
    const Case cases[] = {
        {"market clock", &MainShellWindow::onAddMarketClockPanel, "marketClock", "market-clock-panel", Home::Right,
         false},
        {"contract specs", &MainShellWindow::onAddContractSpecsPanel, "contractSpecs", "contract-specs-panel",
         Home::Right, false},
        {"object tree", &MainShellWindow::onAddObjectTreePanel, "objectTree", "object-tree-panel", Home::Right,
         false},
        {"order entry", &MainShellWindow::onAddOrderEntryPanel, "orderEntry", "order-entry-panel", Home::Right,
         false},
        {"diagnostics", &MainShellWindow::onAddKitchenSinkPanel, "kitchenSink", kDiagnosticsName, Home::Centre,
         false},
        {"orders beside positions", &MainShellWindow::onAddOrdersPanel, "orders", "orders-panel",
         Home::BesidePositions, true},
        {"orders without positions", &MainShellWindow::onAddOrdersPanel, "orders", "orders-panel", Home::Bottom,
         false},
        {"positions", &MainShellWindow::onAddPositionsPanel, "positions", "positions-panel", Home::Bottom, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Developer mode is on because the diagnostics slot would otherwise make nothing. The
        // default docks are not built, so the reference docks alone decide the layout.
        freshShell(false, true);
        showShell();
        // A left and a right anchor to read the home from.
        shell->onAddWatchlistPanel();
        ads::CDockWidget* anchor = shell->makePanelDock(QStringLiteral("Anchor"));
        // The dock manager maps docks by object name, so the anchor needs one of its own that no
        // panel uses.
        anchor->setObjectName(QStringLiteral("right-anchor"));
        anchor->setWidget(new QWidget(anchor));
        shell->dockManager->addDockWidget(ads::RightDockWidgetArea, anchor);
        if (c.positionsFirst)
            shell->onAddPositionsPanel();
        // Lets the layout settle before the slot runs; the same is done after it, before any
        // rectangle is read.
        QCoreApplication::processEvents();

        (shell.get()->*c.slot)();
        // A QPointer turns null if the dock is deleted. Should the second call replace the dock,
        // the comparison fails instead of matching a new dock that happens to reuse the old
        // address.
        QPointer<ads::CDockWidget> first = dock(c.key);
        ASSERT_FALSE(first.isNull());
        EXPECT_EQ(first->objectName(), QLatin1String(c.objectName));
        EXPECT_FALSE(first->isClosed());
        EXPECT_FALSE(first->isFloating());
        ASSERT_NE(first->dockAreaWidget(), nullptr);
        QCoreApplication::processEvents();

        const QRect placed = areaRect(c.key);
        const QRect left = areaRect("watchlist");
        const QRect anchorRect(anchor->dockAreaWidget()->mapTo(shell.get(), QPoint(0, 0)),
                               anchor->dockAreaWidget()->size());
        switch (c.home) {
        case Home::Right:
            EXPECT_NE(first->dockAreaWidget(), anchor->dockAreaWidget());
            // The new area must lie beyond the anchor, at the outer right edge, not merely to the
            // right of the watchlist.
            EXPECT_GT(placed.center().x(), anchorRect.center().x());
            break;
        case Home::Centre:
            // The library's centre of a filled container is a new area of its own.
            EXPECT_NE(first->dockAreaWidget(), anchor->dockAreaWidget());
            EXPECT_NE(first->dockAreaWidget(), dock("watchlist")->dockAreaWidget());
            break;
        case Home::BesidePositions:
            EXPECT_EQ(first->dockAreaWidget(), dock("positions")->dockAreaWidget());
            break;
        case Home::Bottom:
            EXPECT_GE(placed.top(), left.bottom());
            break;
        }

        // Kept only to compare addresses after the second call, which shows that the dock was not
        // moved to a new area.
        const QWidget* area = first->dockAreaWidget();
        (shell.get()->*c.slot)();
        EXPECT_EQ(dock(c.key), first.data()) << "a second call brings the same dock forward";
        EXPECT_EQ(first->dockAreaWidget(), area);
        EXPECT_EQ(shell->dockManager->dockWidgetsMap().count(QLatin1String(c.objectName)), 1);
    }
}

// The developer mode check guards creation only. With the probe answering false, the first call
// makes nothing; once a saved state has produced the closed dock, the same call opens it.
TEST_F(DefaultDocksTest, DiagnosticsSlotOutsideDeveloperModeOnlySurfacesARestoredDock)
{
    shell->onAddKitchenSinkPanel();
    EXPECT_EQ(dock("kitchenSink"), nullptr);
    EXPECT_FALSE(shell->dockManager->findDockWidget(QLatin1String(kDiagnosticsName)));

    shell->restoreDiagnosticsDockFromState(stateNamingDiagnostics());
    ASSERT_NE(dock("kitchenSink"), nullptr);
    ASSERT_TRUE(dock("kitchenSink")->isClosed());
    shell->onAddKitchenSinkPanel();
    EXPECT_FALSE(dock("kitchenSink")->isClosed());
}

// Setting NQ before the panel exists tests the starting value, and the later change tests the live
// connection. The symbol is sent as "es" and must be reported as "ES", so the expected value is
// upper case.
TEST_F(DefaultDocksTest, ContractSpecsTakeTheBusSymbolThenFollowIt)
{
    shell->symbolBus->setSymbol(QStringLiteral("NQ"));
    shell->onAddContractSpecsPanel();
    auto* specs = dynamic_cast<ContractSpecsWindow*>(dock("contractSpecs")->widget());
    ASSERT_NE(specs, nullptr);
    EXPECT_EQ(specs->symbol(), QStringLiteral("NQ"));

    shell->symbolBus->setSymbol(QStringLiteral("es"));
    EXPECT_EQ(specs->symbol(), QStringLiteral("ES"));
}

// Covers both orders of opening. A tree made before the chart has no bound chart; one made
// afterwards is bound to it, and its requests come out as the chart's own signals.
TEST_F(DefaultDocksTest, ObjectTreeServesItsRequestsThroughTheMainChart)
{
    shell->onAddObjectTreePanel();
    auto* early = dynamic_cast<ObjectTreeWindow*>(dock("objectTree")->widget());
    ASSERT_NE(early, nullptr);
    EXPECT_TRUE(early->boundChart.isNull()) << "opened before the main chart: bound to none";
    EXPECT_EQ(early->summaryLabel()->text(), QStringLiteral("no chart pane bound"));

    // Destroys the first shell together with its tree, so the early pointer is not used beyond
    // this point.
    freshShell(true, false);
    shell->onAddChartCanvasV3Panel();
    ChartCanvasV3* chart = shell->chartCanvas;
    ASSERT_NE(chart, nullptr);
    shell->onAddObjectTreePanel();
    auto* tree = dynamic_cast<ObjectTreeWindow*>(dock("objectTree")->widget());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->boundChart.data(), chart);

    // The spies listen on the chart while the signals below are emitted by the tree, so a recorded
    // call proves the forwarding. The ids 41, 42 and 43 differ so that a crossed connection would
    // show up as the wrong id.
    QSignalSpy edits(chart, &ChartCanvasV3::levelEditRequested);
    QSignalSpy deletions(chart, &ChartCanvasV3::levelDeleteRequested);
    QSignalSpy mutes(chart, &ChartCanvasV3::levelMuteToggleRequested);
    LevelObject level;
    level.id = 41;
    emit tree->levelEditRequested(level);
    emit tree->levelDeleteRequested(42);
    emit tree->levelMuteToggleRequested(43, true);
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(edits.at(0).at(0).value<LevelObject>().id, 41);
    ASSERT_EQ(deletions.size(), 1);
    EXPECT_EQ(deletions.at(0).at(0).toLongLong(), 42);
    ASSERT_EQ(mutes.size(), 1);
    EXPECT_EQ(mutes.at(0), (QVariantList{qint64(43), true}));
}

// A symbol added in the watchlist has to reach two consumers: the stream, seen as a subscription
// frame, and the bar feed, seen as a history request.
TEST_F(DefaultDocksTest, WatchlistSymbolAddedAfterStartReachesStreamAndBarFeed)
{
    test::StreamServer stream;
    test::TestHttpServer backend;
    ASSERT_TRUE(backend.listen());
    freshShell(false, false);
    // Parented to the shell, which deletes it. It is installed before the docks are built and
    // points at the local server, with an empty token.
    auto* feed = new BarFeed(&engine, shell.get());
    feed->setBaseUrlProvider([&backend] { return backend.baseUrl(); });
    feed->setTokenProvider([] { return QString(); });
    shell->barFeed = feed;
    // As at start: the duza comes first, the stream client afterwards.
    shell->buildDefaultDocks();
    // Set before the client starts, so that it connects to the local server; TearDown removes the
    // variable again.
    qputenv("VELTRANE_WS_URL", stream.baseUrl().toUtf8());
    WsStreamClient client(nullptr);
    client.setTiming(testing_support::quietStreamTiming());
    client.start();
    // The symbol is added only once the connection is up, so the frame awaited below results from
    // the addition and not from a start-up subscription.
    ASSERT_TRUE(QTest::qWaitFor([&client] { return client.isConnected(); }, 5000));
    shell->streamClient = &client;

    // Not among the list the panel starts with, so nothing followed it yet.
    emit shell->tradeDockState->watchlistWindow->symbolAdded(QStringLiteral("NFLX"));

    EXPECT_TRUE(QTest::qWaitFor([&stream] { return stream.frames.join(' ').contains("trades:NFLX"); }, 5000))
        << stream.frames.join('\n').toStdString();
    // The feed may ask for other symbols on the same path, so the symbol is read from each query
    // instead of counting requests.
    const auto historyAsked = [&backend] {
        for (const test::HttpRequestRecord& request : backend.requestsTo("/api/chart")) {
            if (QUrlQuery(QString::fromLatin1(request.query)).queryItemValue(QStringLiteral("symbol"))
                == QLatin1String("NFLX"))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor(historyAsked, 5000));
    client.stop();
}

// Follows the startup path from the deferred kick through HTTP to the bars stored in the engine,
// then checks the quote request and the timer that keeps the cycle going.
TEST_F(DefaultDocksTest, DeferredStartupStartsTheBarFeedsMinuteCycleIntoTheEngine)
{
    test::TestHttpServer backend;
    ASSERT_TRUE(backend.listen());
    // The times are 86,400 seconds apart, one day, which fits the daily resolution in the scripted
    // request. Three entries must end up as three bars.
    const QJsonArray ohlc{QJsonObject{{"time", 1'700'000'000}, {"open", 1}, {"high", 3}, {"low", 1}, {"close", 2}},
                          QJsonObject{{"time", 1'700'086'400}, {"open", 2}, {"high", 4}, {"low", 2}, {"close", 3}},
                          QJsonObject{{"time", 1'700'172'800}, {"open", 3}, {"high", 5}, {"low", 3}, {"close", 4}}};
    backend.script("/api/chart?symbol=ES&resolution=1D&days=800",
                   {test::replyWithBody(QJsonDocument(QJsonObject{{"ohlc", ohlc}}).toJson(QJsonDocument::Compact))});
    // The shell was already built in SetUp, so the feed has to pick this address up when it makes
    // its requests, not when it is constructed.
    const testing_support::ScopedEnv address("VELTRANE_BACKEND_URL", backend.baseUrl().toStdString());
    ASSERT_NE(shell->barFeed, nullptr);
    QSignalSpy ingested(shell->barFeed, &BarFeed::barsIngested);

    shell->deferStartupKicks();

    // The signal's first argument is the symbol. Bars for other symbols may arrive first, so the
    // wait looks for ES among all recorded signals.
    const auto esIngested = [&ingested] {
        for (const QList<QVariant>& signal : ingested) {
            if (signal.value(0).toString() == QLatin1String("ES"))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor(esIngested, 5000));
    // The engine addresses a series by the 64-bit hash of its symbol. Ten bars are requested so
    // that a surplus would show; exactly three may come back.
    EXPECT_EQ(engine.getRecentBars(10, fnv1a64(QStringLiteral("ES"))).size(), 3u);
    const QList<test::HttpRequestRecord> quotes = backend.requestsTo("/api/panels/batch-quote");
    ASSERT_EQ(quotes.size(), 1);
    // One request carries the whole default list, joined by commas. Full decoding turns an escaped
    // %2C back into a comma before the split.
    const QStringList quoted = QUrlQuery(QString::fromLatin1(quotes.first().query))
                                   .queryItemValue(QStringLiteral("symbols"), QUrl::FullyDecoded)
                                   .split(QLatin1Char(','));
    EXPECT_EQ(quoted, BarFeed::defaultSymbols());
    // Takes the first timer that is a direct child of the feed as the refresh timer. Giving the
    // feed another timer ahead of it would make this check look at the wrong one.
    const QList<QTimer*> timers = shell->barFeed->findChildren<QTimer*>(Qt::FindDirectChildrenOnly);
    ASSERT_FALSE(timers.isEmpty());
    EXPECT_TRUE(timers.first()->isActive());
    EXPECT_EQ(timers.first()->interval(), BarFeed::kRefreshIntervalMs);
}

// Nothing asks for the series here: building a shell that has an engine is enough to start the
// fetcher and its timer.
TEST_F(DefaultDocksTest, ShellWithAnEngineKeepsTheVixSeriesFromItsFirstTurn)
{
    test::TestHttpServer quotes;
    ASSERT_TRUE(quotes.listen());
    quotes.script("/v8/finance/chart/%5EVIX",
                  {test::replyWithBody(R"({"chart":{"result":[{"meta":{"regularMarketPrice":18.25,"previousClose":17.5}}]}})")});
    // Stored before the shell is built, because the fetcher starts with the shell and its first
    // request must already go to the local server.
    testing_support::TestSettings().setValue(QLatin1String(VixFetcher::kChartHostKey), quotes.baseUrl());
    freshShell(false, false);
    ASSERT_NE(shell->vixFetcher, nullptr);
    EXPECT_TRUE(shell->vixFetcher->refreshTimer()->isActive());
    EXPECT_EQ(shell->vixFetcher->refreshTimer()->interval(), VixFetcher::kRefreshIntervalMs);

    const auto vixBars = [this] { return engine.getRecentBars(10, fnv1a64(QStringLiteral("VIX"))); };
    // One reply yields two bars, the previous close of 17.5 and then the current price of 18.25.
    // Both values are exact in binary, so plain equality is enough.
    ASSERT_TRUE(QTest::qWaitFor([&] { return vixBars().size() == 2; }, 5000));
    EXPECT_EQ(vixBars()[0].close, 17.5);
    EXPECT_EQ(vixBars()[1].close, 18.25);

    const auto bare = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    EXPECT_EQ(bare->vixFetcher, nullptr) << "no engine, no VIX fetcher";
}

// -- the diagnostics dock from a saved dock state --

TEST_F(DefaultDocksTest, SavedStateNamingDiagnosticsMakesItHiddenBeforeTheRestore)
{
    const QByteArray xml = stateNamingDiagnostics();
    const QByteArray other = dockStateXml({{{QStringLiteral("watchlist-panel")}, QStringLiteral("watchlist-panel")},
                                           {{QStringLiteral("positions-panel")}, QStringLiteral("positions-panel")}});
    struct Case {
        const char* name;
        QByteArray state;
        bool made;
    };
    // The true XML is small in each compressed row; only the claim varies. 16,777,216 is accepted
    // and 16,777,217 refused. The last row contains the dock's name in its raw bytes but cannot be
    // inflated, so finding the name in the unread blob must not be enough.
    const Case cases[] = {
        {"plain XML naming it", xml, true},
        {"compressed naming it", qCompress(xml), true},
        {"compressed, claims exactly the limit", compressedClaiming(xml, kInflateLimit), true},
        {"compressed, claims more than the limit", compressedClaiming(xml, kInflateLimit + 1), false},
        {"plain XML naming other docks", other, false},
        {"empty", QByteArray(), false},
        {"neither XML nor compressed", withLengthHeader(256, "not zlib, engine-ffi-diagnostics"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshShell(true, false);
        shell->restoreDiagnosticsDockFromState(c.state);
        QPointer<ads::CDockWidget> made = dock("kitchenSink");
        ASSERT_EQ(!made.isNull(), c.made);
        if (!c.made) {
            // The default docks are not built in this test, so an empty map shows that a refused
            // state left nothing behind.
            EXPECT_TRUE(shell->dockManager->dockWidgetsMap().isEmpty());
            continue;
        }
        EXPECT_EQ(shell->dockManager->findDockWidget(QLatin1String(kDiagnosticsName)), made.data());
        // The dock is registered but closed, so the restore that follows can find it by name and
        // decide whether and where it shows.
        EXPECT_TRUE(made->isClosed());
        EXPECT_EQ(made->widget(), shell->panelState->kitchenSinkWindow.data());

        shell->restoreDiagnosticsDockFromState(c.state);
        EXPECT_EQ(dock("kitchenSink"), made.data()) << "a second call finds the dock";
        EXPECT_EQ(shell->dockManager->dockWidgetsMap().size(), 1);
    }
}

// Takes the saved state through the settings and applyState, the full path, and tells a restore
// from a refusal by the chart.
TEST_F(DefaultDocksTest, WorkspaceRestoreShowsTheDiagnosticsDockWhereTheStatePutIt)
{
    struct Case {
        const char* name;
        QByteArray saved;
        bool restored;
    };
    const QByteArray xml = stateNamingDiagnostics();
    const Case cases[] = {
        {"plain", xml, true},
        {"compressed", qCompress(xml), true},
        {"compressed, claims more than the limit", compressedClaiming(xml, kInflateLimit + 1), false},
        {"compressed, inflates past the limit", stateInflatingPastTheLimit(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshShell(true, false);
        // Developer mode is off, so the default docks include no diagnostics. If that dock exists
        // afterwards, the state brought it in.
        shell->buildDefaultDocks();
        testing_support::storeSetting(QLatin1String(kDockStateKey), c.saved);

        shell->applyState();

        ads::CDockWidget* diagnostics = dock("kitchenSink");
        ads::CDockWidget* chart = dock("chartCanvas");
        ASSERT_EQ(diagnostics != nullptr, c.restored);
        if (c.restored) {
            EXPECT_FALSE(diagnostics->isClosed());
            EXPECT_TRUE(chart->isClosed()) << "the state leaves out the chart";
        } else {
            EXPECT_FALSE(chart->isClosed()) << "an unreadable state restores nothing";
        }
        // Holds on both paths: the state names the watchlist, and a refused state leaves the
        // default docks as they were.
        EXPECT_FALSE(dock("watchlist")->isClosed());
    }
}

// Calls the inflater directly. Plain XML passes through unchanged, and whatever is refused comes
// back empty.
TEST_F(DefaultDocksTest, InflaterRefusesWhatItCannotBoundOrRead)
{
    const QByteArray xml = stateNamingDiagnostics();
    struct Case {
        const char* name;
        QByteArray state;
        QByteArray inflated;
    };
    // An accepted claim need not be accurate: a claim of 16 MiB still returns just the XML. The
    // reverse row claims little and overruns, so both the claim and the real output are bounded.
    // The row shorter than a header is two zero bytes, too few to hold a length. An empty
    // expectation matches a null or an empty result, as QByteArray compares them equal.
    const Case cases[] = {
        {"plain XML as it is", xml, xml},
        {"compressed", qCompress(xml), xml},
        {"claims the limit", compressedClaiming(xml, kInflateLimit), xml},
        {"claims past the limit", compressedClaiming(xml, kInflateLimit + 1), {}},
        {"claims 4 GiB", compressedClaiming(xml, 0xFFFFFFFFu), {}},
        {"claims little, inflates past the limit", stateInflatingPastTheLimit(), {}},
        {"shorter than a header", withLengthHeader(1, {}).left(2), {}},
        {"damaged stream", withLengthHeader(32, "garbage after a header"), {}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(inflateDockState(c.state), c.inflated);
    }
}

// A workspace file carries the forged state: the import opens the workspace without it.
TEST_F(DefaultDocksTest, ImportedStateThatInflatesPastTheLimitIsDroppedAndTheRestRestored)
{
    // Only the dock state is forged; the version is the current one and the panel list is valid.
    // The import therefore has something left to restore after dropping the bad entry.
    const QJsonObject keys{
        {QLatin1String(kDockStateKey), encodeWorkspaceValue(stateInflatingPastTheLimit())},
        {QStringLiteral("shell/workspaceVersion"), encodeWorkspaceValue(ShellWorkspaceState::kWorkspaceVersion)},
        {QStringLiteral("workspace/open_panels"), encodeWorkspaceValue(QStringList{QStringLiteral("contractSpecs")})},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("forged.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("_format"), QLatin1String(kWorkspaceFormatTag)},
                                         {QStringLiteral("keys"), keys}})
                   .toJson());
    // Closed before the import so that the buffered bytes are on disk when the shell reads the
    // file.
    file.close();
    QStringList told;
    // The prompts are replaced so that the import runs without a dialog: one collects messages for
    // the user, the other supplies the path. Both capture locals by reference and are meant to run
    // only during this test.
    shell->promptState->infoPrompt = [&told](const QString&, const QString& text) { told << text; };
    shell->workspaceState->openFilePrompt = [&path](const QString&) { return path; };
    // Remembers the current length of the log, so that only text written from here on can satisfy
    // the check for the refusal.
    const std::size_t logFrom = logText().size();

    shell->onImportWorkspaceJson();
    testing_support::landWorkspaceStore(*shell);

    EXPECT_TRUE(told.isEmpty());
    EXPECT_TRUE(logged("dock state: refused", logFrom));
    // Developer mode is off and the dock state is the only entry that names diagnostics, so its
    // absence shows that the state was dropped. Contract specs comes from the separate panel list,
    // which must still be honoured.
    EXPECT_EQ(dock("kitchenSink"), nullptr) << "the state that names it is not restored";
    ASSERT_NE(dock("contractSpecs"), nullptr) << "the file's panels are";
    EXPECT_FALSE(dock("contractSpecs")->isClosed());
}

} // namespace
} // namespace veltrane
