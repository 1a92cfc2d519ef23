// A catalog series as a user opens it: Add Panel ▸ Macro ▸ Growth & Inflation builds the
// indicator panel in its dock, and the panel fetches its series from the backend stand-in.
#include "shell/MainShellWindow.h"
#include "shell/ShellMenuState.h"

#include "engine/EngineHandle.h"
#include "panels/economy/FredIndicatorWindow.h"

#include "StandinShellFixture.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QAction>
#include <QMenu>
#include <QTest>

#include <memory>
#include <optional>

namespace veltrane {
namespace {

class IndicatorPanelDockTest : public testing_support::StandinShellFixture {};

TEST_F(IndicatorPanelDockTest, AddPanelMenuOpensHeavyTruckSalesLiveFromTheBackend)
{
    ASSERT_NE(shell->menuState->addPanelMenu, nullptr);
    QAction* action = testing_support::menuActionAnywhere(shell->menuState->addPanelMenu, QStringLiteral("Heavy &Truck Sales (recession lead)"));
    ASSERT_NE(action, nullptr);
    action->trigger();

    ads::CDockWidget* dock = shell->dockManager->findDockWidget(QStringLiteral("heavyTruck-panel"));
    ASSERT_NE(dock, nullptr);
    auto* panel = qobject_cast<FredIndicatorWindow*>(dock->widget());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->engine(), &engine);
    EXPECT_EQ(panel->bigTitle(), QStringLiteral("HEAVY TRUCK SALES"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->frame().status == QLatin1String("LIVE"); }, 10000))
        << panel->frame().status.toStdString();
    EXPECT_EQ(panel->model().spark.size(), 120u);
    EXPECT_EQ(backend->recorder().requests(QStringLiteral("/api/panels/heavy-truck-sales")).size(), 1);
}

} // namespace
} // namespace veltrane
