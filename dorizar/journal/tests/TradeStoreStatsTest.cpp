// The journal's statistics over the trades in memory: summary, equity curves, daily P&L,
// grouped tables, the R histogram and the performance figures.
#include "journal/TradeStore.h"

#include "journal/JournalChipPalette.h"

#include "IsolatedHomeFixture.h"
#include "JournalStoreFixture.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace veltrane {
namespace {

using testing_support::journalApp;
using testing_support::journalTestStore;

// Stands for a trade without an R multiple, and further down for a gamma value that was not
// captured.
const double kNoR = std::numeric_limits<double>::quiet_NaN();

// Puts finished trades straight into the store, past the fill booking, so a test sets the exact
// net result, R, tags and links its statistic is computed from.
class TradeStoreStatsTest : public testing_support::JournalStoreFixture {
protected:
    // A closed trade put into the book as it stands; closes are a minute apart, after
    // every time a test moves a trade to.
    void add(double net, double r = kNoR, QList<int32_t> tags = {}, const char* symbol = "ES")
    {
        JournalTrade trade;
        trade.id = ++lastId;
        trade.account = QStringLiteral("MANUAL");
        trade.symbol = QString::fromLatin1(symbol);
        trade.direction = 1;
        // The first trade gets id 5001, and each later one opens and closes 60 s after the one
        // before. The newest trade is therefore the last closed one, which replaceLast relies on.
        // Every trade is held for 30 s.
        trade.openMs = 2'000'000'000'000 + lastId * 60000;
        trade.closeMs = trade.openMs + 30000;
        trade.netPnl = net;
        // Gross equals net, so these trades carry no fees.
        trade.grossPnl = net;
        trade.rMultiple = r;
        trade.tagIds = std::move(tags);
        store->storeTrade(trade);
    }
    // Edits a copy of the newest closed trade and stores it again. The id must stay as it is,
    // because storing under a known id replaces that trade instead of adding one. Call it straight
    // after add, before another trade becomes the last.
    void replaceLast(const std::function<void(JournalTrade&)>& edit)
    {
        JournalTrade trade = store->closedTrades().last();
        edit(trade);
        store->storeTrade(trade);
    }
    // The name must match exactly. A missing tag fails the test but does not stop it; the caller
    // goes on with id 0.
    int32_t tagNamed(const char* name) const
    {
        for (const JournalTag& tag : store->tags()) {
            if (tag.name == QLatin1String(name))
                return tag.id;
        }
        ADD_FAILURE() << "no tag " << name;
        return 0;
    }
    static TradeFilter closedOnly()
    {
        TradeFilter filter;
        filter.includeOpen = false;
        return filter;
    }

