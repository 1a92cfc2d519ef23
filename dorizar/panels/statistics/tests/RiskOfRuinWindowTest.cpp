#include "panels/statistics/RiskOfRuinWindow.h"

#include "StatisticsTestSupport.h"
#include "TranslationMissRun.h"
#include "ui/UiPalette.h"

#include <QDoubleSpinBox>
#include <QImage>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane {
namespace {

using testing_support::statisticsTestApp;

RuinInputs edge(double p, double w, double l, double f, double target = 50, int horizon = 1000)
{
    return RuinInputs{p, w, l, f, target, horizon};
}

TEST(RiskOfRuinTest, ClosedFormFollowsTheEdge)
{
    struct Case {
        const char* name;
        RuinInputs inputs;
        double edge;
        double vince;
    };
    const Case cases[] = {
        {"defaults", RuinInputs{}, 0.375, std::pow(0.625 / 1.375, 200.0)},
        {"no edge is certain ruin", edge(0.5, 1, 1, 0.005), 0.0, 1.0},
        {"negative edge", edge(0.4, 1, 1, 0.01), -0.2, 1.0},
        {"an edge of 1R or more never ruins", edge(0.6, 3, 1, 0.01), 1.4, 0.0},
        {"a tiny risk fraction is bounded", edge(0.55, 1.5, 1, 0.0), 0.375, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RuinClosedForm closed = ruinClosedForm(c.inputs);
        EXPECT_NEAR(closed.edge, c.edge, 1e-12);
        EXPECT_NEAR(closed.vince, c.vince, 1e-15);
        EXPECT_TRUE(std::isfinite(closed.sigma));
    }
    // sigma² = (1 − p)(−L − e)² + p(W − e)²
    EXPECT_NEAR(ruinClosedForm(RuinInputs{}).sigma, std::sqrt(0.45 * 1.375 * 1.375 + 0.55 * 1.125 * 1.125), 1e-12);
}

TEST(RiskOfRuinTest, PercentTextScalesAndFixesTheDecimals)
{
    EXPECT_EQ(ruinPercentText(0.0123, 3), QStringLiteral("1.230%"));
    EXPECT_EQ(ruinPercentText(1.0, 3), QStringLiteral("100.000%"));
    EXPECT_EQ(ruinPercentText(0.55, 1), QStringLiteral("55.0%"));
}

// Counting the deciding trade: a path ruined on its first trade took one trade, not zero.
TEST(RiskOfRuinTest, ALossOfTheWholeStakeRuinsOnTheFirstTradeAndCountsIt)
{
    const RuinSimulation result = simulateRuin(edge(0.01, 1, 10, 0.10), MonteCarloRandom(7u));
    EXPECT_GT(result.ruinProbability, 0.95);
    // Ruin on trade k (0-based) counts k + 1; every path ruins on its first loss.
    EXPECT_EQ(result.meanTradesToRuin, 1);
}

TEST(RiskOfRuinTest, ReachingTheTargetExactlyCountsAndTakesItsTrades)
{
    // Wins only (p = 99 %, W = 1): the target of 5R is met exactly on the fifth trade.
    const RuinSimulation result = simulateRuin(edge(0.99, 1, 1, 0.005, 5, 50), MonteCarloRandom(11u));
    EXPECT_GT(result.targetProbability, 0.9);
    EXPECT_EQ(result.ruinProbability, 0.0);
    EXPECT_EQ(result.meanTradesToRuin, -1);
    EXPECT_EQ(result.meanTradesToTarget, 5);
}

TEST(RiskOfRuinTest, SamplePathHoldsAtMostFiveHundredValuesAndLeavesTheRunAlone)
{
    const RuinInputs inputs = edge(0.55, 1.5, 1, 0.005, 1000, 50);
    EXPECT_EQ(simulateRuin(inputs, MonteCarloRandom(3u)).samplePath.size(), 50u);
    RuinInputs longer = inputs;
    longer.horizon = 800;
    const RuinSimulation result = simulateRuin(longer, MonteCarloRandom(3u));
    ASSERT_EQ(result.samplePath.size(), 500u);
    // Each step is +W or −L.
    for (size_t j = 1; j < result.samplePath.size(); ++j) {
        const double step = result.samplePath[j] - result.samplePath[j - 1];
        EXPECT_TRUE(std::abs(step - 1.5) < 1e-9 || std::abs(step + 1.0) < 1e-9);
    }
    // The same seed gives the same run: the sample draws from a copy.
    EXPECT_EQ(simulateRuin(longer, MonteCarloRandom(3u)).ruinProbability, result.ruinProbability);
}

TEST(RiskOfRuinTest, AStoppedRunIsMarkedAndHasNoFigures)
{
    int asked = 0;
    const RuinSimulation result = simulateRuin(RuinInputs{}, MonteCarloRandom(1u), [&] { return ++asked < 3; });
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(asked, 3);
}

struct RuinPanel {
    RuinPanel() { panel.resize(720, 560); }
    bool settle() { return QTest::qWaitFor([&] { return !panel.simulating(); }, 10000); }
    template <typename Box>
    Box* input(int index) const
    {
        return panel.findChildren<Box*>().at(index);
    }
    QImage render()
    {
        QImage image(panel.size(), QImage::Format_ARGB32);
        panel.render(&image);
        return image;
    }
    QApplication* app = statisticsTestApp();
    RiskOfRuinWindow panel;
};

TEST(RiskOfRuinWindowTest, SimulatesOffTheGuiThreadAndPaintsTheResult)
{
    RuinPanel ruin;
    // The closed form is there at once; the sample waits for the worker.
    EXPECT_EQ(ruin.panel.verdictText(), QStringLiteral("SURVIVABLE"));
    EXPECT_TRUE(ruin.panel.simulating());
    ASSERT_TRUE(ruin.settle());
    EXPECT_EQ(ruin.panel.simulation().samplePath.size(), 500u);
    EXPECT_GT(ruin.panel.simulation().targetProbability, 0.5);

    const QImage image = ruin.render();
    // The plot box of the sample path sits below the tables, filled with the inset colour.
    EXPECT_EQ(image.pixelColor(40, 330).name(), uiPalette().insetBackground.name());
    int bluePixels = 0;
    for (int x = 12; x < 700; ++x)
        for (int y = 300; y < 470; ++y)
            bluePixels += image.pixelColor(x, y).blue() > 180 && image.pixelColor(x, y).red() < 120;
    EXPECT_GT(bluePixels, 50) << "the target rail or a winning path is drawn";
}

// The target's row is filled with the multiple and the horizon in the language shown and drawn
// as it is, never looked up again with them in.
TEST(RiskOfRuinWindowTest, TheFilledTargetRowIsNoTranslationMiss)
{
    for (const char* code : {"de", "ja", "ar"}) {
        SCOPED_TRACE(code);
        const testing_support::TranslationMissRun run(code);
        RuinPanel ruin;
        ASSERT_TRUE(ruin.settle());
        ruin.render();
        const QStringList filled = testing_support::filledMisses(run.misses());
        EXPECT_TRUE(filled.isEmpty()) << filled.join(u'|').toStdString();
    }
}

TEST(RiskOfRuinWindowTest, AnInputChangeRecomputesAndDropsTheRunItReplaced)
{
    RuinPanel ruin;
    ruin.input<QDoubleSpinBox>(0)->setValue(50);   // WIN%
    ruin.input<QDoubleSpinBox>(1)->setValue(1.0);  // WIN-R
    EXPECT_EQ(ruin.panel.verdictText(), QStringLiteral("NEGATIVE EDGE · RUIN CERTAIN"));
    EXPECT_EQ(ruin.panel.closedForm().vince, 1.0);
    ASSERT_TRUE(ruin.settle());
    EXPECT_EQ(ruin.panel.inputs().avgWin, 1.0);
    EXPECT_EQ(ruin.panel.simulation().samplePath.size(), 500u);
    EXPECT_LT(ruin.panel.simulation().targetProbability, 0.5);
}

TEST(RiskOfRuinWindowTest, ResimDrawsAFreshSampleWithTheSameClosedForm)
{
    RuinPanel ruin;
    ASSERT_TRUE(ruin.settle());
    const std::vector<double> first = ruin.panel.simulation().samplePath;
    const double vince = ruin.panel.closedForm().vince;
    ruin.panel.findChild<QPushButton*>()->click();
    ASSERT_TRUE(ruin.settle());
    EXPECT_NE(ruin.panel.simulation().samplePath, first);
    EXPECT_EQ(ruin.panel.closedForm().vince, vince);
}

} // namespace
} // namespace veltrane
