/*
 * Follows round trips through the store, from the first fill to the row in journal.db. A fill
 * changes the trips in memory at once, while a writer commits it and its signals come only after
 * that; tests therefore call flushWrites before they count fill signals. An open trip has a
 * negative provisional id, which the row id replaces once the close is written. Plans and price
 * marks act on open trips found by account, symbol and book, and marks are announced at a limited
 * rate. The blotter model and a separate database connection check what listeners and readers get
 * to see.
 */
#include "journal/TradeStore.h"
#include "journal/TradeStoreTestHooks.h"

#include "journal/JournalBlotterModel.h"
#include "journal/JournalDb.h"
#include "marketdata/DepthBook.h"

#include "IsolatedHomeFixture.h"
#include "JournalStoreFixture.h"
#include "TestNumbers.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace veltrane {
namespace {

using testing_support::journalApp;
using testing_support::journalTestStore;

// Whether journal.db holds a committed row of that id, as a connection of its own reads it:
// never waits for the store's writer.
bool committedRowExists(int64_t id)
{
    // A named connection of its own leaves the default connection alone and sees committed data
    // only, not what the store's writer still has in progress.
    const QString name = QStringLiteral("trips-test-reader");
    bool found = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(JournalDb::instance().path());
        QSqlQuery query(db);
        // A failed open or prepare is reported like a missing row.
        if (db.open() && query.prepare(QStringLiteral("SELECT 1 FROM trades WHERE id = ?"))) {
            query.addBindValue(qint64(id));
            found = query.exec() && query.next();
        }
    }
    // The inner block has destroyed the database handle and the query by now. Qt warns about a
    // connection still in use if it is removed while either of them is alive.
    QSqlDatabase::removeDatabase(name);
    return found;
}

// Cases name only the fields they change; the rest keep the defaults below.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

// One fill as the store's full form takes it; the defaults are a paper ES buy.
struct Fill {
    // Designated initializers have to name fields in declaration order, so moving a field here
    // breaks the cases that set it.
    const char* side = "BUY";
    int qty = 1;
    double price = 100.0;
    int64_t ms = 1000;
    double fee = 0.0;
    QString account = QStringLiteral("PAPER");
    QString symbol = QStringLiteral("ES");
    QString book;
    QString source;
    QString importKey;
    QString orderId;
    // 0 is accepted and leaves the fill bookable; NaN is refused.
    double intentPrice = 0.0;
};

// Import keys must be new to the shared journal.db, which outlives a single test.
QString freshKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

class TradeStoreTripsTest : public testing_support::JournalStoreFixture {
protected:
    // Returns the store's verdict: false when the fill was refused. Fees are marked as reported,
    // so a test that needs estimated ones calls the store itself.
    bool record(const Fill& f)
    {
        return store->recordFill(f.symbol, QString::fromLatin1(f.side), f.qty, f.price, f.fee, f.orderId,
                                 f.intentPrice, f.account, f.ms, f.source, f.importKey,
                                 int32_t(FeeSource::Reported), f.book);
    }
    // The key is account and symbol in capitals, followed by the book if there is one. The result
    // is null when no such trip is open, so it needs a check before it is used.
    const TradeStore::OpenTrip* paperEs() const { return store->openTrip(QStringLiteral("PAPER|ES")); }
    // Needs at least one closed trade, as last() on an empty list is undefined.
    const JournalTrade& lastClosed() const { return store->closedTrades().last(); }

};

TEST_F(TradeStoreTripsTest, AScaleInAveragesTheEntryAndIsOneOpenThenOneUpdate)
{
    QSignalSpy opened(store, &TradeStore::tradeOpened);
    QSignalSpy updated(store, &TradeStore::tradeUpdated);
    ASSERT_TRUE(record({.qty = 2, .price = 100.0}));
    ASSERT_TRUE(record({.qty = 1, .price = 103.0, .ms = 2000}));
    // Signals for fills wait for the writer, so the counts further down hold only after this.
    store->flushWrites();

    ASSERT_EQ(store->openTrips().size(), 1);
    const TradeStore::OpenTrip* trip = paperEs();
    ASSERT_NE(trip, nullptr);
    EXPECT_EQ(trip->posQty, 3);
    // (2 x 100 + 1 x 103) / 3 = 101.
    EXPECT_DOUBLE_EQ(trip->avgOpenPx, 101.0);
    EXPECT_DOUBLE_EQ(trip->trade.qtyMax, 3.0);
    EXPECT_EQ(trip->trade.entryFills.size(), 2);
    EXPECT_LT(trip->trade.id, 0) << "an open trip carries a provisional id";
    EXPECT_DOUBLE_EQ(trip->trade.multiplier, 50.0);
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(updated.size(), 1);
}

