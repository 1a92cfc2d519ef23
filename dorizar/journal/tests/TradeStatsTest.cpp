// A list of round trips as the session figures the ladders show, and one symbol's trade
// day read from the store.
#include "journal/TradeStats.h"

#include "JournalStoreFixture.h"

#include <QMetaType>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane {
namespace {

JournalTrade closedTrip(double net, int64_t closeMs, double qtyMax = 1.0)
{
    JournalTrade trade;
    trade.account = QStringLiteral("LIVE");
    trade.symbol = QStringLiteral("ES");
    trade.direction = 1;
    trade.openMs = closeMs - 1000;
    trade.closeMs = closeMs;
    trade.qtyMax = qtyMax;
    trade.netPnl = net;
    trade.grossPnl = net + 2.0;
    trade.fees = 2.0;
    return trade;
}

QList<JournalTrade> nets(std::initializer_list<double> values)
{
    QList<JournalTrade> trades;
    int64_t closeMs = 1000;
    for (double net : values)
        trades.append(closedTrip(net, closeMs += 1000));
    return trades;
}

TEST(TradeStatsTest, EmptyListIsValidWithNoRatios)
{
    const SymbolSessionStats stats = computeTradeStats({}, {});
    EXPECT_TRUE(stats.valid);
    EXPECT_EQ(stats.trades, 0);
    EXPECT_EQ(stats.profitFactorKind, ProfitFactorKind::None);
    EXPECT_TRUE(std::isnan(stats.avgWin));
    EXPECT_TRUE(std::isnan(stats.avgLoss));
    EXPECT_TRUE(std::isnan(stats.winRatePct));
    EXPECT_TRUE(std::isnan(stats.profitFactor));
    EXPECT_FALSE(stats.hasCurve);
    EXPECT_TRUE(stats.feesAllReported);
    EXPECT_TRUE(stats.commissionNote.isEmpty());
    EXPECT_FALSE(SymbolSessionStats().valid);
}

TEST(TradeStatsTest, WinnersLosersAndScratchesGiveTheirRatios)
{
    const double nan = std::nan("");
    const struct {
        const char* name;
        QList<JournalTrade> trades;
        int winners, losers, scratches;
        double avgWin, avgLoss, winRatePct;
        ProfitFactorKind kind;
        double profitFactor;
    } cases[] = {
        {"scratches only never count in the win rate", nets({0, 0}), 0, 0, 2, nan, nan, nan,
         ProfitFactorKind::NoLosses, nan},
        {"wins without a loss", nets({30, 10}), 2, 0, 0, 20, nan, 100, ProfitFactorKind::NoLosses, nan},
        {"a loss of 1e-9 is no loss", nets({30, -1e-9}), 1, 1, 0, 30, -1e-9, 50, ProfitFactorKind::NoLosses, nan},
        {"a scratch beside a win and a loss", nets({60, 0, -20}), 1, 1, 1, 60, -20, 50, ProfitFactorKind::Value, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SymbolSessionStats s = computeTradeStats({}, c.trades);
        EXPECT_EQ(s.winners, c.winners);
        EXPECT_EQ(s.losers, c.losers);
        EXPECT_EQ(s.scratches, c.scratches);
        const auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || std::abs(a - b) < 1e-12; };
        EXPECT_TRUE(same(s.avgWin, c.avgWin)) << s.avgWin;
        EXPECT_TRUE(same(s.avgLoss, c.avgLoss)) << s.avgLoss;
        EXPECT_TRUE(same(s.winRatePct, c.winRatePct)) << s.winRatePct;
        EXPECT_EQ(s.profitFactorKind, c.kind);
        EXPECT_TRUE(same(s.profitFactor, c.profitFactor)) << s.profitFactor;
    }
}

TEST(TradeStatsTest, CurveExtremesFollowCloseOrderAndNeedTwoTrades)
{
    QList<JournalTrade> trades{closedTrip(50, 3000), closedTrip(100, 1000), closedTrip(-300, 2000)};
    const SymbolSessionStats s = computeTradeStats({}, trades);
    EXPECT_TRUE(s.hasCurve);
    EXPECT_DOUBLE_EQ(s.maxDrawdown, 300);
    EXPECT_DOUBLE_EQ(s.maxRunUp, 100);
    EXPECT_EQ(trades.first().closeMs, 3000) << "the caller's list keeps its order";

    const SymbolSessionStats one = computeTradeStats({}, {closedTrip(-80, 1000)});
    EXPECT_FALSE(one.hasCurve);
    EXPECT_EQ(one.maxDrawdown, 0);
    EXPECT_EQ(one.maxRunUp, 0);
}

TEST(TradeStatsTest, QuantityIsTheRoundedPeakAndFeesCountPerTrade)
{
    QList<JournalTrade> trades{closedTrip(10, 1000, -2.5), closedTrip(10, 2000, 1.4)};
    // Many fills on one trade: the trade's peak and fees, not its fills, are counted.
    for (int i = 0; i < 4; ++i) {
        JournalFill fill;
        fill.qty = 1;
        trades[0].entryFills.append(fill);
    }
    trades[0].feesEstimated = true;
    trades[0].feesMissing = true;
    trades[1].feesEstimated = true;
    const SymbolSessionStats s = computeTradeStats({}, trades);
    EXPECT_EQ(s.quantity, 4);
    EXPECT_DOUBLE_EQ(s.fees, 4.0);
    EXPECT_DOUBLE_EQ(s.gross, 24.0);
    EXPECT_DOUBLE_EQ(s.net, 20.0);
    EXPECT_EQ(s.unverifiedFeeTrades, 1) << "both flags count once, as unverified";
    EXPECT_EQ(s.estimatedFeeTrades, 1);
    EXPECT_FALSE(s.feesAllReported);
    EXPECT_EQ(s.commissionNote, QStringLiteral("Commissions: 1 estimated, 1 with no fee data (those nets are gross)"));

    trades.removeFirst();
    const SymbolSessionStats estimated = computeTradeStats({}, trades);
    EXPECT_FALSE(estimated.feesAllReported) << "estimated fees alone are disclosed too";
    EXPECT_EQ(estimated.commissionNote, QStringLiteral("Commissions: 1 trade estimated from your schedule"));
}

TEST(TradeStatsTest, QueryFieldsPassThroughAndUnknownUnrealizedIsZero)
{
    SymbolSessionQuery query;
    query.symbol = QStringLiteral("NQ");
    query.sinceMs = 77;
    query.positionOpen = true;
    query.unrealizedPnl = 45.5;
    query.positionQty = -3;
    SymbolSessionStats s = computeTradeStats(query, {});
    EXPECT_EQ(s.symbol, QStringLiteral("NQ"));
    EXPECT_EQ(s.sinceMs, 77);
    EXPECT_TRUE(s.positionOpen);
    EXPECT_EQ(s.positionQty, -3);
    EXPECT_EQ(s.unrealizedPnl, 0.0);
    query.unrealizedKnown = true;
    s = computeTradeStats(query, {});
    EXPECT_TRUE(s.unrealizedKnown);
    EXPECT_EQ(s.unrealizedPnl, 45.5);
}

TEST(TradeStatsTest, EqualRecordsCompareEqualThroughTheirNaNs)
{
    const SymbolSessionStats a = computeTradeStats({}, {});
    EXPECT_TRUE(a == computeTradeStats({}, {}));
    SymbolSessionStats b = a;
    b.avgWin = 1.0;
    EXPECT_FALSE(a == b);
    b = a;
    b.commissionNote = QStringLiteral("x");
    EXPECT_FALSE(a == b);
}

TEST(TradeStatsTest, RecordIsAQtMetaTypeByItsName)
{
    const QMetaType type = QMetaType::fromName("veltrane::SymbolSessionStats");
    ASSERT_TRUE(type.isValid());
    EXPECT_EQ(type, QMetaType::fromType<SymbolSessionStats>());
    SymbolSessionStats stats;
    stats.trades = 4;
    EXPECT_EQ(QVariant::fromValue(stats).value<SymbolSessionStats>().trades, 4);
}

class TradeStatsForTest : public testing_support::JournalStoreFixture {
protected:
    void add(const char* account, const char* symbol, int64_t closeMs, double net, const char* source = "")
    {
        JournalTrade trade = closedTrip(net, closeMs);
        trade.id = ++lastId;
        trade.account = QString::fromLatin1(account);
        trade.symbol = QString::fromLatin1(symbol);
        JournalFill fill;
        fill.qty = 1;
        fill.unixMs = closeMs;
        fill.source = QString::fromLatin1(source);
        trade.entryFills.append(fill);
        store->storeTrade(trade);
    }
    int64_t lastId = 0;
};

TEST_F(TradeStatsForTest, CountsTheSymbolsClosedTradesFromSinceWithTheDefaultExclusions)
{
    const int64_t since = 2'000'000'000'000;
    add("LIVE", "ES", since, 100);               // closes exactly at the start: counted
    add("PAPER", "es", since + 5000, -40);       // paper is a book of its own: counted
    add("LIVE", "ES", since - 1, 1000);          // the day before
    add("SIM", "ES", since + 6000, 1000);        // the simulator's account
    add("LIVE", "ES", since + 7000, 1000, "sim_theo");
    add("LIVE", "NQ", since + 8000, 1000);
    ASSERT_TRUE(store->recordFill(QStringLiteral("ES"), QStringLiteral("BUY"), 1, 5000, 0, QString(), 0,
                                  QStringLiteral("LIVE"), since + 9000, QString(), QString(), 1, QString()));

    SymbolSessionQuery query;
    query.symbol = QStringLiteral("ES");
    query.sinceMs = since;
    const SymbolSessionStats s = tradeStatsFor(query);
    EXPECT_EQ(s.trades, 2) << "open trips never count";
    EXPECT_DOUBLE_EQ(s.net, 60);
    EXPECT_EQ(s.winners, 1);
    EXPECT_EQ(s.losers, 1);
    EXPECT_TRUE(s.hasCurve);
    EXPECT_DOUBLE_EQ(s.maxDrawdown, 40);
}

} // namespace
} // namespace veltrane
