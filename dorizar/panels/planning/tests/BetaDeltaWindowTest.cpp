/*
 * Tests the beta-weighted dollar delta window at two levels. The BetaDeltaMath tests call the
 * beta, share-count and text helpers directly with made-up series whose beta is known in advance.
 * The fixture tests load such series into a real engine, send fills through a PositionsModel and
 * then check both the window's rows and what it paints on a recording device. The window has to be
 * built on the model before a fill for that fill to appear in the rows the tests read straight
 * afterwards.
 */
#include "panels/planning/BetaDeltaWindow.h"

#include "engine/EngineHandle.h"
#include "panels/quant/AlignedBars.h"
#include "ui/Fnv1a64.h"
#include "ui/PaintedTexts.h"
#include "ui/UiPalette.h"
#include "zorevav/PositionsModel.h"

#include "PaintRecording.h"
#include "ui/Translate.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

constexpr int64_t kDay = 86400;
// Integer division drops the part of a day, giving 1,899,936,000, an exact multiple of 86400. Each
// day's bar can then be placed at a fixed hour of its own day.
constexpr int64_t kFirstDay = 1'900'000'000 / kDay * kDay;

// The sine makes the daily returns differ, which a beta needs: a benchmark with no variance has
// none. The small drift only tilts the series.
double spyClose(int d)
{
    return 400.0 * std::exp(0.01 * std::sin(d * 0.7) + 0.0005 * d);
}

// close receives the absolute day number, not an offset from firstDay, so series starting on
// different days still agree on the days they share. Bars are stamped 20:00 on their day.
std::vector<EngineBar> dailyBars(int firstDay, int days, const std::function<double(int)>& close)
{
    std::vector<EngineBar> bars;
    for (int d = firstDay; d < firstDay + days; ++d) {
        const double c = close(d);
        bars.push_back(EngineBar{kFirstDay + d * kDay + 20 * 3600, c, c, c, c, 1000, 0, 0});
    }
    return bars;
}

// Raising a price to the power k multiplies each of its log returns by k, so B's log-return beta
// against A is exactly k. A is the benchmark side. The number of returns is one less than days.
AlignedBars alignedOf(int days, double k)
{
    AlignedBars aligned;
    for (int d = 0; d < days; ++d) {
        aligned.times.push_back(d * kDay);
        aligned.closesA.push_back(spyClose(d));
        aligned.closesB.push_back(std::pow(spyClose(d), k));
    }
    return aligned;
}

TEST(BetaDeltaMath, BetaNeedsFiveReturnsAndAMovingBenchmark)
{
    EXPECT_FALSE(betaOfAligned(alignedOf(5, 2.0)).has_value()) << "four returns";
    ASSERT_TRUE(betaOfAligned(alignedOf(6, 2.0)).has_value());
    EXPECT_NEAR(*betaOfAligned(alignedOf(6, 2.0)), 2.0, 1e-9);
    // A constant benchmark has zero variance, so the result must be empty rather than a division
    // by zero.
    AlignedBars flat = alignedOf(10, 1.0);
    std::fill(flat.closesA.begin(), flat.closesA.end(), 400.0);
    EXPECT_FALSE(betaOfAligned(flat).has_value());
}