TEST_F(TradeStoreTripsTest, AClosedTripIsPricedWithItsRiskToThePlannedStop)
{
    struct Case {
        const char* name;
        double stop;
        std::vector<Fill> fills;
        double gross;
        double risk; // NaN: no risk, no R
        double r;
    };
    // Risk is the distance from the average entry to the stop, times the peak size, times 50. The
    // first case risks 2 x 2 x 50 = 200 and earns 3 x 2 x 50 = 300, hence 1.5 R. In the scale-in
    // case the base moves to 101 and the peak is 3, so risk is 3 x 3 x 50 = 450; selling one
    // contract early does not shrink it.
    const std::vector<Case> cases = {
        {"long 2 with stop 98 closed at 103", 98.0,
         {{.qty = 2, .price = 100.0}, {.side = "SELL", .qty = 2, .price = 103.0, .ms = 2000}}, 300.0, 200.0, 1.5},
        {"a stop at the entry is no risk", 100.0,
         {{.qty = 2, .price = 100.0}, {.side = "SELL", .qty = 2, .price = 103.0, .ms = 2000}}, 300.0, kNaN, kNaN},
        {"a stop of 0 is no stop", 0.0,
         {{.qty = 2, .price = 100.0}, {.side = "SELL", .qty = 2, .price = 103.0, .ms = 2000}}, 300.0, kNaN, kNaN},
        {"scale-ins move the base, the peak size scales it", 98.0,
         {{.qty = 2, .price = 100.0},
          {.qty = 1, .price = 103.0, .ms = 1500},
          {.side = "SELL", .qty = 1, .price = 104.0, .ms = 1800},
          {.side = "SELL", .qty = 2, .price = 104.0, .ms = 2000}},
         450.0, 450.0, 1.0},
        {"short stopped out above the entry", 102.0,
         {{.side = "SELL", .qty = 1, .price = 100.0}, {.qty = 1, .price = 102.0, .ms = 2000}}, -100.0, 100.0, -1.0},
    };
    for (const Case& c : cases) {
        // Each case starts flat, so its own trade is the only closed one to look at.
        store->clearTradesForTests();
        // A target keeps the plan alive when the stop itself counts as absent.
        store->setPlannedStopTarget(QStringLiteral("ES"), c.stop, 110.0, QStringLiteral("PAPER"), QString());
        for (const Fill& f : c.fills)
            ASSERT_TRUE(record(f)) << c.name;
        store->flushWrites();
        ASSERT_TRUE(store->openTrips().isEmpty()) << c.name;
        ASSERT_EQ(store->closedTrades().size(), 1) << c.name;
        const JournalTrade& trade = lastClosed();
        EXPECT_EQ(trade.closeMs, 2000) << c.name;
        EXPECT_DOUBLE_EQ(trade.grossPnl, c.gross) << c.name;
        EXPECT_DOUBLE_EQ(trade.netPnl, c.gross) << c.name;
        // NaN equals nothing, itself included, so absent risk has to be tested with isnan and not
        // by comparison.
        if (std::isnan(c.risk)) {
            EXPECT_TRUE(std::isnan(trade.initialRisk)) << c.name;
            EXPECT_TRUE(std::isnan(trade.rMultiple)) << c.name;
        } else {
            EXPECT_DOUBLE_EQ(trade.initialRisk, c.risk) << c.name;
            EXPECT_DOUBLE_EQ(trade.rMultiple, c.r) << c.name;
        }
    }
}

