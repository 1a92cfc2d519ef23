#include "charts/ChartCanvasV3.h"
#include "shell/CommandRegistry.h"

#include "RegisteredCommandsFixture.h"

#include <DockManager.h>
#include <DockWidget.h>

namespace veltrane {
namespace {

using PanelToggleCommandsTest = testing_support::RegisteredCommandsFixture;

const QString kPanelPrefix = QStringLiteral("view.panel.");

TEST_F(PanelToggleCommandsTest, OrdinaryRunRegistersOneHundredFortyWithoutTheDeveloperPanels)
{
    registerFresh();

    const QStringList toggles = idsWithPrefix(kPanelPrefix);
    EXPECT_EQ(toggles.size(), 140);
    for (const char* absent : {"view.panel.kitchenSink", "view.panel.backtest", "view.panel.backtestResults",
                               "view.panel.twapSlicer"}) {
        SCOPED_TRACE(absent);
        EXPECT_FALSE(registry()->contains(QLatin1String(absent)));
    }
    EXPECT_FALSE(registry()->execute(QStringLiteral("view.panel.kitchenSink")));

    QHash<QString, int> perCategory;
    int withShortcut = 0;
    for (const Command& command : registry()->commands()) {
        if (!command.id.startsWith(kPanelPrefix))
            continue;
        ++perCategory[command.category];
        withShortcut += command.shortcut.isEmpty() ? 0 : 1;
    }
    EXPECT_EQ(perCategory.value(QStringLiteral("View")), 121);
    EXPECT_EQ(perCategory.value(QStringLiteral("Macro")), 17);
    EXPECT_EQ(perCategory.value(QStringLiteral("Chart")), 2);
    // 47 defaults less Ctrl+Shift+K, Ctrl+Alt+B and Ctrl+Alt+Shift+T.
    EXPECT_EQ(withShortcut, 44);
}

TEST_F(PanelToggleCommandsTest, DeveloperPanelsJoinWhenTheVariableIsSetAtRegistration)
{
    registerFresh(true);

    for (const char* present : {"view.panel.backtest", "view.panel.backtestResults", "view.panel.twapSlicer"}) {
        SCOPED_TRACE(present);
        EXPECT_TRUE(registry()->contains(QLatin1String(present)));
    }
    EXPECT_EQ(commandById(QStringLiteral("view.panel.backtestResults")).shortcut, QStringLiteral("Ctrl+Alt+Shift+T"));
}

TEST_F(PanelToggleCommandsTest, MembersCarryTheirTitlesCategoriesAndKeys)
{
    registerFresh();
    expectCommands({
        {"view.panel.watchlist", "View: Toggle Watchlist", "View", "Ctrl+Shift+W"},
        {"view.panel.news", "View: Toggle News", "View", "Ctrl+Shift+N"},
        {"view.panel.spreadChart", "View: Toggle Spread Chart (Pair trading)", "View", "Ctrl+Alt+/"},
        {"view.panel.betaDelta", "View: Toggle β-Weighted Δ Exposure", "View", ""},
        {"view.panel.netLiquidity", "Macro: Toggle Net Liquidity (Fed B/S − TGA − RRP)", "Macro", ""},
        {"view.panel.macd", "Chart: Add MACD Study", "Chart", ""},
        {"view.panel.stochastic", "Chart: Add Stochastic Study", "Chart", ""},
    });
}

TEST_F(PanelToggleCommandsTest, EverySlotAndBuilderTheMembersNameExists)
{
    EXPECT_EQ(shell->missingPanelToggleTargets(), QStringList());
}

TEST_F(PanelToggleCommandsTest, RunningAMemberTwiceKeepsOneDockInFront)
{
    registerFresh();
    struct Case {
        const char* first;
        const char* second;
        const char* dockKey;
    };
    const Case cases[] = {
        {"view.panel.watchlist", "view.panel.watchlist", "watchlist"},
        {"view.panel.news", "view.panel.newsFeed", "newsFeed"},
        {"view.panel.footprintV2", "view.panel.footprintV2", "footprintV2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        ASSERT_TRUE(registry()->execute(QLatin1String(c.first)));
        const QPointer<ads::CDockWidget> dock = shell->singletonDocks.value(QLatin1String(c.dockKey));
        ASSERT_TRUE(dock);
        const qsizetype docks = shell->dockManager->dockWidgetsMap().size();
        dock->closeDockWidget();

        ASSERT_TRUE(registry()->execute(QLatin1String(c.second)));
        EXPECT_EQ(shell->singletonDocks.value(QLatin1String(c.dockKey)), dock);
        EXPECT_EQ(shell->dockManager->dockWidgetsMap().size(), docks);
        EXPECT_FALSE(dock->isClosed());
    }
}

TEST_F(PanelToggleCommandsTest, ChartCommandsBringTheSameMainChartAndAddTheirStudy)
{
    registerFresh();

    ASSERT_TRUE(registry()->execute(QStringLiteral("view.panel.chartCanvas")));
    const QPointer<ads::CDockWidget> chartDock = shell->singletonDocks.value(QStringLiteral("chartCanvas"));
    ASSERT_TRUE(chartDock);
    chartDock->closeDockWidget();
    ASSERT_TRUE(registry()->execute(QStringLiteral("view.panel.chartCanvas")));
    EXPECT_EQ(shell->singletonDocks.value(QStringLiteral("chartCanvas")), chartDock);
    EXPECT_FALSE(chartDock->isClosed());

    ASSERT_TRUE(registry()->execute(QStringLiteral("view.panel.macd")));
    ASSERT_TRUE(registry()->execute(QStringLiteral("view.panel.stochastic")));
    ASSERT_TRUE(shell->chartCanvas);
    EXPECT_TRUE(shell->chartCanvas->hasStudy(QStringLiteral("macd")));
    EXPECT_TRUE(shell->chartCanvas->hasStudy(QStringLiteral("stoch")));
    EXPECT_EQ(shell->singletonDocks.value(QStringLiteral("chartCanvas")), chartDock);
}

} // namespace
} // namespace veltrane
