// A list of round trips as the session figures the ladders show, and one symbol's trade
// day read from the store.
#include "journal/TradeStats.h"

#include "JournalStoreFixture.h"
#include "journal/TradeStoreTestHooks.h"

#include <QMetaType>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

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

// Round trips booked through the store's writer, and the book of figures the ladders ask.
class SessionStatsBookTest : public testing_support::JournalStoreFixture {
protected:
    static constexpr int64_t kSince = 2'000'000'000'000;

    // One round trip of a contract, opened a second before `closeMs`; its id once announced.
    int64_t close(const char* symbol, int64_t closeMs, double entry, double exit, const char* account = "LIVE",
                  double fee = 1.25)
    {
        const QString sym = QString::fromLatin1(symbol);
        const QString acct = QString::fromLatin1(account);
        EXPECT_TRUE(store->recordFill(sym, QStringLiteral("BUY"), 1, entry, fee, QString(), 0, acct, closeMs - 1000,
                                      QString(), QString(), 1, QString()));
        EXPECT_TRUE(store->recordFill(sym, QStringLiteral("SELL"), 1, exit, fee, QString(), 0, acct, closeMs,
                                      QString(), QString(), 1, QString()));
        store->flushWrites();
        return store->lastClosedId();
    }

    static QList<SymbolSessionQuery> queries()
    {
        QList<SymbolSessionQuery> list;
        for (const char* symbol : {"ES", "NQ", ""}) {
            for (int64_t since : {kSince, kSince + 50'000}) {
                SymbolSessionQuery query;
                query.symbol = QString::fromLatin1(symbol);
                query.sinceMs = since;
                list.append(query);
            }
        }
        return list;
    }
};

TEST_F(SessionStatsBookTest, FiguresEqualAReadOfTheWholeBookAfterEachChange)
{
    SessionStatsBook book(*store);
    int64_t rated = 0;
    int64_t deleted = 0;
    const struct {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"first close", [&] { rated = close("ES", kSince + 10'000, 5000, 5004); }},
        {"a loser", [&] { deleted = close("ES", kSince + 20'000, 5004, 5001); }},
        {"another symbol", [&] { close("NQ", kSince + 30'000, 18000, 18010); }},
        {"the simulator's account", [&] { close("ES", kSince + 40'000, 5000, 5100, "SIM"); }},
        {"a later winner", [&] { close("ES", kSince + 60'000, 5001, 5003); }},
        {"a close earlier than the last", [&] { close("ES", kSince + 15'000, 5002, 4990); }},
        {"a read while a close is written",
         [&] {
             // Figures first asked while the writer still holds the close leave it out; its
             // announcement adds it, once.
             SymbolSessionQuery everyBook;
             everyBook.symbol = QStringLiteral("ES");
             everyBook.sinceMs = kSince;
             everyBook.excludeAccount.clear();
             TradeStoreTestHooks::holdWriter(*store, true);
             ASSERT_TRUE(store->recordFill(QStringLiteral("ES"), QStringLiteral("BUY"), 1, 5000, 0, QString(), 0,
                                           QStringLiteral("LIVE"), kSince + 64'000, QString(), QString(), 1,
                                           QString()));
             ASSERT_TRUE(store->recordFill(QStringLiteral("ES"), QStringLiteral("SELL"), 1, 5001, 0, QString(), 0,
                                           QStringLiteral("LIVE"), kSince + 65'000, QString(), QString(), 1,
                                           QString()));
             const int before = book.stats(everyBook).trades;
             TradeStoreTestHooks::holdWriter(*store, false);
             store->flushWrites();
             EXPECT_EQ(book.stats(everyBook), tradeStatsFor(everyBook));
             EXPECT_EQ(book.stats(everyBook).trades, before + 1);
         }},
        {"a close the journal holds for a retry",
         [&] {
             TradeStoreTestHooks::setFailCloseWrites(*store, true);
             close("ES", kSince + 66'000, 5001, 5006);
             TradeStoreTestHooks::setFailCloseWrites(*store, false);
             ASSERT_EQ(store->pendingCloseCount(), 1);
         }},
        {"the held close written",
         [&] {
             ASSERT_TRUE(QMetaObject::invokeMethod(store, "retryPendingCloses", Qt::DirectConnection));
             store->flushWrites();
             ASSERT_EQ(store->pendingCloseCount(), 0);
         }},
        {"a close before the day", [&] { close("ES", kSince - 5000, 5000, 4000); }},
        {"a rating", [&] { store->setRating(rated, 4); }},
        {"a delete", [&] { ASSERT_TRUE(store->deleteTrade(deleted)); }},
        {"its undo", [&] { ASSERT_GT(testing_support::undoneDelete(*store), 0); }},
        {"an import",
         [&] {
             QList<ImportedFill> fills;
             for (int i = 0; i < 6; ++i) {
                 ImportedFill fill;
                 fill.unixMs = kSince + 70'000 + i * 1000;
                 fill.symbol = QStringLiteral("ES");
                 fill.side = i % 2 ? QStringLiteral("SELL") : QStringLiteral("BUY");
                 fill.qty = 1;
                 fill.price = 5000 + (i % 3);
                 fill.importKey = QStringLiteral("k%1").arg(i);
                 fills.append(fill);
             }
             ASSERT_EQ(store->importFills(fills, QStringLiteral("LIVE"), QStringLiteral("Imported"),
                                          QStringLiteral("mw-executions"))
                           .roundTrips,
                       3);
             store->flushWrites();
         }},
        {"a close after the import", [&] { close("ES", kSince + 90'000, 5000, 4998); }},
    };
    for (const auto& step : steps) {
        step.change();
        for (const SymbolSessionQuery& query : queries()) {
            const SymbolSessionStats kept = book.stats(query);
            const SymbolSessionStats read = tradeStatsFor(query);
            EXPECT_EQ(kept, read) << step.name << ", symbol '" << query.symbol.toStdString() << "' since "
                                  << query.sinceMs << ": " << kept.trades << " trades kept, " << read.trades
                                  << " read";
        }
    }
    SymbolSessionQuery es;
    es.symbol = QStringLiteral("ES");
    es.sinceMs = kSince;
    EXPECT_EQ(book.stats(es).trades, 10) << "seven closes of the day on the live book and three imported";
}

TEST_F(SessionStatsBookTest, LaterClosesAreAddedWithoutReadingTheBookAgain)
{
    SessionStatsBook book(*store);
    SymbolSessionQuery query;
    query.symbol = QStringLiteral("ES");
    query.sinceMs = kSince;
    query.positionOpen = true;
    query.positionQty = 2;
    EXPECT_EQ(book.stats(query).trades, 0);
    for (int i = 1; i <= 20; ++i) {
        close("ES", kSince + i * 10'000, 5000, i % 3 ? 5002 : 4997);
        // The ladders ask at every refresh, many times between two closes.
        for (int refresh = 0; refresh < 5; ++refresh)
            book.stats(query);
    }
    const SymbolSessionStats kept = book.stats(query);
    EXPECT_EQ(kept, tradeStatsFor(query));
    EXPECT_EQ(kept.trades, 20);
    EXPECT_EQ(kept.positionQty, 2) << "the position comes from the ask, not the figures kept";
    EXPECT_EQ(book.fullPasses(), 1);
}

} // namespace
} // namespace veltrane