TEST_F(TradeStoreTripsTest, AClosedTripIsWrittenAndAnnouncedUnderItsRowId)
{
    QList<std::pair<qint64, qint64>> events; // (old, new) for an id change, (0, id) for a close
    bool storedAtClose = false;
    // Plain slots instead of spies, because the order between the two signals matters and the row
    // has to be looked up at the very moment of the close.
    const QMetaObject::Connection onIdChanged = QObject::connect(
        store, &TradeStore::tradeIdChanged, [&](qint64 oldId, qint64 newId) { events.append({oldId, newId}); });
    const QMetaObject::Connection onClosed = QObject::connect(store, &TradeStore::tradeClosed, [&](qint64 id) {
        events.append({0, id});
        storedAtClose = committedRowExists(id);
    });
    QSignalSpy opened(store, &TradeStore::tradeOpened);
    store->setPlannedStopTarget(QStringLiteral("ES"), 98.0, kNaN, QStringLiteral("PAPER"), QString());
    // With the writer held, both fills are booked in memory while nothing is committed, which
    // makes the silence checked below certain and not a matter of timing.
    TradeStoreTestHooks::holdWriter(*store, true);
    ASSERT_TRUE(record({.qty = 2, .price = 100.0, .ms = 5000}));
    ASSERT_TRUE(record({.side = "SELL", .qty = 2, .price = 103.0, .ms = 9000}));
    // Nothing is told while the writer has not committed it.
    EXPECT_EQ(opened.size(), 0);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_FALSE(logged("Journal round trip closed"));
    TradeStoreTestHooks::holdWriter(*store, false);
    store->flushWrites();
    // The slots refer to locals of this test and must not stay connected past its end.
    QObject::disconnect(onIdChanged);
    QObject::disconnect(onClosed);
    EXPECT_TRUE(storedAtClose) << "the row is in journal.db when its close is told";

    ASSERT_EQ(opened.size(), 1);
    // The opening is still told under the provisional id, although the trip had already closed in
    // memory by then.
    const qint64 provisional = opened.first().first().toLongLong();
    const int64_t id = lastClosed().id;
    ASSERT_GT(id, 0) << "the write gives the trade its row id";
    ASSERT_EQ(events.size(), 2);
    // The id change comes before the close, so a listener that tracks trades by id has already
    // switched when the close names the row id.
    EXPECT_EQ(events[0], std::make_pair(provisional, qint64(id)));
    EXPECT_EQ(events[1], std::make_pair(qint64(0), qint64(id)));
    EXPECT_EQ(store->lastClosedId(), id);
    // No close is left waiting for its write.
    EXPECT_EQ(store->pendingCloseCount(), 0);
    EXPECT_TRUE(logged("Journal round trip closed — ES LONG x2 net $300.00 (id " + std::to_string(id) + ")"));

    // Reads the rows from the database and not from the store's memory, to show that result, R and
    // fills survive the write.
    const QList<JournalTrade> rows = JournalDb::instance().loadTrades();
    const auto row = std::find_if(rows.cbegin(), rows.cend(), [&](const JournalTrade& t) { return t.id == id; });
    ASSERT_NE(row, rows.cend());
    EXPECT_EQ(row->account, QStringLiteral("PAPER"));
    EXPECT_EQ(row->symbol, QStringLiteral("ES"));
    EXPECT_EQ(row->closeMs, 9000);
    EXPECT_DOUBLE_EQ(row->grossPnl, 300.0);
    EXPECT_DOUBLE_EQ(row->rMultiple, 1.5);
    ASSERT_EQ(row->entryFills.size(), 1);
    ASSERT_EQ(row->exitFills.size(), 1);
    EXPECT_EQ(row->entryFills.first().qty, 2);
    // Fill quantities are signed: sells are negative, in entries and exits alike.
    EXPECT_EQ(row->exitFills.first().qty, -2);
}

TEST_F(TradeStoreTripsTest, AFillThroughFlatClosesTheTripAndOpensTheOtherWay)
{
    QSignalSpy opened(store, &TradeStore::tradeOpened);
    ASSERT_TRUE(record({.qty = 2, .price = 100.0, .orderId = QStringLiteral("A1")}));
    // The long of 2 is closed and the other 3 open a short. The fee is split by quantity, 5 x 2 /
    // 5 = 2 to the exit and 3 to the new entry, so nothing is charged twice. Both parts keep the
    // order id.
    ASSERT_TRUE(record({.side = "SELL", .qty = 5, .price = 102.0, .ms = 2000, .fee = 5.0,
                        .orderId = QStringLiteral("B7")}));
    store->flushWrites();

    ASSERT_EQ(store->closedTrades().size(), 1);
    const JournalTrade& closed = lastClosed();
    ASSERT_EQ(closed.exitFills.size(), 1);
    EXPECT_EQ(closed.exitFills.first().qty, -2);
    EXPECT_DOUBLE_EQ(closed.exitFills.first().fee, 2.0);
    EXPECT_EQ(closed.exitFills.first().orderId, QStringLiteral("B7"));
    // 2 points x 2 contracts x 50 = 200, less the exit's share of the fee, as the entry was free.
    EXPECT_DOUBLE_EQ(closed.grossPnl, 200.0);
    EXPECT_DOUBLE_EQ(closed.fees, 2.0);
    EXPECT_DOUBLE_EQ(closed.netPnl, 198.0);

    const TradeStore::OpenTrip* rest = paperEs();
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->posQty, -3);
    EXPECT_DOUBLE_EQ(rest->avgOpenPx, 102.0);
    EXPECT_EQ(rest->trade.direction, -1);
    // The new trip begins at the time and price of the fill that crossed zero.
    EXPECT_EQ(rest->trade.openMs, 2000);
    ASSERT_EQ(rest->trade.entryFills.size(), 1);
    EXPECT_EQ(rest->trade.entryFills.first().qty, -3);
    EXPECT_DOUBLE_EQ(rest->trade.entryFills.first().fee, 3.0);
    EXPECT_EQ(rest->trade.entryFills.first().orderId, QStringLiteral("B7"));
    ASSERT_EQ(opened.size(), 2);
    const qint64 firstId = opened[0].first().toLongLong();
    EXPECT_EQ(opened[1].first().toLongLong(), rest->trade.id);
    EXPECT_LT(rest->trade.id, firstId) << "provisional ids count down and are never reused";
}

