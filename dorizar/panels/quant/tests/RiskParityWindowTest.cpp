/*
 * Feeds the engine price series whose volatility is known by construction, types a basket into the
 * risk parity panel, and compares weights, dollars, shares and labels with values worked out by
 * hand. Bars must be ingested before the basket text changes, because setting the text is what
 * recomputes the legs. Series are stored by symbol hash and can be read through another handle, so
 * the fixture clears its symbols before and after each test.
 */
#include "panels/quant/RiskParityWindow.h"

#include "engine/EngineHandle.h"
#include "ui/UiPalette.h"

#include "PairPanelsTestSupport.h"
#include "QuantTestSupport.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane {
namespace {

const QStringList kParitySymbols{QStringLiteral("RPA"), QStringLiteral("RPB"), QStringLiteral("RPC"),
                                 QStringLiteral("RPD"), QStringLiteral("RPE"), QStringLiteral("RPSHORT")};

// Closes that alternate by ±step in log terms: every leg with the same step has the same σ.
void ingestSwing(const QString& symbol, double step, int bars = 60, double level = 100, int64_t firstTime = 1'700'000'000)
{
    std::vector<EngineBar> out;
    for (int i = 0; i < bars; ++i) {
        // Each day-to-day log return is plus or minus 2 * step. With step 0.01 closes go between
        // 101.005 and 99.005, a log return of 0.02.
        const double c = level * std::exp(i % 2 == 0 ? step : -step);
        out.push_back(EngineBar{firstTime + 86'400 * i, c, c, c, c, 1, 0, 0});
    }
    // A temporary handle is enough: the bars stay in the engine under the symbol's hash, where the
    // fixture's own handle finds them.
    EngineHandle().ingestBars(fnv1a64(symbol), out);
}

class RiskParityTest : public ::testing::Test {
protected:
    RiskParityTest()
    {
        testing_support::quantTestApp();
        testing_support::clearSeries(kParitySymbols);
    }
    ~RiskParityTest() override { testing_support::clearSeries(kParitySymbols); }
    EngineHandle engine;
};

TEST(RiskParityFormsTest, BarTimesAndDiversification)
{
    // The first stamp is in seconds and the second in milliseconds; both come out as the same
    // whole second in milliseconds.
    EXPECT_EQ(riskParityBarMs(1'700'000'000), 1'700'000'000'000);
    EXPECT_EQ(riskParityBarMs(1'700'000'000'123), 1'700'000'000'000);
    EXPECT_EQ(riskParityDiversification(0.2, 0.1), 2.0);
    // A basket volatility of 0 gives 0 instead of a division.
    EXPECT_EQ(riskParityDiversification(0.2, 0.0), 0.0);
}

TEST_F(RiskParityTest, EqualLegsShareEquallyAndDiversifyBySqrtFive)
{
    for (int k = 0; k < 5; ++k)
        ingestSwing(kParitySymbols[k], 0.01);
    RiskParityWindow window(&engine);
    window.basketEdit()->setText(QStringLiteral("RPA, RPB, RPC, RPD, RPE"));
    ASSERT_EQ(window.legs().size(), 5u);
    const double sigma = window.legs()[0].sigma;
    for (const RiskParityRow& row : window.legs()) {
        EXPECT_NEAR(row.weight, 0.2, 1e-12);
        EXPECT_NEAR(row.dollars, 20000, 1e-6);
    }
    // The five series are identical, yet the result is σ/√5: weighted volatilities are added as
    // squares, √(5 · (0.2σ)²), with no term for correlation. Dividing σ by that gives √5 = 2.236,
    // shown as 2.24x.
    EXPECT_NEAR(window.basketVolatility(), sigma / std::sqrt(5.0), 1e-12);
    EXPECT_EQ(window.diversificationValue()->text(), QStringLiteral("2.24x"));
    EXPECT_EQ(window.basketSigmaValue()->text(), QString::asprintf("%.2f%%", sigma / std::sqrt(5.0) * 100));
    EXPECT_TRUE(window.unavailableText().isEmpty());
    EXPECT_EQ(window.asOf(), (1'700'000'000LL + 86'400 * 59) * 1000);

    window.resize(720, 460);
    const QImage image = window.grab().toImage();
    EXPECT_GT(testing_support::countNear(image, QRect(12, 140, 696, 40), uiPalette().positive), 10)
        << "the diversification tile in the positive tone";
    EXPECT_GT(testing_support::countNear(image, QRect(12, 200, 65, 90), uiPalette().accent), 20) << "symbol column";
}

TEST_F(RiskParityTest, WeightsFollowInverseVolatilityAndSkippedPartsAreNotCounted)
{
    ingestSwing(kParitySymbols[0], 0.01);
    ingestSwing(kParitySymbols[2], 0.02);
    ingestSwing(kParitySymbols[5], 0.01, 9);
    // RPB's newest close is 0.
    ingestSwing(kParitySymbols[1], 0.01, 61);
    std::vector<EngineBar> b = engine.getRecentBars(61, fnv1a64(kParitySymbols[1]));
    b.back().close = 0;
    EngineHandle().ingestBars(fnv1a64(kParitySymbols[1]), b);

    RiskParityWindow window(&engine);
    window.totalBox()->setValue(1000);
    // The blank entry is skipped, and names are trimmed and put in capitals. RPC is typed between
    // the two RPA but comes last, so rows do not keep the typed order.
    window.basketEdit()->setText(QStringLiteral(" rpa , ,rpc,rpshort, rpa"));
    ASSERT_EQ(window.legs().size(), 3u) << "RPSHORT's 9 bars are left out; RPA twice is two rows";
    // σ(RPC) = 2 σ(RPA): RPA holds 2/5 in each of its rows, RPC 1/5.
    EXPECT_EQ(window.legs()[0].symbol, QStringLiteral("RPA"));
    EXPECT_NEAR(window.legs()[0].weight, 0.4, 1e-9);
    EXPECT_NEAR(window.legs()[1].weight, 0.4, 1e-9);
    EXPECT_EQ(window.legs()[2].symbol, QStringLiteral("RPC"));
    EXPECT_NEAR(window.legs()[2].weight, 0.2, 1e-9);
    // Shares come from the newest close. Bar 59 is odd, so that is 100 * e^-0.01 = 99.005, and 400
    // dollars buy 4.04.
    EXPECT_NEAR(window.legs()[0].shares, 400 / (100 * std::exp(-0.01)), 1e-9);
    EXPECT_TRUE(window.unavailableText().isEmpty());

    window.basketEdit()->setText(QStringLiteral("RPB"));
    ASSERT_EQ(window.legs().size(), 1u);
    EXPECT_EQ(window.legs()[0].shares, 0.0) << "a zero close keeps its weight but buys nothing";
    EXPECT_NEAR(window.legs()[0].dollars, 1000, 1e-9);
}

TEST_F(RiskParityTest, VolatilityIsThatOfTheNewestSixtyDailyBars)
{
    // 800 days: wild swings until the last 60 calm ones.
    std::vector<EngineBar> history;
    for (int i = 0; i < 800; ++i) {
        // The step changes at bar 740, so the newest 60 bars hold only calm returns, as RPB's do.
        // One more bar would bring in the move from day 739 to 740, 0.06 instead of 0.02, and the
        // two σ would part.
        const double step = i < 740 ? 0.05 : 0.01;
        const double c = 100 * std::exp(i % 2 == 0 ? step : -step);
        history.push_back(EngineBar{1'600'000'000 + 86'400 * i, c, c, c, c, 1, 0, 0});
    }
    EngineHandle().ingestBars(fnv1a64(kParitySymbols[0]), history);
    ingestSwing(kParitySymbols[1], 0.01);
    RiskParityWindow window(&engine);
    window.basketEdit()->setText(QStringLiteral("RPA, RPB"));
    ASSERT_EQ(window.legs().size(), 2u);
    EXPECT_NEAR(window.legs()[0].sigma, window.legs()[1].sigma, 1e-9) << "a decimated read mixes in older days";
}

TEST_F(RiskParityTest, AClearedBasketKeepsTheLabelsAndShowsTheEmptyState)
{
    ingestSwing(kParitySymbols[0], 0.01);
    ingestSwing(kParitySymbols[1], 0.02);
    RiskParityWindow window(&engine);
    window.basketEdit()->setText(QStringLiteral("RPA,RPB"));
    // Emptying the basket removes the rows but leaves the label's last text standing, so that text
    // is noted first.
    const QString labelText = window.diversificationValue()->text();
    window.basketEdit()->setText(QString());
    EXPECT_TRUE(window.legs().empty());
    EXPECT_EQ(window.diversificationValue()->text(), labelText);
    window.resize(720, 460);
    const QImage image = window.grab().toImage();
    EXPECT_GT(testing_support::countNear(image, QRect(12, 200, 696, 200), uiPalette().textMuted), 20)
        << "Enter symbols above...";

    // Without an engine the panel still builds, with no legs.
    RiskParityWindow offline(nullptr);
    EXPECT_TRUE(offline.legs().empty());
}

} // namespace
} // namespace veltrane