    // Positive ids keep these trades apart from open trips, whose provisional ids are negative.
    int64_t lastId = 5000;
};

TEST_F(TradeStoreStatsTest, AScratchCountsInTotalsButOnNeitherSide)
{
    // The equity runs 100, 100, 50, 130, so the deepest fall from a peak is 50. The average
    // winning R is (1.0 + 0.8) / 2 = 0.9; counting the scratch's 0 as a win would make it 0.6.
    add(100.0, 1.0);
    add(0.0, 0.0);
    add(-50.0, -0.5);
    add(80.0, 0.8);
    const TradeSummary sum = store->summary(TradeFilter{});
    EXPECT_EQ(sum.trades, 4);
    EXPECT_EQ(sum.winners, 2);
    EXPECT_EQ(sum.losers, 1);
    EXPECT_DOUBLE_EQ(sum.netPnl, 130.0);
    EXPECT_EQ(sum.holdCount, 4);
    EXPECT_EQ(sum.holdMsSum, 4 * 30000);
    const PerformanceStats perf = store->performanceStats(TradeFilter{});
    EXPECT_EQ(perf.maxWinStreak, 1) << "the loss breaks the run, the scratch does not";
    EXPECT_EQ(perf.maxLossStreak, 1);
    EXPECT_DOUBLE_EQ(perf.avgWinR, 0.9);
    EXPECT_DOUBLE_EQ(perf.avgLossR, -0.5);
    EXPECT_DOUBLE_EQ(perf.maxDrawdown, 50.0);
}

TEST_F(TradeStoreStatsTest, AnOpenTripCountsInTheSummaryOnlyWhenTheFilterTakesIt)
{
    add(100.0);
    ASSERT_TRUE(store->recordFill(QStringLiteral("ES"), QStringLiteral("BUY"), 1, 5000.0, 0.0, QString(), 0.0,
                                  QStringLiteral("MANUAL"), 1000, QString(), QString(), 1, QString()));
    // The mark puts the open long 2.5 points ahead, 2.5 x 50 = 125 on top of the closed 100. It
    // adds to the net result and the trade count, yet it is no winner and has no hold time until
    // it closes. The performance figures leave it out even though the filter takes it.
    store->markPrice(QStringLiteral("ES"), 5002.5);
    const TradeSummary sum = store->summary(TradeFilter{});
    EXPECT_EQ(sum.trades, 2);
    EXPECT_DOUBLE_EQ(sum.netPnl, 225.0);
    EXPECT_EQ(sum.winners, 1);
    EXPECT_EQ(sum.holdCount, 1);
    EXPECT_EQ(store->performanceStats(TradeFilter{}).summary.trades, 1);
    EXPECT_EQ(store->closedTrades(TradeFilter{}).size(), 1);
}

TEST_F(TradeStoreStatsTest, TradesWithoutAStopLandInNoStop)
{
    for (const double r : {-7.2, -3.5, -2.5, -0.2, 0.0, 0.99, 2.99, 3.0, 12.0, -3.0})
        add(r, r);
    add(10.0, kNoR);
    add(10.0, std::numeric_limits<double>::infinity());
    const RMultipleHistogram histogram = store->rMultipleHistogram(TradeFilter{});
    // Bins are one R wide and include their lower edge, with open ends below -3 and from 3 up. So
    // -3.0 joins -2.5 in the second bin, 2.99 stays in the seventh, and 3.0, 12.0 and infinity
    // share the last. The eleven values with an R fill the bins; the NaN is counted apart.
    const std::array<int32_t, 8> expected{2, 2, 0, 1, 2, 0, 1, 3};
    EXPECT_EQ(histogram.bins, expected);
    EXPECT_EQ(histogram.noStop, 1);
    EXPECT_EQ(store->performanceStats(TradeFilter{}).noStop, 1);
    EXPECT_EQ(store->summary(TradeFilter{}).rCount, 11) << "infinite values count";
}

TEST_F(TradeStoreStatsTest, TagCurvesStayFlatAcrossTradesWithoutTheTag)
{
    add(100.0);
    add(-50.0, kNoR, {7});
    add(25.0);
    // A tag curve has one point for each trade in the equity curve, so both can be drawn over the
    // same close times. A tag that no trade carries yields a line of zeros, not an empty list.
    const EquityCurves curves = store->equityCurves(TradeFilter{}, {7, 9});
    EXPECT_EQ(curves.equity, (QList<double>{100, 50, 75}));
    EXPECT_EQ(curves.tagEquity.value(7), (QList<double>{0, -50, -50}));
    EXPECT_EQ(curves.tagEquity.value(9), (QList<double>{0, 0, 0}));
    ASSERT_EQ(curves.closeMs.size(), 3);
    EXPECT_LT(curves.closeMs.at(0), curves.closeMs.at(1));
}

TEST_F(TradeStoreStatsTest, DaysFollowTheLocalCalendarOfTheClose)
{
    // TZ is UTC in the test programs: 23:59 and 00:01 fall on two days.
    const QDateTime lateEvening(QDate(2031, 3, 4), QTime(23, 59), QTimeZone::systemTimeZone());
    add(40.0);
    // Only the close moves; the opening stays in 2033, so grouping by the opening time would put
    // the trade on a different day.
    replaceLast([&](JournalTrade& t) { t.closeMs = lateEvening.toMSecsSinceEpoch(); });
    add(-10.0);
    // Two minutes after 23:59 is 00:01 on the 5th, and the next trade closes at 00:02. Together
    // they make -10 + 5 = -5.
    replaceLast([&](JournalTrade& t) { t.closeMs = lateEvening.toMSecsSinceEpoch() + 120000; });
    add(5.0);
    replaceLast([&](JournalTrade& t) { t.closeMs = lateEvening.toMSecsSinceEpoch() + 180000; });
    const QMap<QDate, DayPnl> days = store->dailyPnl(TradeFilter{});
    ASSERT_EQ(days.size(), 2);
    EXPECT_DOUBLE_EQ(days.value(QDate(2031, 3, 4)).netPnl, 40.0);
    const DayPnl next = days.value(QDate(2031, 3, 5));
    EXPECT_DOUBLE_EQ(next.netPnl, -5.0);
    EXPECT_EQ(next.trades, 2);
    EXPECT_EQ(next.winners, 1);
    EXPECT_EQ(next.losers, 1);
}

TEST_F(TradeStoreStatsTest, TagRowsNameTheirTagAndDeletedTagsVanish)
{
    const int32_t chop = tagNamed("Chop");
    const int32_t breakout = tagNamed("Breakout");
    // A trade with two tags counts in full in both rows, so tag rows can add up to more than the
    // summary.
    add(100.0, 2.0, {chop, breakout});
    add(-40.0, kNoR, {chop, 99999});
    add(60.0, 1.0, {breakout});
    add(20.0, kNoR, {breakout});
    const QList<JournalStatsRow> rows = store->statsByTag(TradeFilter{});
    ASSERT_EQ(rows.size(), 2) << "a tag deleted from the taxonomy has no row";
    const JournalStatsRow& top = rows.at(0);
    EXPECT_EQ(top.label, QStringLiteral("Breakout"));
    EXPECT_EQ(top.trades, 3);
    EXPECT_DOUBLE_EQ(top.winRatePct, 100.0);
    EXPECT_TRUE(std::isinf(top.profitFactor)) << "winners only";
    // Only trades with an R enter the average: (2 + 1) / 2, though the row has three trades.
    EXPECT_DOUBLE_EQ(top.avgR, 1.5);
    EXPECT_DOUBLE_EQ(top.totalR, 3.0);
    EXPECT_DOUBLE_EQ(top.bestNet, 100.0);
    EXPECT_EQ(top.tagKind, int32_t(TagKind::Setup));
    EXPECT_EQ(top.id, breakout);
    EXPECT_EQ(top.snapshotId, -1);
    const JournalStatsRow& chopRow = rows.at(1);
    // Chop won 100 and lost 40, which gives a factor of 100 / 40 and a mean of 60 / 2 = 30.
    EXPECT_DOUBLE_EQ(chopRow.profitFactor, 2.5);
    EXPECT_DOUBLE_EQ(chopRow.worstNet, -40.0);
    EXPECT_DOUBLE_EQ(chopRow.avgNet, 30.0);
    EXPECT_EQ(chopRow.color, journalChipColor(3));
}

TEST_F(TradeStoreStatsTest, SymbolRowsSortByCountThenPlainText)
{
    // Lower case is added first, so the tie between NQ and nq cannot be settled by order of
    // arrival; capitals come first in plain text order.
    add(0.0, kNoR, {}, "nq");
    add(0.0, kNoR, {}, "NQ");
    add(0.0, kNoR, {}, "ES");
    add(0.0, kNoR, {}, "ES");
    const QList<JournalStatsRow> rows = store->statsBySymbol(TradeFilter{});
    ASSERT_EQ(rows.size(), 3) << "symbols are taken as stored";
    EXPECT_EQ(rows.at(0).label, QStringLiteral("ES"));
    EXPECT_EQ(rows.at(1).label, QStringLiteral("NQ"));
    EXPECT_EQ(rows.at(2).label, QStringLiteral("nq"));
    // With neither winners nor losers there is nothing to divide by, so the ratios are NaN instead
    // of a misleading 0.
    EXPECT_TRUE(std::isnan(rows.at(0).winRatePct)) << "scratches only";
    EXPECT_TRUE(std::isnan(rows.at(0).profitFactor));
    EXPECT_FALSE(rows.at(0).color.isValid());
}

TEST_F(TradeStoreStatsTest, SetupRowsKeepTheirFirstLabelAndTheirDrawdownFromZero)
{
    // Adds a trade and links it to a playbook node. Rows are grouped by snapshot and node, so
    // differing labels or colours do not split them.
    const auto linked = [&](double net, int64_t snapshot, int32_t node, const char* label, int32_t color) {
        add(net);
        replaceLast([&](JournalTrade& t) {
            t.playbookSnapshotId = snapshot;
            t.playbookNodeId = node;
            t.playbookLabel = QString::fromLatin1(label);
            t.playbookColorIndex = color;
        });
    };
    linked(-50, 3, 4, "Opening drive", 2);
    linked(100, 3, 4, "renamed later", 5);
    // Node 4 runs -50, 50, -30: the fall from the peak of 50 is 80. Node 12 below runs -50, -30
    // and never gets above its start, so its drawdown of 50 exists only because the curve begins
    // at 0.
    linked(-80, 3, 4, "", 5);
    linked(-50, 3, 12, "", 12);
    linked(20, 3, 12, "", -1);
    // A snapshot of -1 or a node of 0 means no link, and such trades get no row.
    linked(10, -1, 4, "not linked", 1);
    linked(10, 3, 0, "no node", 1);
    const QList<JournalStatsRow> rows = store->statsBySetup(TradeFilter{});
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).label, QStringLiteral("Opening drive"));
    EXPECT_EQ(rows.at(0).trades, 3);
    EXPECT_DOUBLE_EQ(rows.at(0).maxDrawdown, 80.0);
    EXPECT_EQ(rows.at(0).color, journalChipColor(2));
    EXPECT_EQ(rows.at(0).id, 4);
    EXPECT_EQ(rows.at(0).snapshotId, 3);
    // None of the trades at node 12 has a label, so the row is named after the node id.
    EXPECT_EQ(rows.at(1).label, QStringLiteral("(setup #12)"));
    EXPECT_DOUBLE_EQ(rows.at(1).maxDrawdown, 50.0);
    EXPECT_FALSE(rows.at(1).color.isValid()) << "colour index 12 is outside the palette";
}