TEST_F(TradeStoreTripsTest, ARepeatedImportKeyIsRefusedBeforeAndAfterTheClose)
{
    const QString source = QStringLiteral("csv");
    // Keys used by an earlier test or run may still be in journal.db and would have the first fill
    // refused.
    const QString opening = freshKey();
    const QString closing = freshKey();
    ASSERT_TRUE(record({.qty = 2, .source = source, .importKey = opening}));
    EXPECT_FALSE(record({.qty = 2, .ms = 1100, .source = source, .importKey = opening}));
    EXPECT_EQ(paperEs()->trade.entryFills.size(), 1) << "a refused repeat changes nothing";
    EXPECT_TRUE(record({.qty = 1, .ms = 1200, .source = QStringLiteral("other"), .importKey = opening}))
        << "the key belongs to its source";

    // The two accepted buys make 3, so this sell closes the trip and takes its own key.
    ASSERT_TRUE(record({.side = "SELL", .qty = 3, .ms = 1300, .source = source, .importKey = closing}));
    ASSERT_TRUE(store->openTrips().isEmpty());
    // There is no flush before the repeats, so the refusal must not depend on the write being
    // finished. If this one were booked, it would open a fresh trip.
    EXPECT_FALSE(record({.qty = 2, .ms = 1400, .source = source, .importKey = opening}));
    EXPECT_FALSE(record({.side = "SELL", .qty = 3, .ms = 1500, .source = source, .importKey = closing}));
    EXPECT_TRUE(store->openTrips().isEmpty());
}

TEST_F(TradeStoreTripsTest, ARefusedFillLeavesItsImportKeyUnused)
{
    const QString key = freshKey();
    // A key is used up only by a fill that is booked. After two refusals the same key still works,
    // so a corrected row can be imported again.
    EXPECT_FALSE(record({.price = kNaN, .source = QStringLiteral("csv"), .importKey = key}));
    EXPECT_FALSE(record({.side = "HOLD", .source = QStringLiteral("csv"), .importKey = key}));
    EXPECT_TRUE(record({.source = QStringLiteral("csv"), .importKey = key}));
}

TEST_F(TradeStoreTripsTest, FillsThatCannotBeBookedAreRefusedAndChangeNothing)
{
    // Each case spoils one field of the default fill. Infinite values are listed beside NaN
    // because an infinite price passes a test for being above 0.
    const std::vector<std::pair<const char*, Fill>> cases = {
        {"quantity 0", {.qty = 0}},
        {"negative quantity", {.qty = -2}},
        {"price 0", {.price = 0.0}},
        {"negative price", {.price = -1.0}},
        {"NaN price", {.price = kNaN}},
        {"infinite price", {.price = kInf}},
        {"NaN fee", {.fee = kNaN}},
        {"infinite fee", {.fee = -kInf}},
        {"NaN intent price", {.intentPrice = kNaN}},
        {"empty symbol", {.symbol = QString()}},
        {"unknown side", {.side = "HOLD"}},
        {"no side", {.side = ""}},
    };
    QSignalSpy opened(store, &TradeStore::tradeOpened);
    for (const auto& [name, fill] : cases) {
        EXPECT_FALSE(record(fill)) << name;
        // Checked after each case, so a fill that slips through is reported under its own name.
        EXPECT_TRUE(store->openTrips().isEmpty()) << name;
    }
    EXPECT_TRUE(store->closedTrades().isEmpty());
    EXPECT_EQ(opened.size(), 0);
    EXPECT_TRUE(logged("Journal fill refused — unknown side \"HOLD\" for ES"));
}

TEST_F(TradeStoreTripsTest, SideTextsFollowTheHouseRule)
{
    // Case and surrounding blanks do not matter. "buy to cover" is a buy even though it ends a
    // short, as the sign follows the direction of the order and not what it does to the position.
    const std::vector<std::pair<const char*, int>> cases = {
        {"SLD", -1}, {"short", -1}, {"Sell", -1}, {" ss ", -1},
        {"BOT", 1},  {"buy to cover", 1}, {"b", 1},
    };
    for (const auto& [side, sign] : cases) {
        // Without this the fills would add up, and the size would no longer show the sign of a
        // single side text.
        store->clearTradesForTests();
        ASSERT_TRUE(record({.side = side, .qty = 2})) << side;
        ASSERT_NE(paperEs(), nullptr) << side;
        EXPECT_EQ(paperEs()->posQty, 2 * sign) << side;
    }
}

