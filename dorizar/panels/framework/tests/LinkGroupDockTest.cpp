/*
 * Exercises the functions that tie a dock to a numbered link group, with real docks, a symbol bus
 * and a group manager. A group is recorded in the manager under the dock's object name; from
 * there, follower callbacks deliver the group's symbol, interval or crosshair to the dock. Group 0
 * means none, 1 to 7 are coloured channels, and a new dock starts in group 1, which also carries
 * the bus symbol. Several tests depend on order: what is published before following, or before a
 * move between groups, shows whether a stored value is delivered on arrival.
 */
#include "panels/framework/LinkGroupDock.h"

#include "marketdata/LinkGroupManager.h"
#include "marketdata/SymbolBus.h"
#include "ui/Translate.h"

#include "FrameworkTestSupport.h"

#include <DockAreaTitleBar.h>
#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>
#include <DockWidgetTab.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace veltrane {
namespace {

using testing_support::frameworkTestApp;

// A placed dock (so it has its tab) on a manager of its own, with a bus-backed group manager.
class LinkGroupDockTest : public ::testing::Test {
protected:
    // Runs before SetUp, since the window and docks made there need the application.
    LinkGroupDockTest() { frameworkTestApp(); }

    // The dock manager, bus and group manager are children of the window, and the dock passes to
    // the dock manager when it is added. Destroying the window therefore frees them all, and the
    // raw pointers are never deleted.
    void SetUp() override
    {
        window = std::make_unique<QMainWindow>();
        dockManager = new ads::CDockManager(window.get());
        bus = new SymbolBus(window.get());
        manager = new LinkGroupManager(bus, window.get());
        dock = new ads::CDockWidget(QStringLiteral("Quote"));
        // Groups are recorded under this name, so it is set before the dock is placed or given a
        // group.
        dock->setObjectName(QStringLiteral("symbol-quote-panel"));
        dockManager->addDockWidget(ads::CenterDockWidgetArea, dock);
    }

    // Finds the link menu as the first title bar action that has a menu; null until
    // installLinkGroupMenu has run on the dock.
    QMenu* linkMenu() const
    {
        for (QAction* action : dock->titleBarActions()) {
            if (action->menu())
                return action->menu();
        }
        return nullptr;
    }

    QAction* linkAction() const
    {
        for (QAction* action : dock->titleBarActions()) {
            if (action->menu())
                return action;
        }
        return nullptr;
    }

    // Needs an installed menu, because linkAction() is used without a null check. Both images are
    // brought to the same format, as QImage equality also compares formats.
    QImage linkIconImage() const { return linkAction()->icon().pixmap(12, 12).toImage().convertToFormat(QImage::Format_ARGB32); }
    static QImage swatchImage(int group) { return linkGroupSwatch(group).toImage().convertToFormat(QImage::Format_ARGB32); }

