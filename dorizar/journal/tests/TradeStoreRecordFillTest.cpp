/*
 * Books fills into the one shared TradeStore and reads the resulting trips back through its trade
 * list. A fill first has to pass validation and the import-key check; then it joins the open trip
 * of its account, symbol and book, or starts one. Fills against the position reduce it, and the
 * trip closes when it reaches zero, with any surplus opening a trip the other way. Planned stops
 * are kept beside this until a trip can take them.
 */
#include "journal/TradeStore.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>
#include <limits>

namespace veltrane {
namespace {

// The store is a singleton, so trips left by one test would be merged into the next one's fills;
// clearing on both sides prevents that.
class RecordFillTest : public testing::Test {
protected:
    void SetUp() override { store().clearTradesForTests(); }
    void TearDown() override { store().clearTradesForTests(); }

    static TradeStore& store() { return TradeStore::instance(); }

    // Books on ES with no order id, intent price or book. The fee source is 2 when a fee above 0
    // is given and 0 otherwise. Without an import key, identical calls are booked as separate
    // fills.
    static bool fill(const char* side, int qty, double price, int64_t timeMs, double fee = 0.0,
                     const char* account = "PAPER", const char* source = "", const char* importKey = "")
    {
        return store().recordFill(QStringLiteral("ES"), QString::fromLatin1(side), qty, price, fee, QString(), 0.0,
                                  QString::fromLatin1(account), timeMs, QString::fromLatin1(source),
                                  QString::fromLatin1(importKey), fee > 0 ? 2 : 0, QString());
    }