TEST_F(TradeStoreTripsTest, ANegativeFeeIsARebateAndABlankSymbolIsRefused)
{
    ASSERT_TRUE(record({.qty = 2, .fee = -0.5}));
    // The rebate lowers the fees below zero, which raises the net result.
    EXPECT_DOUBLE_EQ(paperEs()->trade.fees, -0.5);

    QSignalSpy opened(store, &TradeStore::tradeOpened);
    // The symbol is trimmed before it is tested for being empty; otherwise blanks would open a
    // trip under the key looked up below.
    EXPECT_FALSE(record({.symbol = QStringLiteral("   ")}));
    EXPECT_FALSE(record({.symbol = QStringLiteral("\t")}));
    EXPECT_EQ(store->openTrip(QStringLiteral("PAPER|")), nullptr);
    EXPECT_EQ(store->openTrips().size(), 1);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(TradeStoreTripsTest, TheShortFormStampsTheDepthClockAndCarriesNoImportKey)
{
    // The short form takes no time argument, so the fill gets the depth clock's time, and the trip
    // opens at that same time.
    setDepthClockMs(1'700'000'123'456);
    store->recordFill(QStringLiteral("es"), QStringLiteral("BUY"), 1, 100.0, 1.25, QStringLiteral("P9"), 99.75,
                      QStringLiteral("paper"), int32_t(FeeSource::Estimated), QString());
    // Put back so that later tests do not stamp their fills with this time.
    setDepthClockMs(0);
    ASSERT_NE(paperEs(), nullptr);
    const JournalFill& fill = paperEs()->trade.entryFills.first();
    EXPECT_EQ(fill.unixMs, 1'700'000'123'456);
    EXPECT_EQ(paperEs()->trade.openMs, 1'700'000'123'456);
    EXPECT_DOUBLE_EQ(fill.intentPrice, 99.75);
    EXPECT_EQ(fill.feeSource, int32_t(FeeSource::Estimated));
    EXPECT_TRUE(fill.source.isEmpty());
    EXPECT_TRUE(fill.importKey.isEmpty());
}

TEST_F(TradeStoreTripsTest, APlanWaitsForTheNextTripOfItsOwnTripKeyOnly)
{
    struct Case {
        const char* name;
        QString account;
        QString symbol;
        QString book;
        bool pickedUp;
    };
    // Account and symbol are trimmed and put in capitals before the key is built, so " paper " and
    // "es " reach the PAPER trip in ES. A difference in any one part of the key leaves the plan
    // waiting elsewhere.
    const std::vector<Case> cases = {
        {"same key, other spelling", QStringLiteral(" paper "), QStringLiteral("es "), QString(), true},
        {"other account", QStringLiteral("LIVE"), QStringLiteral("ES"), QString(), false},
        {"other book", QStringLiteral("PAPER"), QStringLiteral("ES"), QStringLiteral("Drill 2"), false},
        {"other symbol", QStringLiteral("PAPER"), QStringLiteral("NQ"), QString(), false},
    };
    for (const Case& c : cases) {
        store->clearTradesForTests();
        store->setPlannedStopTarget(c.symbol, 98.0, 110.0, c.account, c.book);
        // The default fill opens the PAPER trip in ES without a book, the only key a case has to
        // hit.
        ASSERT_TRUE(record({}));
        const JournalTrade& trade = paperEs()->trade;
        EXPECT_EQ(std::isnan(trade.plannedStop), !c.pickedUp) << c.name;
        EXPECT_EQ(std::isnan(trade.plannedTarget), !c.pickedUp) << c.name;
    }

    // A plan is used once: the next trip under the key starts without it.
    store->clearTradesForTests();
    store->setPlannedStopTarget(QStringLiteral("ES"), 98.0, 110.0, QStringLiteral("PAPER"), QString());
    ASSERT_TRUE(record({}));
    // Brings the trip to flat, so the next buy starts a new one that would show a plan left
    // behind.
    ASSERT_TRUE(record({.side = "SELL", .ms = 2000}));
    ASSERT_TRUE(record({.ms = 3000}));
    EXPECT_TRUE(std::isnan(paperEs()->trade.plannedStop));
}

TEST_F(TradeStoreTripsTest, APlanOnAnOpenTripReplacesBothValuesAndIsAnnounced)
{
    ASSERT_TRUE(record({}));
    store->setPlannedStopTarget(QStringLiteral("ES"), 98.0, 110.0, QStringLiteral("PAPER"), QString());
    // Lets the signals of the fill and of the first plan go out before the spy is attached, so
    // that only the next change is counted.
    store->flushWrites();
    QSignalSpy updated(store, &TradeStore::tradeUpdated);
    store->setPlannedStopTarget(QStringLiteral("ES"), 99.0, kNaN, QStringLiteral("PAPER"), QString());
    store->flushWrites();
    EXPECT_DOUBLE_EQ(paperEs()->trade.plannedStop, 99.0);
    EXPECT_TRUE(std::isnan(paperEs()->trade.plannedTarget)) << "an absent value overwrites";
    EXPECT_EQ(updated.size(), 1);

    // A stop of 0 and an infinite target both count as absent. With neither value given the call
    // does nothing, whereas one valid value replaces the pair.
    store->setPlannedStopTarget(QStringLiteral("ES"), 0.0, kInf, QStringLiteral("PAPER"), QString());
    EXPECT_DOUBLE_EQ(paperEs()->trade.plannedStop, 99.0) << "nothing given clears nothing";
    EXPECT_EQ(updated.size(), 1);
}

TEST_F(TradeStoreTripsTest, ClearingAPlanDropsTheSimulatorsWaitingPlan)
{
    store->setPlannedStopTarget(QStringLiteral("ES"), 98.0, 110.0, QStringLiteral("SIM"), QStringLiteral("R1"));
    // The call takes no account: symbol and book are enough to find the plan waiting for SIM.
    store->clearPlannedStopTarget(QStringLiteral("es"), QStringLiteral("R1"));
    ASSERT_TRUE(record({.account = QStringLiteral("SIM"), .book = QStringLiteral("R1")}));
    const TradeStore::OpenTrip* trip = store->openTrip(QStringLiteral("SIM|ES|R1"));
    ASSERT_NE(trip, nullptr);
    EXPECT_TRUE(std::isnan(trip->trade.plannedStop));
}

TEST_F(TradeStoreTripsTest, MarksTrackOpenPnlAndExtremesAndAnnounceAtMostTwicePerSecond)
{
    int64_t now = 50'000;
    // The test moves the time by hand, so the announcing interval can be checked without sleeping.
    store->setWallClock([&] { return now; });
    ASSERT_TRUE(record({.qty = 2, .price = 100.0, .ms = 40'000, .fee = 4.0}));
    store->flushWrites();
    QSignalSpy updated(store, &TradeStore::tradeUpdated);

    struct Mark {
        int64_t at;
        double price;
        int updatesSoFar;
    };
    // The second mark comes 200 ms after the first announcement, too early for another; the third
    // comes 520 ms after it and is told. Marks go out without a flush, unlike fills.
    const Mark marks[] = {{50'000, 101.0, 1}, {50'200, 99.0, 1}, {50'520, 102.0, 2}};
    for (const Mark& m : marks) {
        now = m.at;
        store->markPrice(QStringLiteral(" es"), m.price);
        EXPECT_EQ(updated.size(), m.updatesSoFar) << m.at;
    }
    const JournalTrade& trade = paperEs()->trade;
    EXPECT_DOUBLE_EQ(trade.grossPnl, 200.0);
    EXPECT_DOUBLE_EQ(trade.netPnl, 196.0);
    // Both extremes are gross, without the fee of 4, and their times count from the opening at
    // 40,000. The best is 2 points x 2 x 50 at 50,520. The worst, 1 point against, comes from the
    // mark that was not announced: the limit applies to signals, not to bookkeeping.
    EXPECT_DOUBLE_EQ(trade.mfe, 200.0);
    EXPECT_EQ(trade.timeToMfeMs, 10'520);
    EXPECT_DOUBLE_EQ(trade.mae, -100.0);
    EXPECT_EQ(trade.timeToMaeMs, 10'200);

    // Well past the interval, so the missing announcement is due to the price and not to the
    // limit.
    now = 60'000;
    store->markPrice(QStringLiteral("ES"), kNaN);
    store->markPrice(QStringLiteral("ES"), 0.0);
    EXPECT_DOUBLE_EQ(paperEs()->trade.grossPnl, 200.0) << "an unreadable price marks nothing";
    EXPECT_EQ(updated.size(), 2);
}

// On the wall clock: a burst of marks inside one window, then silence. The journal's live
// row ends on the burst's last mark within the window, and each window tells one change.
TEST_F(TradeStoreTripsTest, TheLiveRowEndsOnTheLastMarkOfABurstTellingOncePerWindow)
{
    ASSERT_TRUE(record({.qty = 2, .price = 100.0, .fee = 4.0}));
    store->flushWrites();
    JournalBlotterModel rows;
    ASSERT_EQ(rows.rowCount(), 1);
    // Reads the text the row shows, which changes only when the model refreshes, not when the
    // trade does.
    const auto net = [&] { return rows.data(rows.index(0, BlotterNet)).toString().toStdString(); };
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> toldAt;
    // The model is the context object, so the slot is dropped along with it at the end of the
    // test.
    QObject::connect(store, &TradeStore::tradeUpdated, &rows, [&] { toldAt.push_back(clock.elapsed()); });
    QSignalSpy refreshed(&rows, &QAbstractItemModel::modelReset);

    // The first print of a burst is told at once and reaches the row.
    store->markPrice(QStringLiteral("ES"), 101.0);
    // The count is read before the event loop runs, so the announcement was made inside markPrice
    // itself. The row follows later and has to be waited for.
    ASSERT_EQ(toldAt.size(), 1u);
    ASSERT_TRUE(refreshed.wait(1000));
    EXPECT_EQ(net(), "+$96.00");

    // The rest of the burst, 30 ms apart, the row free to repaint between prints; ES is 50
    // dollars a point.
    const double rest[] = {99.0, 100.5, 102.25, 100.75};
    QTimer burst;
    burst.setInterval(30);
    qsizetype next = 0;
    qint64 lastMarkAt = 0;
    QObject::connect(&burst, &QTimer::timeout, &rows, [&] {
        store->markPrice(QStringLiteral("ES"), rest[next++]);
        if (next < qsizetype(std::size(rest)))
            return;
        burst.stop();
        lastMarkAt = clock.elapsed();
    });
    // Connected after the marking slot. Qt calls slots in the order they were connected, so a
    // timeout counted here has already placed its mark.
    QSignalSpy printed(&burst, &QTimer::timeout);
    burst.start();
    // wait() runs the event loop, without which the timer could not fire.
    while (printed.size() < qsizetype(std::size(rest)) && printed.wait(1000)) {
    }
    ASSERT_EQ(printed.size(), qsizetype(std::size(rest)));
    // The checks that follow make sense only if the whole burst fell inside the first window; on a
    // machine too slow for that, the test stops here.
    ASSERT_LT(lastMarkAt, TradeStore::kMarkThrottleMs) << "the burst fits one window";
    EXPECT_EQ(toldAt.size(), 1u) << "nothing more is told inside the window";

    // 0.75 points x 2 x 50 = 75, less the fee of 4.
    const std::string last = "+$71.00";
    // A refresh may still show an earlier mark, so the loop goes on until the text is right or a
    // wait runs out.
    while (net() != last && refreshed.wait(2 * TradeStore::kMarkThrottleMs)) {
    }
    ASSERT_EQ(net(), last) << "the row ends on the last mark";
    // The 250 ms leave room for timer delay and the model's refresh.
    EXPECT_LE(clock.elapsed() - lastMarkAt, TradeStore::kMarkThrottleMs + 250) << "within the window";
    ASSERT_EQ(toldAt.size(), 2u);
    // The clock counts whole milliseconds, so a full window can read as one less.
    EXPECT_GE(toldAt[1] - toldAt[0], TradeStore::kMarkThrottleMs - 1) << "one change per window";

    // A mark right after the window's change waits for the end of the next window.
    store->markPrice(QStringLiteral("ES"), 101.5);
    // An announcement at the end of a window starts the next one, so this mark is held back
    // although the row was quiet before it.
    EXPECT_EQ(toldAt.size(), 2u);
    QSignalSpy told(store, &TradeStore::tradeUpdated);
    ASSERT_TRUE(told.wait(2 * TradeStore::kMarkThrottleMs));
    ASSERT_EQ(toldAt.size(), 3u);
    EXPECT_GE(toldAt[2] - toldAt[1], TradeStore::kMarkThrottleMs - 1);
    ASSERT_TRUE(refreshed.wait(1000));
    // 1.5 points x 2 x 50 = 150, less the fee of 4.
    EXPECT_EQ(net(), "+$146.00");
}

TEST_F(TradeStoreTripsTest, AMarkWithoutAnAccountSkipsTheSimulatorsTrips)
{
    ASSERT_TRUE(record({.price = 100.0}));
    ASSERT_TRUE(record({.price = 100.0, .account = QStringLiteral("SIM"), .book = QStringLiteral("R1")}));
    // Looks the trip up at each call, so every check reads the current value.
    const auto simGross = [&] { return store->openTrip(QStringLiteral("SIM|ES|R1"))->trade.grossPnl; };

    // The simulator runs on its own prices, so a mark that names no account must leave its trips
    // alone; they move only when account and book are both given.
    store->markPrice(QStringLiteral("ES"), 101.0);
    EXPECT_DOUBLE_EQ(paperEs()->trade.grossPnl, 50.0);
    EXPECT_DOUBLE_EQ(simGross(), 0.0);

    // Account and symbol match here, so the book alone keeps the mark away.
    store->markPrice(QStringLiteral("ES"), 102.0, QStringLiteral("SIM"), QStringLiteral("R2"));
    EXPECT_DOUBLE_EQ(simGross(), 0.0) << "another book";
    store->markPrice(QStringLiteral("ES"), 102.0, QStringLiteral("SIM"), QStringLiteral("R1"));
    EXPECT_DOUBLE_EQ(simGross(), 100.0);
    EXPECT_DOUBLE_EQ(paperEs()->trade.grossPnl, 50.0) << "a named account marks only its own trips";
}

TEST_F(TradeStoreTripsTest, OpenPnlIsTheRealizedPartNetOfFeesLeavingOutAnAccount)
{
    ASSERT_TRUE(record({.qty = 3, .price = 100.0, .fee = 3.0}));
    ASSERT_TRUE(record({.side = "SELL", .qty = 1, .price = 102.0, .ms = 2000, .fee = 1.0}));
    ASSERT_TRUE(record({.fee = 2.0, .account = QStringLiteral("SIM")}));
    // Two points on one contract at 50 a point, less the 4 paid so far.
    EXPECT_DOUBLE_EQ(store->openPnl(QStringLiteral("sim")), 96.0);
    // With no account left out, the SIM trip adds its fee of 2 as a loss: 96 - 2 = 94.
    EXPECT_DOUBLE_EQ(store->openPnl(QString()), 94.0);
}

TEST_F(TradeStoreTripsTest, AFailedCloseKeepsItsProvisionalIdAndItsImportKeys)
{
    const QString key = freshKey();
    QSignalSpy changed(store, &TradeStore::tradeIdChanged);
    QSignalSpy closed(store, &TradeStore::tradeClosed);
    // From here on the close cannot be written, so the trade gets no row id.
    TradeStoreTestHooks::setFailCloseWrites(*store, true);
    ASSERT_TRUE(record({.source = QStringLiteral("csv"), .importKey = key}));
    const int64_t provisional = paperEs()->trade.id;
    ASSERT_TRUE(record({.side = "SELL", .ms = 2000}));
    store->flushWrites();

    ASSERT_EQ(store->closedTrades().size(), 1);
    EXPECT_EQ(lastClosed().id, provisional);
    // The trade is listed as closed but still counts as waiting for its write.
    EXPECT_EQ(store->pendingCloseCount(), 1);
    EXPECT_EQ(changed.size(), 0);
    ASSERT_EQ(closed.size(), 1);
    // The close is announced all the same, under the provisional id, so listeners do not wait for
    // an id change that never comes.
    EXPECT_EQ(closed.first().first().toLongLong(), provisional);
    EXPECT_FALSE(record({.ms = 3000, .source = QStringLiteral("csv"), .importKey = key}))
        << "a held trade's fills still count in this session";
}

TEST_F(TradeStoreTripsTest, ListsShowOpenTripsFirstThenClosedTradesNewestFirst)
{
    const auto closedTrade = [](int64_t id, int64_t closeMs) {
        JournalTrade trade;
        trade.id = id;
        trade.account = QStringLiteral("PAPER");
        trade.symbol = QStringLiteral("NQ");
        trade.direction = 1;
        trade.openMs = closeMs - 10;
        trade.closeMs = closeMs;
        return trade;
    };
    // Close times 300, 100 and 200 match neither the order of ids nor that of storing, so the
    // expected 7, 9, 8 can only come from sorting by close time.
    store->storeTrade(closedTrade(7, 300));
    store->storeTrade(closedTrade(8, 100));
    store->storeTrade(closedTrade(9, 200));
    JournalTrade noted = closedTrade(8, 100);
    noted.note = QStringLiteral("kept in place");
    // Storing id 8 again replaces the trade; the list further down still has three closed ones.
    store->storeTrade(noted);
    ASSERT_TRUE(record({}));
    // The first fill's fee is reported and this one's is estimated. One estimated fill is enough
    // to flag the whole trip.
    store->recordFill(QStringLiteral("ES"), QStringLiteral("BUY"), 1, 100.0, 0.0, QString(), 0.0,
                      QStringLiteral("PAPER"), 1500, QString(), QString(), int32_t(FeeSource::Estimated), QString());
    const int64_t openId = paperEs()->trade.id;

    QList<int64_t> ids;
    for (const JournalTrade& trade : store->trades(TradeFilter{}))
        ids.append(trade.id);
    // The open trip leads although its fills carry later times than all the closes, and it would
    // lead with earlier ones too, since open trips form a group of their own.
    EXPECT_EQ(ids, (QList<int64_t>{openId, 7, 9, 8}));

    TradeFilter closedOnly;
    closedOnly.includeOpen = false;
    EXPECT_EQ(store->trades(closedOnly).size(), 3);

    const JournalTrade listedOpen = store->trades(TradeFilter{}).first();
    EXPECT_TRUE(listedOpen.feesEstimated) << "open copies carry fee flags from their fills";
    EXPECT_FALSE(listedOpen.feesMissing);

    JournalTrade found;
    // The lookup covers closed and open trades alike. An unknown id gives false, so the result
    // must be checked before the trade is used.
    ASSERT_TRUE(store->tradeById(8, found));
    EXPECT_EQ(found.note, QStringLiteral("kept in place"));
    ASSERT_TRUE(store->tradeById(openId, found));
    EXPECT_TRUE(found.isOpen());
    EXPECT_TRUE(found.feesEstimated);
    EXPECT_FALSE(store->tradeById(424242, found));
}

} // namespace
} // namespace veltrane