TEST_F(TradeStoreStatsTest, GammaRegimesAreAlwaysThreeRows)
{
    // Callers can index the rows by regime without a size check: 0 is positive, 1 negative, 2 not
    // captured. Without trades the mean net is 0, while ratios and R figures are NaN.
    const QList<GammaRegimeStats> empty = store->statsByGammaRegime(TradeFilter{});
    ASSERT_EQ(empty.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(empty.at(i).regime, i);
        EXPECT_EQ(empty.at(i).stats.trades, 0);
        EXPECT_EQ(empty.at(i).stats.avgNet, 0.0);
        EXPECT_TRUE(std::isnan(empty.at(i).stats.winRatePct));
        EXPECT_TRUE(std::isnan(empty.at(i).stats.avgR));
        EXPECT_TRUE(std::isnan(empty.at(i).stats.totalR));
        EXPECT_TRUE(std::isnan(empty.at(i).stats.profitFactor));
        EXPECT_TRUE(std::isnan(empty.at(i).zeroDteMean));
        EXPECT_TRUE(std::isnan(empty.at(i).wallDistMedian));
    }
    EXPECT_EQ(empty.at(0).stats.label, QStringLiteral("POSITIVE GAMMA"));
    EXPECT_EQ(empty.at(1).stats.label, QStringLiteral("NEGATIVE GAMMA"));
    EXPECT_EQ(empty.at(2).stats.label, QStringLiteral("NO REGIME CAPTURED"));

    const auto regime = [&](int sign, double zeroDte, double wall) {
        add(10.0);
        replaceLast([&](JournalTrade& t) {
            t.gammaSign = sign;
            t.gammaZeroDtePct = zeroDte;
            t.gammaWallDistPts = wall;
        });
    };
    // Missing values are left out of their own figure only. The zero-DTE mean is (0.2 + 0.6) / 2
    // over two samples, and the wall median of 2, 4, 6, 10 is the middle pair's mean, 5.
    regime(-1, 0.2, 4);
    regime(-1, 0.6, 10);
    regime(-1, kNoR, 6);
    regime(-1, kNoR, 2);
    regime(1, kNoR, kNoR);
    regime(0, kNoR, kNoR);
    const QList<GammaRegimeStats> rows = store->statsByGammaRegime(TradeFilter{});
    EXPECT_EQ(rows.at(0).stats.trades, 1);
    EXPECT_EQ(rows.at(1).stats.trades, 4);
    EXPECT_EQ(rows.at(1).zeroDteSamples, 2);
    EXPECT_DOUBLE_EQ(rows.at(1).zeroDteMean, 0.4);
    EXPECT_EQ(rows.at(1).wallSamples, 4);
    EXPECT_DOUBLE_EQ(rows.at(1).wallDistMedian, 5.0);
    EXPECT_EQ(rows.at(2).stats.trades, 1);
}

