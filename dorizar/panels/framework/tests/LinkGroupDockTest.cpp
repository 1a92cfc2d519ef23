#include "panels/framework/LinkGroupDock.h"

#include "marketdata/LinkGroupManager.h"
#include "marketdata/SymbolBus.h"

#include "FrameworkTestSupport.h"

#include <DockManager.h>
#include <DockWidget.h>
#include <DockWidgetTab.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace veltrane {
namespace {

using testing_support::frameworkTestApp;

// A placed dock (so it has its tab) on a manager of its own, with a bus-backed group manager.
class LinkGroupDockTest : public ::testing::Test {
protected:
    LinkGroupDockTest() { frameworkTestApp(); }

    void SetUp() override
    {
        window = std::make_unique<QMainWindow>();
        dockManager = new ads::CDockManager(window.get());
        bus = new SymbolBus(window.get());
        manager = new LinkGroupManager(bus, window.get());
        dock = new ads::CDockWidget(QStringLiteral("Quote"));
        dock->setObjectName(QStringLiteral("symbol-quote-panel"));
        dockManager->addDockWidget(ads::CenterDockWidgetArea, dock);
    }

    QMenu* linkMenu() const
    {
        for (QAction* action : dock->titleBarActions()) {
            if (action->menu())
                return action->menu();
        }
        return nullptr;
    }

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
        EXPECT_EQ(dock->tabWidget()->property("linkGroup").toInt(), c.group);
    }
    setDockLinkGroup(nullptr, dock, 3);
    setDockLinkGroup(manager, nullptr, 3);
    EXPECT_EQ(manager->groupOf(QStringLiteral("symbol-quote-panel")), 7) << "null manager or dock: nothing";
}

TEST_F(LinkGroupDockTest, MenuOffersEightGroupsAndTheTimeframeSync)
{
    setDockLinkGroup(manager, dock, 4);
    installLinkGroupMenu(manager, dock);
    QMenu* menu = linkMenu();
    ASSERT_NE(menu, nullptr);

    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
    EXPECT_EQ(texts, (QStringList{"None", "Amber", "Green", "Red", "Blue", "Magenta", "Lime", "Cyan", "|",
                                  "Sync timeframe within group"}));
    EXPECT_TRUE(menuEntry(QStringLiteral("Blue"))->isChecked());
    EXPECT_FALSE(menuEntry(QStringLiteral("Red"))->isChecked());

    menuEntry(QStringLiteral("Red"))->trigger();
    EXPECT_EQ(manager->groupOf(QStringLiteral("symbol-quote-panel")), 3);
    QAction* sync = menuEntry(QStringLiteral("Sync timeframe within group"));
    ASSERT_TRUE(sync->isCheckable());
    sync->trigger();
    EXPECT_TRUE(manager->syncTf(QStringLiteral("symbol-quote-panel")));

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
    QStringList expected{manager->groupSymbol(2)};
    EXPECT_EQ(received, expected) << "the group's symbol arrives at once";

    manager->publish(2, QStringLiteral("NQ"));
    expected << manager->groupSymbol(2);
    manager->publish(5, QStringLiteral("GC"));
    setDockLinkGroup(manager, dock, 3);
    expected << manager->groupSymbol(3);
    setDockLinkGroup(manager, dock, 0);
    manager->publish(3, QStringLiteral("RTY"));

    EXPECT_EQ(received, expected) << "its group's change and the move to another group, nothing else";
    EXPECT_FALSE(expected.contains(QString()));
}

TEST_F(LinkGroupDockTest, IntervalReachesOnlyDocksThatSyncTimeframes)
{
    setDockLinkGroup(manager, dock, 4);
    QStringList received;
    followLinkGroupInterval(manager, dock, [&](const QString& interval) { received << interval; });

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

    EXPECT_EQ(received, (std::vector<qint64>{LinkGroupManager::kNoCrosshair, 1000}));
}

TEST_F(LinkGroupDockTest, LazyDockBuildsItsPanelOnceWhenFirstShown)
{
    int built = 0;
    ads::CDockWidget* lazy = makeLazyDock(dockManager, QStringLiteral("sector-heatmap-panel"),
                                          QStringLiteral("Sector Heatmap"), [&](ads::CDockWidget* owner) {
                                              ++built;
                                              return new QWidget(owner);
                                          });
    ASSERT_NE(lazy, nullptr);
    EXPECT_EQ(lazy->objectName(), QStringLiteral("sector-heatmap-panel"));
    EXPECT_FALSE(lazy->features().testFlag(ads::CDockWidget::DockWidgetDeleteOnClose));
    QWidget* placeholder = lazy->widget();
    EXPECT_EQ(built, 0);

    window->show();
    dockManager->addDockWidget(ads::RightDockWidgetArea, lazy);
    lazy->toggleView(true);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(built, 1);
    EXPECT_NE(lazy->widget(), placeholder);

    lazy->toggleView(false);
    lazy->toggleView(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(built, 1) << "the factory runs once";
    EXPECT_EQ(makeLazyDock(nullptr, QStringLiteral("x"), QStringLiteral("X"), {}), nullptr);
}

} // namespace
} // namespace veltrane
