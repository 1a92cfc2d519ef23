#include "shell/MainShellWindow.h"
#include "shell/ShellProbes.h"
#include "shell/ShellWorkspaceState.h"

#include "journal/PlaybookTreeWindow.h"
#include "journal/TradeGalleryWindow.h"
#include "marketdata/DockSymbolBus.h"
#include "panels/duzatools/BacktestWindow.h"
#include "panels/duzatools/CodexWindow.h"
#include "panels/framework/BreadthScannerWindow.h"
#include "panels/worldmap/WorldMapWindow.h"
#include "panels/duzatools/ReplayWindow.h"
#include "shell/DockAutoHide.h"
#include "shell/PanelKinds.h"
#include "shell/ShellInvoke.h"
#include "shell/ShellMenuHelpers.h"
#include "shell/ShellPanelState.h"
#include "shell/WorkspaceCommit.h"
#include "shell/ShellPanelHelpers.h"
#include "voice/TavrinYesterdayCard.h"

#include "ShellTestSupport.h"

#include <DockAreaWidget.h>
#include <DockContainerWidget.h>
#include <DockManager.h>
#include <DockWidget.h>
#include <FloatingDockContainer.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTest>

#include <string>

namespace veltrane {
namespace {

// The tests reach straight into the shell's members, such as workspaceReady, dockManager and
// panelState, to put it in the state a slot should meet. Dock pointers belong to the current shell
// and must be fetched again after freshShell().
class PanelSlotsTest : public testing_support::SkippedStartupShellFixture {
protected:
    // A new shell for the next case of a table; settings and log carry over.
    void freshShell()
    {
        // The old shell is destroyed first. With the assignment alone, the new window would be
        // built while the old one still lived, and both would work on the same settings and log.
        shell.reset();
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    }