    // Searches by the displayed text, so the English names match only while the language is
    // English. The menu must be installed first.
    QAction* menuEntry(const QString& text) const
    {
        for (QAction* action : linkMenu()->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

    std::unique_ptr<QMainWindow> window;
    ads::CDockManager* dockManager = nullptr;
    SymbolBus* bus = nullptr;
    LinkGroupManager* manager = nullptr;
    ads::CDockWidget* dock = nullptr;
};

TEST_F(LinkGroupDockTest, GroupIsRecordedUnderTheDockNameAndMarksItsTab)
{
    struct Case {
        const char* name;
        int group;
        int recorded;
    };
    // The rows run in order on one dock: the third records 7, and that is what 8 and -1 must leave
    // in place.
    const std::vector<Case> cases = {
        {"none", 0, 0},
        {"amber", 2, 2},
        {"cyan, the last", 7, 7},
        {"out of range keeps the group", 8, 7},
        {"negative keeps the group", -1, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setDockLinkGroup(manager, dock, c.group);

        EXPECT_EQ(manager->groupOf(QStringLiteral("symbol-quote-panel")), c.recorded);
        // The tab property holds the number that was passed, even in the last two rows, where the
        // manager stays at 7.
        EXPECT_EQ(dock->tabWidget()->property("linkGroup").toInt(), c.group);
    }
    setDockLinkGroup(nullptr, dock, 3);
    setDockLinkGroup(manager, nullptr, 3);
    EXPECT_EQ(manager->groupOf(QStringLiteral("symbol-quote-panel")), 7) << "null manager or dock: nothing";
}

// The link button's tooltip reads in the language shown.
TEST_F(LinkGroupDockTest, TheLinkButtonsTooltipReadsInTheLanguageShown)
{
    // The language is global state, so it is put back on every way out of the test; other tests
    // look up menu entries by their English text.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const std::pair<const char*, const char*> cases[] = {
        {"de", "Verknüpfungsgruppe — das Symbol dieses Panels mit einem farbigen Kanal synchronisieren"},
        {"ja", "リンクグループ — このパネルの銘柄を色付きチャネルと同期"},
        {"ar", "مجموعة الربط — مزامنة رمز هذه اللوحة مع قناة ملوّنة"}};
    for (const auto& [code, tip] : cases) {
        SCOPED_TRACE(code);
        setLanguage(QString::fromLatin1(code));
        // Each language gets its own dock, with its own object name, because the tooltip is
        // checked as installed under the language set just before.
        auto* panel = new ads::CDockWidget(QStringLiteral("Tape"));
        panel->setObjectName(QStringLiteral("tape-panel-%1").arg(QLatin1String(code)));
        dockManager->addDockWidget(ads::CenterDockWidgetArea, panel);
        installLinkGroupMenu(manager, panel);
        QString shown;
        for (QAction* action : panel->titleBarActions())
            if (action->menu())
                shown = action->toolTip();
        EXPECT_EQ(shown, QString::fromUtf8(tip));
    }
}

TEST_F(LinkGroupDockTest, MenuOffersEightGroupsAndTheTimeframeSync)
{
    // The group is set before the menu is installed, so Blue has to be checked from the start,
    // without aboutToShow.
    setDockLinkGroup(manager, dock, 4);
    installLinkGroupMenu(manager, dock);
    QMenu* menu = linkMenu();
    ASSERT_NE(menu, nullptr);

    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
    // The position of an entry is its group number: None is 0, Red 3, Blue 4 and Cyan 7.
    EXPECT_EQ(texts, (QStringList{"None", "Amber", "Green", "Red", "Blue", "Magenta", "Lime", "Cyan", "|",
                                  "Sync timeframe within group"}));
    EXPECT_TRUE(menuEntry(QStringLiteral("Blue"))->isChecked());
    EXPECT_FALSE(menuEntry(QStringLiteral("Red"))->isChecked());

    // trigger() acts like a click without opening the menu.
    menuEntry(QStringLiteral("Red"))->trigger();
    EXPECT_EQ(manager->groupOf(QStringLiteral("symbol-quote-panel")), 3);
    QAction* sync = menuEntry(QStringLiteral("Sync timeframe within group"));
    ASSERT_TRUE(sync->isCheckable());
    // Timeframe sync starts off, so one trigger toggles it on.
    sync->trigger();
    EXPECT_TRUE(manager->syncTf(QStringLiteral("symbol-quote-panel")));

    // Emitted by hand in place of opening the menu, the moment at which the check marks must agree
    // with the recorded group.
    emit menu->aboutToShow();
    EXPECT_TRUE(menuEntry(QStringLiteral("Red"))->isChecked());
    EXPECT_FALSE(menuEntry(QStringLiteral("Blue"))->isChecked()) << "one group checked at a time";
}

TEST_F(LinkGroupDockTest, DockFollowsItsOwnGroupsSymbolOnly)
{
    manager->publish(3, QStringLiteral("CL"));
    setDockLinkGroup(manager, dock, 2);
    manager->publish(2, QStringLiteral("ES"));
    QStringList received;
    followLinkGroupSymbol(manager, dock, [&](const QString& symbol) { received << symbol; });
    // The expectation is read back from the manager, not written out, so it holds whatever form
    // the manager stores a symbol in.
    QStringList expected{manager->groupSymbol(2)};
    EXPECT_EQ(received, expected) << "the group's symbol arrives at once";

    manager->publish(2, QStringLiteral("NQ"));
    expected << manager->groupSymbol(2);
    // Must not arrive, as the dock is in group 2. The move to group 3 then delivers the symbol
    // published there at the start, and RTY comes too late because the dock has left for group 0.
    manager->publish(5, QStringLiteral("GC"));
    setDockLinkGroup(manager, dock, 3);
    expected << manager->groupSymbol(3);
    setDockLinkGroup(manager, dock, 0);
    manager->publish(3, QStringLiteral("RTY"));

    EXPECT_EQ(received, expected) << "its group's change and the move to another group, nothing else";
    // Rules out a match of two lists that merely both hold empty symbols.
    EXPECT_FALSE(expected.contains(QString()));
}

TEST_F(LinkGroupDockTest, IntervalReachesOnlyDocksThatSyncTimeframes)
{
    setDockLinkGroup(manager, dock, 4);
    QStringList received;
    followLinkGroupInterval(manager, dock, [&](const QString& interval) { received << interval; });

    // Published while sync is off, so it is dropped, and switching sync on does not deliver it
    // later. Of the three intervals just 15m meets both conditions: sync on and the dock's own
    // group.
    manager->publishInterval(4, QStringLiteral("5m"));
    manager->setSyncTf(QStringLiteral("symbol-quote-panel"), true);
    manager->publishInterval(4, QStringLiteral("15m"));
    manager->publishInterval(6, QStringLiteral("1h"));

    EXPECT_EQ(received, QStringList{QStringLiteral("15m")});
}

TEST_F(LinkGroupDockTest, CrosshairOfTheGroupReachesTheDock)
{
    setDockLinkGroup(manager, dock, 5);
    std::vector<qint64> received;
    followLinkGroupCrosshair(manager, dock, [&](qint64 ms) { received.push_back(ms); });

    manager->publishCrosshair(5, 1000);
    manager->publishCrosshair(6, 2000);

    // The first value comes from following itself: group 5 had no crosshair yet, and that is
    // reported as kNoCrosshair. The 2000 went to group 6.
    EXPECT_EQ(received, (std::vector<qint64>{LinkGroupManager::kNoCrosshair, 1000}));
}

TEST_F(LinkGroupDockTest, ANewDockIsAmberAndTakesTheActiveSymbolTheBusAlreadyHeld)
{
    // The bus got its symbol before this manager existed, so only the bus knows it.
    auto* busFirst = new SymbolBus(window.get());
    // Set in lower case and expected back as NQ.
    busFirst->setSymbol(QStringLiteral("nq"));
    auto* late = new LinkGroupManager(busFirst, window.get());
    QStringList received;
    // No group was set for the dock in this manager, so a delivery here shows that it starts in
    // group 1.
    followLinkGroupSymbol(late, dock, [&](const QString& symbol) { received << symbol; });
    installLinkGroupMenu(late, dock);

    EXPECT_EQ(received, QStringList{QStringLiteral("NQ")});
    EXPECT_EQ(linkIconImage(), swatchImage(1)) << "the Amber swatch";
    emit linkMenu()->aboutToShow();
    EXPECT_TRUE(menuEntry(QStringLiteral("Amber"))->isChecked());

    // Group 4 has no symbol, so this move delivers nothing; the return to group 1 adds the second
    // NQ.
    setDockLinkGroup(late, dock, 4);
    setDockLinkGroup(late, dock, 1);
    EXPECT_EQ(received, (QStringList{QStringLiteral("NQ"), QStringLiteral("NQ")}))
        << "back in group 1 it shows the bus symbol again";
}

TEST_F(LinkGroupDockTest, ChoosingNoneShowsTheGreyRingAndNoSymbolReachesThePanelAnyMore)
{
    installLinkGroupMenu(manager, dock);
    QStringList received;
    followLinkGroupSymbol(manager, dock, [&](const QString& symbol) { received << symbol; });

    menuEntry(QStringLiteral("None"))->trigger();
    EXPECT_EQ(manager->groupOf(QStringLiteral("symbol-quote-panel")), 0);
    EXPECT_EQ(linkIconImage(), swatchImage(0));
    bus->setSymbol(QStringLiteral("ES"));
    // Starts at 0 on purpose: a publish to the dock's own number 0 must not reach it either.
    for (int group = 0; group <= LinkGroupManager::kMaxGroup; ++group)
        manager->publish(group, QStringLiteral("CL"));

    EXPECT_TRUE(received.isEmpty());
}

TEST_F(LinkGroupDockTest, SwatchIsADiscOfTheGroupColourOrAGreyRingForNone)
{
    struct Case {
        int group;
        QColor centre;
    };
    const std::vector<Case> cases = {
        {1, QColor(0xff, 0x6b, 0x35)}, {2, QColor(0x22, 0xc5, 0x5e)}, {3, QColor(0xef, 0x44, 0x44)},
        {4, QColor(0x3b, 0x82, 0xf6)}, {5, QColor(0xe0, 0x47, 0x9e)}, {6, QColor(0x84, 0xcc, 0x16)},
        {7, QColor(0x06, 0xb6, 0xd4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        const QImage image = swatchImage(c.group);
        ASSERT_EQ(image.size(), QSize(12, 12));
        // Pixel (6, 6) is in the middle of the 12 by 12 swatch, where the fill is solid and the
        // colour can be compared exactly.
        EXPECT_EQ(image.pixelColor(6, 6), c.centre);
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "outside the disc";
    }
    const QImage none = swatchImage(0);
    EXPECT_EQ(none.pixelColor(6, 6).alpha(), 0) << "a ring, not a disc";
    // A pixel on the left side of the ring. It may be blended with the transparent surroundings,
    // so its opacity has just a lower bound and its colour a tolerance of 3.
    const QColor ring = none.pixelColor(2, 6);
    EXPECT_GT(ring.alpha(), 100);
    EXPECT_NEAR(ring.red(), 106, 3);
    EXPECT_NEAR(ring.blue(), 112, 3);
}

TEST_F(LinkGroupDockTest, MovingIntoAGroupShowsItsSymbolAtOnceAndAnEmptyOneReachesNobody)
{
    manager->publish(3, QStringLiteral("NQ"));
    // Group 2 is given an empty symbol, while group 6 is never published to. Moving into either
    // must look the same to the follower: no call.
    manager->publish(2, QString());
    QStringList received;
    followLinkGroupSymbol(manager, dock, [&](const QString& symbol) { received << symbol; });

    setDockLinkGroup(manager, dock, 3);
    EXPECT_EQ(received, QStringList{QStringLiteral("NQ")});
    setDockLinkGroup(manager, dock, 6);
    setDockLinkGroup(manager, dock, 2);
    // An empty publish into the group the dock is in now is not delivered either.
    manager->publish(2, QString());
    EXPECT_EQ(received, QStringList{QStringLiteral("NQ")}) << "groups without a symbol deliver nothing";
}

TEST_F(LinkGroupDockTest, AGroupOutsideTheEightIsNeitherRecordedNorAnnounced)
{
    QSignalSpy moves(manager, &LinkGroupManager::dockGroupChanged);
    for (const int group : {8, 9, -1})
        setDockLinkGroup(manager, dock, group);
    EXPECT_EQ(moves.count(), 0);
    // Still the starting group, since none of the three calls was accepted.
    EXPECT_EQ(manager->groupOf(QStringLiteral("symbol-quote-panel")), 1);
}

TEST_F(LinkGroupDockTest, ASyncedDockTakesTheIntervalOfTheGroupItMovesTo)
{
    const QString name = QStringLiteral("symbol-quote-panel");
    // Published before anyone follows, so it can reach the dock only as the stored interval of
    // group 6.
    manager->publishInterval(6, QStringLiteral("1h"));
    QStringList received;
    followLinkGroupInterval(manager, dock, [&](const QString& interval) { received << interval; });
    EXPECT_TRUE(received.isEmpty()) << "no call on joining";

    setDockLinkGroup(manager, dock, 6);
    EXPECT_TRUE(received.isEmpty()) << "not synced";
    manager->setSyncTf(name, true);
    // The dock was already in group 6 when sync went on, so it has to leave and come back; the
    // return delivers 1h.
    setDockLinkGroup(manager, dock, 2);
    setDockLinkGroup(manager, dock, 6);
    EXPECT_EQ(received, QStringList{QStringLiteral("1h")}) << "group 2 never had an interval";
}

TEST_F(LinkGroupDockTest, AClearedCrosshairReachesFollowersAsTheSentinel)
{
    setDockLinkGroup(manager, dock, 2);
    // Kept by group 3 and delivered at the end, when the dock moves there.
    manager->publishCrosshair(3, 7000);
    std::vector<qint64> received;
    followLinkGroupCrosshair(manager, dock, [&](qint64 ms) { received.push_back(ms); });

    manager->publishCrosshair(2, 1000);
    manager->clearCrosshair(2);
    setDockLinkGroup(manager, dock, 3);

    // In order: the empty crosshair of group 2 on following, the published 1000, the clear, and
    // the 7000 waiting in group 3.
    EXPECT_EQ(received, (std::vector<qint64>{LinkGroupManager::kNoCrosshair, 1000, LinkGroupManager::kNoCrosshair,
                                             7000}));
}

TEST_F(LinkGroupDockTest, MenuGivenToTheShowingDockAppearsInItsAreasTitleBar)
{
    // The dock is on screen before the menu is installed, so the title bar already exists and has
    // to pick up the new action.
    window->show();
    QCoreApplication::processEvents();
    installLinkGroupMenu(manager, dock);

    int linkButtons = 0;
    for (const QToolButton* button : dock->dockAreaWidget()->titleBar()->findChildren<QToolButton*>()) {
        // Identifies the button by the menu behind its default action. The null check skips title
        // bar buttons that have no default action.
        if (button->defaultAction() && button->defaultAction()->menu() == linkMenu())
            ++linkButtons;
    }
    EXPECT_EQ(linkButtons, 1);
}

} // namespace
} // namespace veltrane
