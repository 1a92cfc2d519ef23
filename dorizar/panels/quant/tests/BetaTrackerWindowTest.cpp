/*
 * Checks the regression of a symbol on its benchmark, first on plain price vectors and then
 * through the tracker window. The window tests ingest daily bars into shared series, build a
 * BetaTrackerWindow, which measures its rows at once, and read the rows, the hidden count and the
 * flash state. Bars ingested later take effect through recompute. The prices are powers of one
 * wave, so the expected betas are known exactly.
 */
#include "panels/quant/BetaTrackerWindow.h"

#include "marketdata/SymbolBus.h"
#include "ui/UiPalette.h"

#include "PairPanelsTestSupport.h"
#include "QuantTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane {
namespace {

using testing_support::ingestDaily;

class BetaTrackerTest : public ::testing::Test {
protected:
    // The bar series outlast a test, so those of the tracker's symbols are emptied before and
    // after each one; leftover bars would add rows or change the hidden count.
    BetaTrackerTest()
    {
        testing_support::quantTestApp();
        testing_support::clearSeries(BetaTrackerWindow::barSymbols());
    }
    ~BetaTrackerTest() override { testing_support::clearSeries(BetaTrackerWindow::barSymbols()); }
};

// A price that stays between about 98 and 102 and is never 0, so its logarithm exists. Raising it
// to a power multiplies its log returns by that power, which gives the exact beta: the square has
// beta 2, one over the square root has -0.5. Constant factors drop out.
double wave(int i)
{
    return 100 * std::exp(0.02 * std::sin(i * 1.3));
}

TEST(BetaRowTest, RegressionOfTheSymbolOnTheBenchmark)
{
    struct Case {
        const char* name;
        std::function<double(int)> symbol;
        double beta;
        double r2;
        double volRatio;
    };
    const std::vector<Case> cases{
        {"twice the benchmark's returns", [](int i) { return std::pow(wave(i), 2) / 100; }, 2.0, 1.0, 2.0},
        {"half, inverted", [](int i) { return 1000 / std::sqrt(wave(i)); }, -0.5, 1.0, 0.5},
        {"flat", [](int) { return 42.0; }, 0.0, 0.0, 0.0},
        {"a non-positive close makes its returns 0", [](int i) { return i == 5 ? 0.0 : 42.0; }, 0.0, 0.0, 0.0},
    };
    // The volatility ratio has no sign, so the inverted case gives 0.5 beside a beta of -0.5. In
    // the last case the moves into and out of the 0 close both count as 0, which leaves the same
    // flat series as the case before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> p;
        std::vector<double> q;
        for (int i = 0; i < 60; ++i) {
            p.push_back(wave(i));
            q.push_back(c.symbol(i));
        }
        const BetaRow row = betaRowFor(QStringLiteral("X"), p, q);
        EXPECT_NEAR(row.beta, c.beta, 1e-9);
        EXPECT_NEAR(row.r2, c.r2, 1e-9);
        // The tolerance above would let through a value just over 1 from rounding; this line does
        // not.
        EXPECT_LE(row.r2, 1.0);
        EXPECT_NEAR(row.volRatio, c.volRatio, 1e-9);
        EXPECT_EQ(row.hedge, row.beta);
    }
    // The slope divides by the benchmark's variance, which is 0 here, and the result has to be 0
    // and not NaN.
    std::vector<double> flat(20, 50.0);
    EXPECT_EQ(betaRowFor(QStringLiteral("X"), flat, flat).beta, 0.0) << "a benchmark without variance";
}

TEST(BetaRowTest, ProfileAndColourBoundaries)
{
    const UiPalette& palette = uiPalette();
    struct Case {
        double beta;
        const char* profile;
        QColor colour;
    };
    // 1.5 still reads as high beta, so the top profile starts above it. Text and colour change at
    // different points: 0.5 and 0.0 share a profile but not a colour.
    for (const Case& c : {Case{1.6, "Aggressive long-beta", palette.positive}, Case{1.5, "High beta", palette.positive},
                          Case{1.0, "Moderate beta", palette.positive}, Case{0.5, "Low beta / idio", palette.magenta},
                          Case{0.0, "Low beta / idio", palette.textMuted}, Case{-0.2, "Market hedge", palette.negative}}) {
        EXPECT_EQ(betaProfileText(c.beta), QString::fromLatin1(c.profile)) << c.beta;
        EXPECT_EQ(betaColour(c.beta), c.colour) << c.beta;
    }
}