    // Visibility decides whether a dock is lost, so the window is on screen.
    void showShell()
    {
        // A fixed size, set before showing, leaves room for several areas and gives the geometry
        // checks a stable layout.
        shell->resize(1400, 900);
        shell->show();
        // A fatal assertion returns only from this helper, so the calling test carries on even
        // when the window was never exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    }

    // A docked stand-in for one of the shell's own docks, kept under its key.
    ads::CDockWidget* placeKept(const char* key, ads::DockWidgetArea area = ads::CenterDockWidgetArea)
    {
        ads::CDockWidget* dock = makeSingletonDock(shell.get(), QLatin1String(key) + QStringLiteral("-standin"),
                                                   QLatin1String(key), [](ads::CDockWidget* parent) {
                                                       return new QLabel(QStringLiteral("stand-in"), parent);
                                                   });
        // The slots find their neighbours through this table. A dock added to the manager alone
        // would not be recognised as the chart, the journal or the watchlist.
        shell->panelState->singletonDocks.insert(QLatin1String(key), dock);
        shell->dockManager->addDockWidget(area, dock);
        return dock;
    }

    // Gives the widget's rectangle in the dock manager's coordinates, so that areas under
    // different splitters can be compared. mapTo() needs the manager to be an ancestor, so this
    // does not work for a widget in a floating window.
    QRect inManager(const QWidget* widget) const
    {
        // QRect::bottom() is top + height - 1: an area at top 0 with height 300 has bottom 299,
        // and the one below it starts at 300 or later.
        return QRect(widget->mapTo(shell->dockManager, QPoint(0, 0)), widget->size());
    }

    // Returns null for a key that has no dock yet; value() does not add an entry.
    ads::CDockWidget* kept(const char* key) const { return shell->panelState->singletonDocks.value(QLatin1String(key)); }

    // Counts by object name over the docks registered with the manager. A closed dock stays
    // registered, so 1 means the panel was built and is still known, not that it is open.
    int docksNamed(const QString& objectName) const
    {
        int count = 0;
        for (const ads::CDockWidget* dock : shell->dockManager->dockWidgetsMap())
            count += dock && dock->objectName() == objectName ? 1 : 0;
        return count;
    }

    // The log written since `from`, the size of the log before a call.
    static std::string loggedSince(std::size_t from) { return logText().substr(std::min(from, logText().size())); }

    // Calls through the list of host objects rather than on the window, so a test need not know
    // which object holds the slot. The result is false for a refused name.
    static bool callSlot(MainShellWindow* target, const char* slot) { return callAddPanelSlot(target->addPanelSlotHosts(), slot); }
};

// -- the slots of the panels built in the slot --

TEST_F(PanelSlotsTest, EachSlotBuildsOneDockByTheBuilderContractAndSurfacesItAfterwards)
{
    // key is the entry in singletonDocks and tag is the name written to the log. They are separate
    // because they can differ: the dock kept as "breadth" logs as "breadthScanner".
    struct Case {
        const char* slot;
        const char* key;
        const char* objectName;
        const char* title;
        const char* tag;
        const char* windowClass;
    };
    const Case cases[] = {
        {"onAddSoundLabPanel", "soundLab", "sound-lab-panel", "Sound Lab", "soundLab", "veltrane::SoundLabWindow"},
        {"onAddCommanderProfilePanel", "commanderProfile", "commander-profile-panel", "Commander Profile",
         "commanderProfile", "veltrane::CommanderProfileWindow"},
        {"onAddCodexPanel", "codex", "ships-codex-panel", "Ship's Codex", "codex", "veltrane::CodexWindow"},
        {"onAddTradeGalleryPanel", "tradeGallery", "trade-gallery-panel", "Trade Gallery", "tradeGallery",
         "veltrane::TradeGalleryWindow"},
        {"onAddPlaybookPanel", "playbook", "playbook-tree-panel", "Playbook Tree", "playbook",
         "veltrane::PlaybookTreeWindow"},
        {"onAddWorldMapPanel", "worldMap", "world-map-panel", "World Map", "worldMap", "veltrane::WorldMapWindow"},
        {"onAddBreadthScannerPanel", "breadth", "breadth-scanner-panel", "Market Breadth", "breadthScanner",
         "veltrane::BreadthScannerWindow"},
        {"onAddReplayPanel", "replay", "replay-panel", "Replay", "replay", "veltrane::ReplayWindow"},
        {"onAddBacktestPanel", "backtest", "backtest-panel", "Backtest", "backtest", "veltrane::BacktestWindow"},
    };
    showShell();
    // Set before the first slot, so the second call for each panel is judged by the rules that
    // hold after start-up.
    shell->workspaceReady = true;
    // All panels open in the same shell, so a later one must also come to the front of any area it
    // shares with those before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        ASSERT_TRUE(callSlot(shell.get(), c.slot));
        ads::CDockWidget* dock = kept(c.key);
        ASSERT_NE(dock, nullptr);
        EXPECT_EQ(dock->objectName(), QLatin1String(c.objectName));
        // The English title is read from a property rather than from the window title, which keeps
        // the check independent of the display language.
        EXPECT_EQ(dock->property("i18nEnglish").toString(), QString::fromUtf8(c.title));
        ASSERT_NE(dock->widget(), nullptr);
        // className() includes the namespace. For a class without Q_OBJECT it would name the
        // nearest base that has one, so the check also covers the panel's meta-object.
        EXPECT_STREQ(dock->widget()->metaObject()->className(), c.windowClass);
        // Ancestry is checked instead of the direct parent, because the docking library may put a
        // scroll area between the dock and its content.
        EXPECT_TRUE(dock->isAncestorOf(dock->widget()));
        // With this flag, closing would delete the dock and its content, and there would be
        // nothing left to bring back under the same key.
        EXPECT_FALSE(dock->features().testFlag(ads::CDockWidget::DockWidgetDeleteOnClose));
        EXPECT_FALSE(dock->isClosed());
        EXPECT_FALSE(dock->isFloating()) << "a first open docks at home, it does not float";
        EXPECT_TRUE(dock->isCurrentTab());

        // A splitter the docking library makes for a new area shows on the next event pass.
        QCoreApplication::processEvents();
        // Measured after the first call, so the log text examined below comes from the second call
        // alone.
        const std::size_t before = logText().size();
        ASSERT_TRUE(callSlot(shell.get(), c.slot));
        EXPECT_EQ(kept(c.key), dock);
        EXPECT_EQ(docksNamed(QLatin1String(c.objectName)), 1);
        const std::string log = loggedSince(before);
        // The dock is already docked and visible, so the second call should only raise it where it
        // is, without attaching it anew.
        EXPECT_NE(log.find(std::string("surfaceSingletonDock[") + c.tag + "]: EXIT branch=surface-in-place"),
                  std::string::npos)
            << log;
    }
    // panelState also keeps typed pointers to some windows. They must point at the very widget
    // inside the dock, or other code would work on a different object from the one on screen.
    EXPECT_EQ(shell->panelState->tradeGalleryWindow, kept("tradeGallery")->widget());
    EXPECT_EQ(shell->panelState->playbookTreeWindow, kept("playbook")->widget());
    EXPECT_EQ(shell->panelState->playbookTreeWindow->canvas()->kindLabel(2), QStringLiteral("CONDITION"));
    EXPECT_EQ(shell->panelState->worldMapWindow, kept("worldMap")->widget());
    EXPECT_EQ(shell->panelState->breadthScannerWindow, kept("breadth")->widget());
    EXPECT_EQ(shell->panelState->replayWindow, kept("replay")->widget());
    EXPECT_EQ(shell->panelState->backtestWindow, kept("backtest")->widget());
    // Each on its dock's bus, which moves the dock's link group.
    EXPECT_NE(qobject_cast<DockSymbolBus*>(shell->panelState->worldMapWindow->symbolBus), nullptr);
    // qobject_cast gives null both for a missing bus and for a bus of another type, so one check
    // rules out both.
    EXPECT_NE(qobject_cast<DockSymbolBus*>(shell->panelState->breadthScannerWindow->symbolBus()), nullptr);
}

TEST_F(PanelSlotsTest, FirstPlacementFollowsTheAnchorDocksOrFallsBack)
{
    showShell();
    // The positions dock has to exist before the replay slot runs, since the anchor is looked up
    // when the panel is first placed.
    ads::CDockWidget* positions = placeKept("positions", ads::BottomDockWidgetArea);
    shell->onAddReplayPanel();
    EXPECT_EQ(kept("replay")->dockAreaWidget(), positions->dockAreaWidget()) << "a tab beside the positions";

    ads::CDockWidget* watchlist = placeKept("watchlist", ads::LeftDockWidgetArea);
    shell->onAddTavrinYesterdayPanel();
    ads::CDockWidget* card = kept("tavrinYesterday");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->objectName(), QStringLiteral("tavrin-yesterday-panel"));
    EXPECT_EQ(shell->panelState->tavrinYesterdayCard, card->widget());
    // Above the watchlist means an area of its own; sharing the area would make the card a tab
    // instead.
    EXPECT_NE(card->dockAreaWidget(), watchlist->dockAreaWidget());
    // The new splitter needs an event pass before its areas have their final geometry.
    QCoreApplication::processEvents();
    // If the card's area covers rows 0 to 299 and the watchlist starts at 300 or lower, 299 <= 300
    // holds. A splitter handle between them only widens the gap.
    EXPECT_LE(inManager(card->dockAreaWidget()).bottom(), inManager(watchlist->dockAreaWidget()).top())
        << "above the watchlist";
}

TEST_F(PanelSlotsTest, TradeGalleryJoinsTheJournalOrTheBottom)
{
    enum class Journal { Absent, Docked, WithoutArea };
    struct Case {
        const char* name;
        Journal journal;
    };
    const Case cases[] = {
        {"no journal dock: bottom area", Journal::Absent},
        {"journal docked: its area", Journal::Docked},
        {"journal without an area: the main layout", Journal::WithoutArea},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a shell without a gallery, because an existing dock would be brought back
        // instead of being placed for the first time.
        freshShell();
        showShell();
        ads::CDockWidget* chart = placeKept("chartCanvas");
        ads::CDockWidget* journal = nullptr;
        if (c.journal != Journal::Absent)
            journal = placeKept("journal", ads::BottomDockWidgetArea);
        // Removing the dock leaves its singletonDocks entry in place, so the slot finds a journal
        // whose dockAreaWidget() is null. The gallery must still get an area and must not rely on
        // the journal's.
        if (c.journal == Journal::WithoutArea)
            shell->dockManager->removeDockWidget(journal);

        shell->onAddTradeGalleryPanel();
        ads::CDockWidget* gallery = kept("tradeGallery");
        ASSERT_NE(gallery, nullptr);
        ASSERT_NE(gallery->dockAreaWidget(), nullptr);
        // The dock manager is itself the container of the main layout, so this equality means the
        // gallery is docked in the main window and not in a floating one.
        EXPECT_EQ(gallery->dockAreaWidget()->dockContainer(), shell->dockManager);
        EXPECT_FALSE(gallery->isClosed());
        QCoreApplication::processEvents();
        switch (c.journal) {
        case Journal::Absent:
            EXPECT_GE(inManager(gallery->dockAreaWidget()).top(), inManager(chart->dockAreaWidget()).bottom())
                << "below the rest";
            break;
        case Journal::Docked:
            EXPECT_EQ(gallery->dockAreaWidget(), journal->dockAreaWidget());
            break;
        case Journal::WithoutArea:
            EXPECT_NE(gallery->dockAreaWidget(), chart->dockAreaWidget());
            break;
        }
        // A dock taken out of the manager can be left without a parent, and then nothing would
        // delete it. Handing it to the shell ties its life to the window's.
        if (journal && !journal->parent())
            journal->setParent(shell.get());
    }
}

TEST_F(PanelSlotsTest, TavrinCardComesBackWhereItWasWithoutSurfacing)
{
    showShell();
    shell->workspaceReady = true;
    placeKept("chartCanvas");
    placeKept("watchlist", ads::LeftDockWidgetArea);
    shell->onAddTavrinYesterdayPanel();
    ads::CDockWidget* card = kept("tavrinYesterday");
    ASSERT_NE(card, nullptr);
    // A closed dock keeps its area, so this pointer can be compared after the card has been
    // reopened.
    ads::CDockAreaWidget* home = card->dockAreaWidget();
    card->toggleView(false);
    ASSERT_TRUE(card->isClosed());

    const std::size_t before = logText().size();
    shell->onAddTavrinYesterdayPanel();
    EXPECT_EQ(kept("tavrinYesterday"), card);
    EXPECT_FALSE(card->isClosed());
    EXPECT_EQ(card->dockAreaWidget(), home) << "not re-attached beside the chart";
    EXPECT_TRUE(card->isCurrentTab());
    // The card's slot reopens the dock by a path of its own. Going through surfaceSingletonDock
    // would leave an ENTRY line in the log and could move a closed dock beside the chart.
    EXPECT_EQ(loggedSince(before).find("surfaceSingletonDock["), std::string::npos);
}

TEST_F(PanelSlotsTest, CodexSlotPutsTheKeyboardInTheSearchField)
{
    showShell();
    shell->activateWindow();
    // hasFocus() is true only in the active window, so without this wait the focus check could
    // fail although the slot had set the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(shell.get()));
    shell->onAddCodexPanel();
    auto* codex = qobject_cast<CodexWindow*>(kept("codex")->widget());
    ASSERT_NE(codex, nullptr);
    EXPECT_TRUE(codex->searchField()->hasFocus());
}

TEST_F(PanelSlotsTest, VoiceSlotDocksAFloatingVoiceDockAtTheBottomAndOnlyShowsADockedOne)
{
    showShell();
    shell->onAddVoicePanel();
    ads::CDockWidget* voice = kept("voice");
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->objectName(), QStringLiteral("voice-dock"));
    EXPECT_FALSE(voice->isFloating());
    EXPECT_FALSE(voice->isClosed());