    // The default filter includes open trips, which come ahead of the closed ones.
    static QList<JournalTrade> all() { return store().trades(TradeFilter{}); }
};

TEST_F(RecordFillTest, RefusesWhatCannotBeBooked)
{
    // NaN compares false with everything, so a plain "price <= 0" test would let it through; it
    // needs a check of its own.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        QString symbol;
        QString side;
        int qty;
        double price;
        double fee;
    };
    // Each row spoils one field of a fill that could otherwise be booked, so a refusal can be
    // pinned to that field.
    const Case cases[] = {
        {"empty symbol", QString(), QStringLiteral("BUY"), 1, 5000.0, 0.0},
        {"quantity 0", QStringLiteral("ES"), QStringLiteral("BUY"), 0, 5000.0, 0.0},
        {"price 0", QStringLiteral("ES"), QStringLiteral("BUY"), 1, 0.0, 0.0},
        {"unreadable price", QStringLiteral("ES"), QStringLiteral("BUY"), 1, nan, 0.0},
        {"unreadable fee", QStringLiteral("ES"), QStringLiteral("BUY"), 1, 5000.0, nan},
        {"unknown side", QStringLiteral("ES"), QStringLiteral("HOLD"), 1, 5000.0, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(store().recordFill(c.symbol, c.side, c.qty, c.price, c.fee, QString(), 0.0,
                                        QStringLiteral("PAPER"), 1, QString(), QString(), 0, QString()))
            << c.name;
    }
    EXPECT_TRUE(all().isEmpty());
}

TEST_F(RecordFillTest, ARepeatedImportKeyOfTheSameSourceIsRefused)
{
    // Source and key together identify an import. Four of these five fills are accepted, and as
    // they are all LIVE buys they pile up in one trip.
    EXPECT_TRUE(fill("BUY", 1, 5000.0, 1, 0.0, "LIVE", "csv", "row-1"));
    EXPECT_FALSE(fill("BUY", 1, 5000.0, 2, 0.0, "LIVE", "csv", "row-1"));
    EXPECT_TRUE(fill("BUY", 1, 5000.0, 3, 0.0, "LIVE", "other", "row-1"));
    EXPECT_TRUE(fill("BUY", 1, 5000.0, 4, 0.0, "LIVE", "csv", ""));
    EXPECT_TRUE(fill("BUY", 1, 5000.0, 5, 0.0, "LIVE", "csv", ""));
    ASSERT_EQ(all().size(), 1);
    EXPECT_EQ(all().first().entryFills.size(), 4);
}

TEST_F(RecordFillTest, ARoundTripClosesWithItsMoneyResult)
{
    QSignalSpy closed(&store(), &TradeStore::tradeClosed);
    ASSERT_TRUE(fill("BUY", 2, 5000.0, 1000, 4.0));
    // BOT counts as a buy, so this scales the long to 3 and the sell of 3 brings it exactly to
    // flat.
    ASSERT_TRUE(fill("BOT", 1, 5002.0, 2000, 2.0));
    ASSERT_TRUE(fill("SELL", 3, 5004.0, 3000, 6.0));
    ASSERT_EQ(closed.size(), 1);
    const QList<JournalTrade> trades = all();
    ASSERT_EQ(trades.size(), 1);
    const JournalTrade& trip = trades.first();
    EXPECT_FALSE(trip.isOpen());
    EXPECT_EQ(trip.direction, 1);
    EXPECT_EQ(trip.account, QStringLiteral("PAPER"));
    // (2 x 4 + 1 x 2) points at 50 a point.
    EXPECT_DOUBLE_EQ(trip.grossPnl, 500.0);
    EXPECT_DOUBLE_EQ(trip.fees, 12.0);
    EXPECT_DOUBLE_EQ(trip.netPnl, 488.0);
    EXPECT_EQ(trip.closeMs, 3000);
    EXPECT_DOUBLE_EQ(trip.qtyMax, 3.0);
}

TEST_F(RecordFillTest, AFillThroughZeroClosesTheTripAndOpensTheOtherWay)
{
    ASSERT_TRUE(fill("BUY", 2, 5000.0, 1000, 2.0));
    // Selling 5 against a long of 2 closes 2 and opens a short of 3. The closed part earns 1 point
    // x 2 x 50 = 100 and pays the entry's 2 plus its share of the exit fee.
    ASSERT_TRUE(fill("SELL", 5, 5001.0, 2000, 5.0));
    TradeFilter closedOnly;
    closedOnly.includeOpen = false;
    const QList<JournalTrade> closed = store().trades(closedOnly);
    ASSERT_EQ(closed.size(), 1);
    EXPECT_DOUBLE_EQ(closed.first().grossPnl, 100.0);
    EXPECT_DOUBLE_EQ(closed.first().fees, 4.0) << "the closing part carries 2 of the 5 fee";
    const QList<JournalTrade> trades = all();
    ASSERT_EQ(trades.size(), 2);
    const JournalTrade& open = trades.first();
    EXPECT_TRUE(open.isOpen());
    EXPECT_EQ(open.direction, -1);
    ASSERT_EQ(open.entryFills.size(), 1);
    EXPECT_EQ(open.entryFills.first().qty, -3);
    EXPECT_DOUBLE_EQ(open.entryFills.first().fee, 3.0);
}

TEST_F(RecordFillTest, TripsAreKeptApartByAccountAndBook)
{
    ASSERT_TRUE(fill("BUY", 1, 5000.0, 1, 0.0, "PAPER"));
    // If accounts shared a trip, this sell would close the PAPER buy. The third fill would
    // likewise join the first one but for its book.
    ASSERT_TRUE(fill("SELL", 1, 5001.0, 2, 0.0, "LIVE"));
    ASSERT_TRUE(store().recordFill(QStringLiteral("es"), QStringLiteral("BUY"), 1, 5000.0, 0.0, QString(), 0.0,
                                   QStringLiteral("PAPER"), 3, QString(), QString(), 0, QStringLiteral("B2")));
    const QList<JournalTrade> trades = all();
    ASSERT_EQ(trades.size(), 3);
    for (const JournalTrade& trade : trades)
        EXPECT_TRUE(trade.isOpen());
}

TEST_F(RecordFillTest, APlannedStopWaitsForTheNextTripOrLandsOnTheOpenOne)
{
    store().setPlannedStopTarget(QStringLiteral("ES"), 4990.0, 5020.0, QStringLiteral("PAPER"), QString());
    ASSERT_TRUE(fill("BUY", 1, 5000.0, 1));
    // This is a copy, so the trip has to be fetched again after the plan changes.
    JournalTrade trip = all().first();
    EXPECT_DOUBLE_EQ(trip.plannedStop, 4990.0);
    EXPECT_DOUBLE_EQ(trip.plannedTarget, 5020.0);

    store().setPlannedStopTarget(QStringLiteral("es"), 4995.0, 0.0, QStringLiteral("PAPER"), QString());
    trip = all().first();
    EXPECT_DOUBLE_EQ(trip.plannedStop, 4995.0);
    EXPECT_TRUE(std::isnan(trip.plannedTarget)) << "no target is NaN, never 0";
}

} // namespace
} // namespace veltrane