TEST_F(BetaTrackerTest, SymbolsNeedTenReturnsAndNinetyPercentOfTheBenchmarksDays)
{
    ingestDaily(QStringLiteral("SPY"), 0, 70, wave);
    // Eleven bars give exactly the ten returns needed. The index restarts at 0 for each symbol, so
    // 59 is added to read the benchmark's wave on the same days, and the power 1.5 becomes the
    // beta.
    ingestDaily(QStringLiteral("AAPL"), 59, 11, [](int i) { return std::pow(wave(59 + i), 1.5) / 10; });
    ingestDaily(QStringLiteral("MSFT"), 60, 10, [](int i) { return wave(60 + i); });
    ingestDaily(QStringLiteral("NVDA"), 10, 70, [](int i) { return wave(10 + i) * 3; });

    EngineHandle engine;
    SymbolBus bus;
    BetaTrackerWindow tracker(&engine, &bus);
    const std::vector<BetaRow>& rows = tracker.measuredRows();
    ASSERT_EQ(rows.size(), 1u) << "MSFT's 9 returns are too few";
    EXPECT_EQ(rows[0].symbol, QStringLiteral("AAPL"));
    EXPECT_NEAR(rows[0].beta, 1.5, 1e-9);
    // NVDA shares 60 of 70 days; TSLA, META, GOOGL, AMZN and ES have no bars.
    EXPECT_EQ(tracker.hiddenSymbolCount(), 6);

    tracker.resize(700, 360);
    const QImage image = tracker.grab().toImage();
    EXPECT_GT(testing_support::countNear(image, QRect(10, 62, 64, 17), uiPalette().accent), 5) << "the symbol cell";
    // The two clicks lie on either side of the first row's top edge, so only the second one may
    // set the symbol.
    QTest::mouseClick(&tracker, Qt::LeftButton, {}, QPoint(100, 61));
    EXPECT_EQ(bus.symbol(), QString()) << "above the first row";
    QTest::mouseClick(&tracker, Qt::LeftButton, {}, QPoint(100, 64));
    EXPECT_EQ(bus.symbol(), QStringLiteral("AAPL"));
}

TEST_F(BetaTrackerTest, AShortBenchmarkGivesNoRows)
{
    ingestDaily(QStringLiteral("SPY"), 0, 9, wave);
    ingestDaily(QStringLiteral("AAPL"), 0, 9, wave);
    EngineHandle engine;
    BetaTrackerWindow tracker(&engine, nullptr);
    EXPECT_TRUE(tracker.measuredRows().empty());
    // When the benchmark itself is too short, no symbol is counted as hidden either.
    EXPECT_EQ(tracker.hiddenSymbolCount(), 0);
    EXPECT_FALSE(tracker.isFlashing());
}

TEST_F(BetaTrackerTest, AMovedBetaFlashesItsRow)
{
    ingestDaily(QStringLiteral("SPY"), 0, 40, wave);
    ingestDaily(QStringLiteral("ES"), 0, 40, wave);
    EngineHandle engine;
    BetaTrackerWindow tracker(&engine, nullptr);
    ASSERT_EQ(tracker.measuredRows().size(), 1u);
    tracker.recompute();
    EXPECT_FALSE(tracker.isFlashing()) << "unchanged beta";
    // The same 40 days again with squared prices: the beta goes from 1 to 2.
    ingestDaily(QStringLiteral("ES"), 0, 40, [](int i) { return std::pow(wave(i), 2) / 100; });
    tracker.recompute();
    EXPECT_TRUE(tracker.isFlashing());
}

} // namespace
} // namespace veltrane