TEST_F(TradeStoreStatsTest, AnEmptyStoreAnswersZerosAndNaNs)
{
    const PerformanceStats perf = store->performanceStats(TradeFilter{});
    EXPECT_EQ(perf.summary.trades, 0);
    EXPECT_TRUE(std::isnan(perf.avgWinR));
    EXPECT_TRUE(std::isnan(perf.avgLossR));
    EXPECT_TRUE(store->statsByTag(TradeFilter{}).isEmpty());
    EXPECT_TRUE(store->dailyPnl(TradeFilter{}).isEmpty());
    // value() gives an empty list for an absent key too, so this holds whether or not the store
    // creates a curve for the tag.
    EXPECT_TRUE(store->equityCurves(TradeFilter{}, {3}).tagEquity.value(3).isEmpty());
}

TEST_F(TradeStoreStatsTest, EveryFigureHonoursTheFilter)
{
    add(100.0, 1.0, {}, "ES");
    add(-30.0, -1.0, {}, "NQ");
    TradeFilter esOnly = closedOnly();
    // The filter ignores case, unlike the grouping by symbol, which keeps ES and es apart.
    esOnly.symbol = QStringLiteral("es");
    EXPECT_EQ(store->summary(esOnly).trades, 1);
    EXPECT_EQ(store->equityCurves(esOnly, {}).equity, QList<double>{100.0});
    EXPECT_EQ(store->statsBySymbol(esOnly).size(), 1);
    EXPECT_EQ(store->performanceStats(esOnly).maxLossStreak, 0);
    // The ES trade's R of 1.0 sits on the lower edge of the sixth bin, which runs from 1 up to 2.
    EXPECT_EQ(store->rMultipleHistogram(esOnly).bins[5], 1);
}

} // namespace
} // namespace veltrane