// A positive net is hedged by selling: 45000 / 450 is SHORT 100. The halves are the edge cases:
// 225 / 450 = 0.5 gives SHORT 1 and -0.5 gives LONG 1. A net of 0 still prints a side, SHORT 0.
TEST(BetaDeltaMath, NeutralisingSharesRoundHalvesAwayFromZero)
{
    struct Case {
        double net;
        const char* text;
    };
    const Case cases[] = {
        {45000, "SHORT 100 SPY @ $450.00 to neutralize"}, {-45000, "LONG 100 SPY @ $450.00 to neutralize"},
        {0, "SHORT 0 SPY @ $450.00 to neutralize"},       {225, "SHORT 1 SPY @ $450.00 to neutralize"},
        {-225, "LONG 1 SPY @ $450.00 to neutralize"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(neutralizeText(benchmarkShares(c.net, 450), 450).toStdString(), c.text) << c.net;
    // A price of zero must give no shares instead of dividing by it.
    EXPECT_EQ(benchmarkShares(1000, 0), 0);
    EXPECT_EQ(BetaDeltaWindow::dollarText(-45000), QStringLiteral("$-45000"));
    EXPECT_EQ(BetaDeltaWindow::dollarText(-0.4), QStringLiteral("$0")) << "no minus on nothing";
}

// Each test gets its own engine and model, preloaded with SPY and two symbols of known behaviour.
// Windows are locals of the test bodies, so they are destroyed before the engine and model they
// point to.
class BetaDeltaWindowTest : public ::testing::Test {
protected:
    BetaDeltaWindowTest() { testing_support::panelTestApp(); }
    void SetUp() override
    {
        ASSERT_EQ(engine.ingestBars(fnv1a64(QStringLiteral("SPY")), dailyBars(0, 200, spyClose)), 0);
        // Only the last 90 shared days count: before them the symbol moved three times SPY.
        ASSERT_EQ(engine.ingestBars(fnv1a64(QStringLiteral("BDTWICE")),
                                    dailyBars(0, 200, [](int d) { return std::pow(spyClose(d), d < 110 ? 3 : 2); })),
                  0);
        // Five days shared with SPY: four returns, no beta.
        ASSERT_EQ(engine.ingestBars(fnv1a64(QStringLiteral("BDFEW")),
                                    dailyBars(195, 5, [](int d) { return 2 * spyClose(d); })),
                  0);
    }
    testing_support::PaintRecord paint(BetaDeltaWindow& window)
    {
        // The size is fixed because the number of ledger rows that fit depends on the height.
        window.resize(640, 440);
        testing_support::RecordingDevice device(window.size());
        window.render(&device);
        return device.record();
    }
    EngineHandle engine;
    PositionsModel model;
};

// The hedge line reads in the language shown, its side and figures filled in.
TEST(BetaDeltaMath, TheHedgeLineReadsInTheLanguageShown)
{
    // The language outlives the test, so it is restored by a guard that also runs when a check
    // returns early.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    struct Case {
        const char* code;
        const char* shortLine;
        const char* longLine;
    };
    const Case cases[] = {
        {"de", "SHORT 100 SPY @ $450.00 zum Neutralisieren", "LONG 1 SPY @ $450.00 zum Neutralisieren"},
        {"ja", "SPY 100 株をショート @ $450.00 で中立化", "SPY 1 株をロング @ $450.00 で中立化"},
        {"ar", "بيع 100 SPY @ $450.00 للتحييد", "شراء 1 SPY @ $450.00 للتحييد"},
    };
    // 45000 covers the short wording and -225 the long one, so word orders that move the side or
    // the count are checked in both directions.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        EXPECT_EQ(neutralizeText(benchmarkShares(45000, 450), 450), QString::fromUtf8(c.shortLine));
        EXPECT_EQ(neutralizeText(benchmarkShares(-225, 450), 450), QString::fromUtf8(c.longLine));
    }
}

// Follows one position through to the painted hedge: 10 shares at 150 is 1500 dollars, times a
// beta of 2 is 3000. SPY's last close is about 445.7, and 3000 / 445.7 = 6.7 rounds to the 7
// shares in the hedge line.
TEST_F(BetaDeltaWindowTest, MeasuredBetaWeightsTheDollarDelta)
{
    BetaDeltaWindow window(&engine, &model);
    model.applyFill(QStringLiteral("BDTWICE"), QStringLiteral("BUY"), 10, 150.0, 1.0);
    ASSERT_EQ(window.rows.size(), 1u);
    const BetaDeltaRow& row = window.rows[0];
    EXPECT_TRUE(row.betaMeasured);
    // Days 110 to 199 are the 90 that count. The jump from cube to square lies between days 109
    // and 110, so including even one more day would pull the beta away from 2.
    EXPECT_NEAR(row.beta, 2.0, 1e-6);
    EXPECT_DOUBLE_EQ(row.dollarDelta, 1500.0);
    EXPECT_NEAR(window.netBetaDollars, 3000.0, 1e-3);
    EXPECT_DOUBLE_EQ(window.benchmarkClose, spyClose(199));
    EXPECT_GT(window.lastChangeMs, 0);
    const auto record = paint(window);
    EXPECT_TRUE(record.has(QStringLiteral("2.00")));
    EXPECT_TRUE(record.has(QStringLiteral("$3000")));
    EXPECT_TRUE(record.hasContaining(QStringLiteral("SHORT 7 SPY @ $")));
    EXPECT_FALSE(record.hasContaining(QStringLiteral("1.0 assumed")));
}