    // Takes the dock out of the main layout, to give the second call a floating dock to bring
    // home.
    ASSERT_NE(shell->dockManager->addDockWidgetFloating(voice), nullptr);
    ASSERT_TRUE(voice->isFloating());
    shell->onAddVoicePanel();
    EXPECT_EQ(kept("voice"), voice);
    EXPECT_FALSE(voice->isFloating());
    EXPECT_EQ(voice->dockAreaWidget()->dockContainer(), shell->dockManager);
    EXPECT_TRUE(voice->isCurrentTab());

    // The third call meets a dock that is docked but closed. It may only be shown again, so its
    // area must be the same object as before.
    ads::CDockAreaWidget* home = voice->dockAreaWidget();
    voice->toggleView(false);
    shell->onAddVoicePanel();
    EXPECT_FALSE(voice->isClosed());
    EXPECT_EQ(voice->dockAreaWidget(), home);
}

// -- surfacing --

TEST_F(PanelSlotsTest, PositionsSlotBuildsOneDockAndReattachesAClosedOneBesideTheChartFamily)
{
    // Unscoped on purpose of use as an index: Chart, Footprint and Tpo are 0, 1 and 2 in the
    // anchors array below. None is 3, one past its end, and must be handled before any indexing.
    enum Anchor { Chart, Footprint, Tpo, None };
    struct Case {
        const char* name;
        bool chartOpen;
        bool chartFloating;
        bool footprintOpen;
        bool tpoOpen;
        Anchor expected;
    };
    // The rows follow the order of preference: chart, footprint, TPO, then the centre. An anchor
    // counts only if it is both docked and visible. In the third row the chart is open but
    // floating and the footprint is closed, so the TPO at index 2 is expected.
    const Case cases[] = {
        {"chart docked and visible", true, false, true, true, Chart},
        {"chart closed: the footprint", false, false, true, true, Footprint},
        {"chart floating, footprint closed: the TPO", true, true, false, true, Tpo},
        {"no chart-family dock docked and visible: the centre", false, false, false, false, None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshShell();
        showShell();
        shell->workspaceReady = true;
        ads::CDockWidget* anchors[] = {placeKept("chartCanvas"), placeKept("footprintV2", ads::RightDockWidgetArea),
                                       placeKept("tpoV2", ads::TopDockWidgetArea)};
        shell->onAddPositionsPanel();
        // The repeated call must find the dock made by the first one; the count below would
        // otherwise have nothing to show.
        shell->onAddPositionsPanel();
        ads::CDockWidget* positions = kept("positions");
        ASSERT_NE(positions, nullptr);
        EXPECT_EQ(docksNamed(QStringLiteral("positions-panel")), 1);

        // Floating comes before the toggles, so chartOpen still decides whether the chart ends up
        // open in its floating window.
        if (c.chartFloating)
            shell->dockManager->addDockWidgetFloating(anchors[Chart]);
        anchors[Chart]->toggleView(c.chartOpen);
        anchors[Footprint]->toggleView(c.footprintOpen);
        anchors[Tpo]->toggleView(c.tpoOpen);
        // Closed only once the anchors are in their final state, since the next slot call chooses
        // among them as they stand then.
        positions->closeDockWidget();
        ASSERT_TRUE(positions->isClosed());

        const std::size_t before = logText().size();
        shell->onAddPositionsPanel();
        EXPECT_EQ(kept("positions"), positions);
        EXPECT_FALSE(positions->isClosed());
        EXPECT_TRUE(positions->isVisible());
        EXPECT_TRUE(positions->isCurrentTab());
        ASSERT_NE(positions->dockAreaWidget(), nullptr);
        EXPECT_EQ(positions->dockAreaWidget()->dockContainer(), shell->dockManager);
        const std::string log = loggedSince(before);
        // A closed dock still has its area, hence areaNull=false with closed=true. A null area
        // alone is therefore no test for whether a dock needs to be reattached.
        EXPECT_NE(log.find("surfaceSingletonDock[positions]: ENTRY areaNull=false closed=true"), std::string::npos);
        if (c.expected == None) {
            EXPECT_NE(log.find("EXIT branch=reattach-center-root"), std::string::npos);
            for (const ads::CDockWidget* anchor : anchors)
                EXPECT_NE(positions->dockAreaWidget(), anchor->dockAreaWidget());
        } else {
            EXPECT_NE(log.find("EXIT branch=reattach-tab-to-sibling"), std::string::npos);
            EXPECT_EQ(positions->dockAreaWidget(), anchors[c.expected]->dockAreaWidget());
        }
    }
}

TEST_F(PanelSlotsTest, LostDocksAreReattachedOnlyOnceTheShellIsUp)
{
    // Two ways for a dock to be out of sight while isClosed() still says it is open.
    enum class Loss { AreaHidden, FloatingWindowHidden };
    struct Case {
        const char* name;
        Loss loss;
        bool ready;
        const char* branch;
    };
    const Case cases[] = {
        {"hidden area after start-up", Loss::AreaHidden, true, "reattach-tab-to-sibling"},
        {"hidden area during the restore", Loss::AreaHidden, false, "surface-in-place"},
        {"hidden floating container after start-up", Loss::FloatingWindowHidden, true, "reattach-tab-to-sibling"},
        {"hidden floating container during the restore", Loss::FloatingWindowHidden, false, "surface-in-place"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshShell();
        showShell();
        ads::CDockWidget* chart = placeKept("chartCanvas");
        shell->onAddSoundLabPanel();
        ads::CDockWidget* lab = kept("soundLab");
        ASSERT_NE(lab, nullptr);
        if (c.loss == Loss::AreaHidden) {
            // Only the area is hidden. The dock's own closed flag stays false, so nothing but
            // visibility shows that it is lost.
            lab->dockAreaWidget()->hide();
        } else {
            // Hiding the floating window itself closes its docks; this is the window
            // gone without the docking library noticing.
            ASSERT_NE(shell->dockManager->addDockWidgetFloating(lab), nullptr);
            lab->dockContainer()->hide();
        }
        // Guards the setup: a closed dock would be a different case from the lost but open one
        // meant here.
        ASSERT_FALSE(lab->isClosed());
        // Set after the loss and just before the second call, so the same setup is judged under
        // both rules. While it is false, a hidden dock may simply belong to a layout still being
        // restored and is left where it is.
        shell->workspaceReady = c.ready;

        const std::size_t before = logText().size();
        shell->onAddSoundLabPanel();
        EXPECT_NE(loggedSince(before).find(std::string("EXIT branch=") + c.branch), std::string::npos);
        // Before start-up is done the dock stays in its hidden place, so a new area and visibility
        // can be expected only in the ready rows.
        if (c.ready) {
            EXPECT_EQ(lab->dockAreaWidget(), chart->dockAreaWidget());
            EXPECT_TRUE(lab->isVisible());
            EXPECT_TRUE(lab->isCurrentTab());
        }
    }
}

TEST_F(PanelSlotsTest, AutoHiddenDockIsPinnedBackBeforeItIsSurfaced)
{
    showShell();
    shell->workspaceReady = true;
    shell->onAddWorldMapPanel();
    ads::CDockWidget* map = kept("worldMap");
    ads::CDockAreaWidget* home = map->dockAreaWidget();
    // Moves the dock to a side bar, where it shows only as a tab.
    setAutoHide(map, true, SideBarLocation::SideBarRight);
    ASSERT_TRUE(isAutoHide(map));

    const std::size_t before = logText().size();
    shell->onAddWorldMapPanel();
    EXPECT_FALSE(isAutoHide(map));
    // Pinning back must also remove the side bar tab, or the panel would be reachable in two
    // places.
    EXPECT_EQ(autoHideTab(map), nullptr);
    EXPECT_TRUE(map->isVisible());
    EXPECT_EQ(map->dockAreaWidget(), home);
    const std::string log = loggedSince(before);
    // An auto-hidden dock reports closed=true as well. Unpinning has to come first; judged by
    // closed alone, the dock would be attached elsewhere and lose its home area.
    EXPECT_NE(log.find("surfaceSingletonDock[worldMap]: ENTRY areaNull=false closed=true floating=false autoHide=true"),
              std::string::npos);
    // The match covers the field names and their order, so a change to the log format has to be
    // made here too.
    EXPECT_NE(log.find("EXIT branch=surface-in-place areaNull=false closed=false dockVisible=true currentTab=true "
                       "areaVisible=true"),
              std::string::npos);
}

TEST_F(PanelSlotsTest, ClosedChartNeverAnchorsItself)
{
    showShell();
    shell->workspaceReady = true;
    ads::CDockWidget* chart = placeKept("chartCanvas");
    ads::CDockWidget* tpo = placeKept("tpoV2", ads::RightDockWidgetArea);
    chart->closeDockWidget();
    // Called directly, so the tag in the log, "chartV3", is the caller's choice and not the key
    // "chartCanvas". The chart is the first choice of anchor for other docks; here it is the dock
    // being moved, so the TPO is next.
    shell->surfaceSingletonDock(chart, QStringLiteral("chartV3"));
    EXPECT_EQ(chart->dockAreaWidget(), tpo->dockAreaWidget());
    EXPECT_FALSE(chart->isClosed());

    // With the TPO closed too, no sibling is left. The chart must go to the centre instead of
    // being taken as its own anchor.
    tpo->closeDockWidget();
    chart->closeDockWidget();
    const std::size_t before = logText().size();
    shell->surfaceSingletonDock(chart, QStringLiteral("chartV3"));
    EXPECT_NE(loggedSince(before).find("surfaceSingletonDock[chartV3]: EXIT branch=reattach-center-root"),
              std::string::npos);
    EXPECT_FALSE(chart->isClosed());
}

TEST_F(PanelSlotsTest, SurfacingAndTheSlotsDoNothingWithoutADockOrADockManager)
{
    const std::size_t before = logText().size();
    shell->surfaceSingletonDock(nullptr, QStringLiteral("nothing"));
    delete shell->dockManager;
    // The slots can recognise a missing manager only by a null pointer, not by one that points at
    // a deleted object.
    shell->dockManager = nullptr;
    shell->onAddSoundLabPanel();
    shell->onAddTavrinYesterdayPanel();
    shell->onAddVoicePanel();
    shell->exerciseChartDock(QStringLiteral("close"));
    EXPECT_TRUE(shell->panelState->singletonDocks.isEmpty());
    // The probe has to answer without a dock manager as well, and reports that there is no dock.
    EXPECT_TRUE(shell->probes->chartDockProbe().dockNull);
    EXPECT_EQ(loggedSince(before).find("surfaceSingletonDock["), std::string::npos);
}

// -- the self-test's chart moves --

TEST_F(PanelSlotsTest, ChartMovesLeaveTheProbeAsTheHarnessReadsItAndTheSlotBringsTheChartBack)
{
    // The state the probe should report after each action. "drop" gives areaNull=true with
    // closed=false, while the other three give the reverse, so neither field alone tells that the
    // chart is gone.
    struct Case {
        const char* action;
        bool areaNull;
        bool closed;
        bool autoHide;
    };
    // "restore" re-applies a state taken while the chart was closed.
    const Case cases[] = {
        {"restore", false, true, false},
        {"close", false, true, false},
        {"autohide", false, true, true},
        {"drop", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        freshShell();
        showShell();
        shell->workspaceReady = true;
        // Before any action there is no chart dock, and the probe then reports the area as null
        // and the dock as closed too, instead of leaving those fields looking healthy.
        const ChartDockState none = shell->probes->chartDockProbe();
        EXPECT_TRUE(none.dockNull);
        EXPECT_TRUE(none.areaNull);
        EXPECT_TRUE(none.closed);

        // The action has to create the chart dock itself, since the probe has just shown that
        // there is none.
        shell->exerciseChartDock(QLatin1String(c.action));
        QCoreApplication::processEvents();
        const ChartDockState after = shell->probes->chartDockProbe();
        EXPECT_FALSE(after.dockNull);
        EXPECT_EQ(after.areaNull, c.areaNull);
        EXPECT_EQ(after.closed, c.closed);
        EXPECT_EQ(after.autoHide, c.autoHide);
        EXPECT_FALSE(after.dockVisible);

        // One slot call must undo every one of these states, including the side bar and the
        // missing area, without further help.
        shell->onAddChartCanvasV3Panel();
        const ChartDockState back = shell->probes->chartDockProbe();
        EXPECT_FALSE(back.areaNull);
        EXPECT_FALSE(back.closed);
        EXPECT_FALSE(back.autoHide);
        EXPECT_FALSE(back.floating);
        EXPECT_TRUE(back.dockVisible);
        EXPECT_TRUE(back.currentTab);
        EXPECT_TRUE(back.areaVisible);
    }
}

// -- restore and calls by name --

TEST_F(PanelSlotsTest, RestoreReopensSavedPanelsThroughTheirSlotsAndIgnoresUnknownKeys)
{
    testing_support::TestSettings settings;
    settings.setValue(QLatin1String(kWorkspaceVersionKey), ShellWorkspaceState::kWorkspaceVersion);
    // An unknown key stands between known ones, so it must not stop the panels listed after it
    // from being opened.
    settings.setValue(QStringLiteral("workspace/open_panels"),
                      QStringList{"soundLab", "noSuchPanel", "tradeJournal", "worldMap", "breadth"});
    shell->restoreWorkspace();
    // Shows that the saved list was used and no preset was laid over it.
    EXPECT_FALSE(shell->presetApplied);
    for (const char* name : {"sound-lab-panel", "world-map-panel", "breadth-scanner-panel"})
        EXPECT_EQ(docksNamed(QLatin1String(name)), 1) << name;

    // Taken after the restore. "soundLab" is already open and must reuse its dock, and "WorldMap"
    // differs in case from the real key, so the number of docks may not change.
    const qsizetype docks = shell->dockManager->dockWidgetsMap().size();
    for (const char* key : {"noSuchPanel", "tradeJournal", "", "WorldMap", "soundLab"})
        shell->restorePanel(QLatin1String(key));
    EXPECT_EQ(shell->dockManager->dockWidgetsMap().size(), docks);
}

TEST_F(PanelSlotsTest, OnlyAddPanelSlotsOfTheFixedTableRunByName)
{
    struct Case {
        const char* name;
        QByteArray slot;
        bool runs;
    };
    const Case cases[] = {
        {"keyed slot", "onAddWorldMapPanel", true},
        {"slot without a key", "onAddVoicePanel", true},
        {"another slot of the window", "deleteLater", false},
        {"a restore stage", "restoreWorkspace", false},
        {"a signature, not a name", "onAddWorldMapPanel()", false},
        {"case differs", "onaddworldmappanel", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The predicate and both ways of calling by name must agree; a gap in one of them would
        // let a name through that the others refuse.
        EXPECT_EQ(isAddPanelSlot(c.slot), c.runs);
        EXPECT_EQ(callAddPanelSlot(shell->addPanelSlotHosts(), c.slot), c.runs);
        EXPECT_EQ(runPanelOpener(shell.get(), c.slot), c.runs);
    }
    QPointer<MainShellWindow> alive(shell.get());
    // deleteLater() only posts an event, so the window would still exist here even if the slot had
    // run. Delivering the deferred deletes now makes the QPointer check meaningful.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive.isNull()) << "a refused name never reaches the meta-object system";
    EXPECT_TRUE(logged("shell: refused to call 'deleteLater' by name: not an add-panel slot"));
}

// The menu and the kind table name their slots as text; each must be found on one of the
// window's hosts, whichever object now keeps it.
TEST_F(PanelSlotsTest, EverySlotTheMenuAndTheKindTableNameIsFoundOnTheHosts)
{
    std::vector<std::pair<std::string, QByteArray>> named;
    for (const QByteArray& slot : addPanelMenuSlots())
        named.emplace_back("menu", slot);
    // A lower bound, so that an empty or badly shortened menu list cannot let the loop below pass
    // with little to check.
    ASSERT_GT(named.size(), 100u);
    for (const PanelKind& kind : panelKinds())
        named.emplace_back("kind", panelKindSlot(kind));
    const QList<QObject*> hosts = shell->addPanelSlotHosts();
    for (const auto& [table, name] : named) {
        SCOPED_TRACE(table + ": " + name.toStdString());
        EXPECT_TRUE(isAddPanelSlot(name));
        // The table of allowed names holds bare names, while the lookup takes a full signature:
        // "onAddWorldMapPanel" is searched as "onAddWorldMapPanel()". A slot that gains a
        // parameter would no longer be found.
        EXPECT_NE(hostedMethod(hosts, (name + "()").constData()).owner, nullptr);
    }
}

} // namespace
} // namespace veltrane
