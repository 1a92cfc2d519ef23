/*
 * Opens risk and planning panels through the shell's add-panel slots and checks that each one
 * follows its live source. Fills go into the model of the shell's positions window, and the
 * concentration, risk and Greeks panels must show the result without being told directly. Session
 * stats follows the symbol bus instead. The expected figures are worked out by hand from quantity,
 * price and multiplier.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellInvoke.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellTradeDockState.h"

#include "marketdata/SymbolBus.h"
#include "panels/duzatools/RiskDashboardWindow.h"
#include "panels/duzatools/SessionStatsWindow.h"
#include "panels/planning/ConcentrationRiskWindow.h"
#include "panels/planning/GreeksSlideWindow.h"
#include "shell/PanelKinds.h"
#include "zorevav/PositionsModel.h"
#include "zorevav/PositionsWindow.h"

#include "ShellTestSupport.h"

#include <DockWidget.h>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using RiskPanelsWiringTest = testing_support::SkippedStartupShellFixture;

// Opens the kind from its menu slot and returns its window.
template <class Window>
Window* openKind(MainShellWindow& shell, const char* stem)
{
    // Null stands for an unknown stem, a slot that could not be called, a missing dock or a widget
    // of another class, so callers assert on the result before using it.
    const PanelKind* kind = findPanelKind(QLatin1String(stem));
    if (!kind || !callAddPanelSlot(shell.addPanelSlotHosts(), panelKindSlot(*kind)))
        return nullptr;
    ads::CDockWidget* dock = shell.panelState->singletonDocks.value(panelKindDockKey(*kind));
    return dock ? qobject_cast<Window*>(dock->widget()) : nullptr;
}

// Opened from its menu slot, the concentration list follows the shell's positions table.
TEST_F(RiskPanelsWiringTest, ConcentrationIsFedFromThePositionsTableOnEveryChange)
{
    auto* window = openKind<ConcentrationRiskWindow>(*shell, "ConcentrationRisk");
    ASSERT_NE(window, nullptr);
    // The test itself opens just the concentration panel, so this also checks that doing so brings
    // up the positions window whose model is used below.
    ASSERT_NE(shell->tradeDockState->positionsWindow, nullptr) << "the positions panel opens first";
    EXPECT_TRUE(window->positions().empty());

    PositionsModel* model = shell->tradeDockState->positionsWindow->model();
    model->applyFill(QStringLiteral("MSFT"), QStringLiteral("BUY"), 10, 400.0, 1.0);
    // The short counts at its absolute size, 1 * 5000 * 50 = 250000, against 10 * 400 * 1 = 4000
    // for MSFT, so ES is expected first although it was filled second.
    model->applyFill(QStringLiteral("ES"), QStringLiteral("SELL"), 1, 5000.0, 50.0);
    ASSERT_EQ(window->positions().size(), 2u);
    EXPECT_EQ(window->positions()[0].symbol, QStringLiteral("ES"));
    EXPECT_DOUBLE_EQ(window->positions()[0].notional, 250000.0);
    EXPECT_EQ(window->positions()[1].sector, QStringLiteral("Tech"));
}

TEST_F(RiskPanelsWiringTest, RiskAndGreeksSlideFollowTheSameTable)
{
    auto* risk = openKind<RiskDashboardWindow>(*shell, "RiskDashboard");
    auto* slide = openKind<GreeksSlideWindow>(*shell, "GreeksSlide");
    ASSERT_NE(risk, nullptr);
    ASSERT_NE(slide, nullptr);
    // The two panels treat the multiplier differently: net exposure is 2 * 20000 = 40000 without
    // it, while the last point of the curve includes it, 2 * 20 * 0.1 * 20000 = 80000.
    shell->tradeDockState->positionsWindow->model()->applyFill(QStringLiteral("NQ"), QStringLiteral("BUY"), 2, 20000.0, 20.0);
    EXPECT_EQ(risk->positionCount, 1);
    EXPECT_DOUBLE_EQ(risk->netExposure, 40000.0);
    ASSERT_EQ(slide->rows.size(), 1u);
    EXPECT_NEAR(slide->pnlCurve.back(), 2 * 20 * 0.1 * 20000.0, 1e-6);
}

TEST_F(RiskPanelsWiringTest, SessionStatsFollowsTheSymbolBus)
{
    auto* stats = openKind<SessionStatsWindow>(*shell, "SessionStats");
    ASSERT_NE(stats, nullptr);
    ASSERT_NE(stats->symbolBus(), nullptr);
    EXPECT_EQ(stats->symbolBus()->symbol(), shell->symbolBus->symbol())
        << "its dock's group bus, in group 1 on the active symbol";
    // There is no wait before the check, so the new symbol has to reach the panel by the time
    // setSymbol returns.
    shell->symbolBus->setSymbol(QStringLiteral("CL"));
    EXPECT_EQ(stats->symbol(), QStringLiteral("CL"));
}

} // namespace
} // namespace veltrane