// The Arabic hedge line reads right to left as painted: its side at the right end, then the
// share count, the Latin ticker, the price with its dollar sign whole, and the purpose at the
// left end.
TEST_F(BetaDeltaWindowTest, TheArabicHedgeLineReadsRightToLeftWithItsTickerAndPriceInPlace)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    BetaDeltaWindow window(&engine, &model);
    model.applyFill(QStringLiteral("BDTWICE"), QStringLiteral("BUY"), 10, 150.0, 1.0);
    // Switched after the fill, so the hedge line must take its language when it is painted.
    setLanguage(QStringLiteral("ar"));
    window.resize(640, 440);
    TextPlacingDevice device(window.size());
    window.render(&device);
    const std::vector<PlacedText>& placed = device.placed();
    // The purpose is found first because its word fixes the height of the hedge line, which the
    // other parts are then matched against.
    const auto purpose = std::find_if(placed.begin(), placed.end(),
                                      [](const PlacedText& t) { return t.text.contains(QStringLiteral("للتحييد")); });
    ASSERT_NE(purpose, placed.end());
    const qreal row = purpose->rect.center().y();
    // The other parts of the hedge line, on its row.
    const auto onRow = [&](const QString& part) {
        // Matching on height as well as text keeps out other places where the same text is
        // painted, such as further mentions of SPY.
        return std::find_if(placed.begin(), placed.end(), [&](const PlacedText& t) {
            return t.text.contains(part) && std::abs(t.rect.center().y() - row) < 6;
        });
    };
    const auto side = onRow(QStringLiteral("بيع"));
    const auto ticker = onRow(QStringLiteral("SPY"));
    // Searched as one piece, so a dollar sign painted apart from its digits fails here.
    const auto price = onRow(QStringLiteral("$%1").arg(spyClose(199), 0, 'f', 2));
    ASSERT_NE(side, placed.end());
    ASSERT_NE(ticker, placed.end());
    ASSERT_NE(price, placed.end()) << "the dollar sign painted with its price";
    EXPECT_LT(ticker->rect.right(), side->rect.left()) << "the ticker left of the side";
    EXPECT_LT(price->rect.right(), ticker->rect.left()) << "the price left of the ticker";
    EXPECT_LT(purpose->rect.right(), price->rect.left()) << "the purpose at the left end";
}

// A beta of 1.0 that was never measured is said to be assumed, in its row and in the
// header, so the neutralising trade is not read as measured.
TEST_F(BetaDeltaWindowTest, AnUnmeasuredBetaIsMarkedAssumedInTheRowAndTheHeader)
{
    // BDFEW shares too few days with SPY and BDNOBARS has no bars in the engine, so both fall back
    // to 1.0. BDTWICE is measured and shows that the mark is set row by row.
    BetaDeltaWindow window(&engine, &model);
    model.applyFill(QStringLiteral("BDFEW"), QStringLiteral("BUY"), 10, 100.0, 1.0);
    model.applyFill(QStringLiteral("BDNOBARS"), QStringLiteral("SELL"), 5, 20.0, 1.0);
    model.applyFill(QStringLiteral("BDTWICE"), QStringLiteral("BUY"), 1, 150.0, 1.0);
    ASSERT_EQ(window.rows.size(), 3u);
    EXPECT_FALSE(window.rows[0].betaMeasured);
    EXPECT_DOUBLE_EQ(window.rows[0].beta, 1.0);
    EXPECT_FALSE(window.rows[1].betaMeasured);
    EXPECT_TRUE(window.rows[2].betaMeasured);
    EXPECT_EQ(window.assumedBetaCount(), 2);
    const auto record = paint(window);
    // Greek and Latin letters reach the device as separate runs.
    EXPECT_EQ(record.count(QStringLiteral("n/a (1.0 assumed)")), 3) << "the header and the two rows";
    EXPECT_TRUE(record.hasContaining(QStringLiteral("2 of 3 rows:")));
}

// Without an engine even a filled model produces no rows, and the window says it is waiting.
TEST_F(BetaDeltaWindowTest, WithoutPositionsOrEngineTheLedgerWaits)
{
    BetaDeltaWindow noEngine(nullptr, &model);
    model.applyFill(QStringLiteral("BDTWICE"), QStringLiteral("BUY"), 1, 150.0, 1.0);
    EXPECT_TRUE(noEngine.rows.empty());
    const auto record = paint(noEngine);
    EXPECT_TRUE(record.has(QStringLiteral("NO LIVE FEED")));
    EXPECT_TRUE(record.joined().contains(QStringLiteral("No live feed — awaiting positions…")));

    // The model already holds a position here, yet a new window has seen no change of its own, so
    // its time stays 0.
    BetaDeltaWindow fresh(&engine, &model);
    EXPECT_EQ(fresh.lastChangeMs, 0);
    EXPECT_TRUE(paint(fresh).has(QStringLiteral("LIVE"))) << "no age before the first change";
}

// Of 30 positions 19 fit, BDROW0 to BDROW18 in fill order, and the last line counts the other 11.
TEST_F(BetaDeltaWindowTest, ALongLedgerEndsWithTheCountOfHiddenRows)
{
    BetaDeltaWindow window(&engine, &model);
    for (int i = 0; i < 30; ++i)
        model.applyFill(QStringLiteral("BDROW%1").arg(i), QStringLiteral("BUY"), 1, 10.0, 1.0);
    const auto record = paint(window);
    // The ledger starts 77 px down (header, stats, neutralising row, band): 19 rows fit.
    EXPECT_TRUE(record.has(QStringLiteral("+11 more...")));
    EXPECT_TRUE(record.has(QStringLiteral("BDROW18")));
    EXPECT_FALSE(record.has(QStringLiteral("BDROW19")));
}

} // namespace
} // namespace veltrane
