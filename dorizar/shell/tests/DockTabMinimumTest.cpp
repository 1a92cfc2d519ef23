// A tab whose panel needs more width than the tab shown before it widens its area, and
// gives the width up when a tab without a least width shows.
#include "shell/DockTabMinimum.h"

#include "ShellTestApp.h"

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockSplitter.h>
#include <DockWidget.h>

#include <QMainWindow>
#include <QTest>

#include <memory>

namespace veltrane {
namespace {

// The least width goes on the inner panel, not on the dock around it. A leastWidth of 0 leaves the
// panel with no least width, and only the 120 px height then holds.
ads::CDockWidget* panelDock(const char* name, int leastWidth)
{
    auto* dock = new ads::CDockWidget(QString::fromLatin1(name));
    dock->setObjectName(QString::fromLatin1(name));
    auto* panel = new QWidget(dock);
    panel->setMinimumSize(leastWidth, 120);
    dock->setWidget(panel);
    // With this feature off, closing the dock hides it instead of deleting it, so the returned
    // pointer outlives a close.
    dock->setFeature(ads::CDockWidget::DockWidgetDeleteOnClose, false);
    return dock;
}

class DockTabMinimumTest : public testing_support::ShellFixture {};

TEST_F(DockTabMinimumTest, PickingAWiderPanelsTabWidensItsArea)
{
    const auto window = std::make_unique<QMainWindow>();
    auto* manager = new ads::CDockManager(window.get());
    ads::CDockWidget* positions = panelDock("positions", 400);
    ads::CDockWidget* orders = panelDock("orders", 740);
    keepPanelsLeastWidth(positions);
    keepPanelsLeastWidth(orders);
    ads::CDockAreaWidget* area = manager->addDockWidget(ads::LeftDockWidgetArea, positions);
    manager->addDockWidgetTabToArea(orders, area);
    ads::CDockWidget* notes = panelDock("notes", 0);
    manager->addDockWidgetTabToArea(notes, area);
    // A second area gives the splitter a neighbour to trade width with. The 1200 px window has
    // room for both least widths, 740 + 150 = 890.
    manager->addDockWidget(ads::RightDockWidgetArea, panelDock("other", 150));
    positions->setAsCurrentTab();
    window->resize(1200, 600);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* splitter = qobject_cast<QSplitter*>(area->parentWidget());
    ASSERT_NE(splitter, nullptr);
    splitter->setSizes({450, 750});
    // Proves the starting point: 450 was asked for and anything under 700 is short of the 740 that
    // orders needs, so the later check can pass only if the area widens.
    ASSERT_TRUE(QTest::qWaitFor([&] { return area->width() < 700; })) << "the area is " << area->width();

    orders->setAsCurrentTab();
    EXPECT_TRUE(QTest::qWaitFor([&] { return area->width() >= 740; })) << "the area is " << area->width();
    EXPECT_LE(orders->widget()->width(), orders->width()) << "the panel is wider than its dock";

    notes->setAsCurrentTab();
    // Read with no wait, so the minimum must be gone by the time setAsCurrentTab returns. The same
    // 450/750 split then has to take effect; a minimum of 740 still in force would keep the
    // splitter from going under 700.
    EXPECT_EQ(area->minimumWidth(), 0) << "a tab without a least width gives it up";
    splitter->setSizes({450, 750});
    EXPECT_TRUE(QTest::qWaitFor([&] { return area->width() < 700; })) << "the area is " << area->width();
}

} // namespace
} // namespace veltrane
