// The store's writes on its writer thread: what lands in journal.db, read on a
// connection of the test's own (it sees committed rows only), and the round
// trips and statistics the calling thread keeps for each shape of fills.
#include "journal/TradeStore.h"
#include "journal/TradeStoreTestHooks.h"

#include "journal/JournalDb.h"

#include "GuiThreadStatements.h"
#include "JournalStoreFixture.h"
#include "JournalViewsTestSupport.h"
#include "services/tests/ChildTestProcess.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace veltrane {
namespace {

struct WriterFill {
    const char* side;
    int qty;
    double price;
    double fee = 0.0;
};

// Every column but the row ids of the trades on `symbols` and of their fills,
// one line a trade in close order, each symbol written as its index in
// `symbols`.
QStringList committedRowsOf(const QStringList& symbols)
{
    QStringList lines;
    const QString name = QStringLiteral("writer_test_reader");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(JournalDb::instance().path());
        if (!db.open())
            return {QStringLiteral("unreadable")};
        QSqlQuery trades(db);
        QSqlQuery fills(db);
        fills.prepare(QStringLiteral("SELECT * FROM fills WHERE trade_id = ? ORDER "
                                     "BY is_exit, unix_ms, id"));
        const QString placeholders = QStringList(symbols.size(), QStringLiteral("?")).join(QLatin1Char(','));
        trades.prepare(
            QStringLiteral("SELECT * FROM trades WHERE symbol IN (%1) ORDER BY close_ms, id").arg(placeholders));
        for (const QString& symbol : symbols)
            trades.addBindValue(symbol);
        if (!trades.exec())
            return {QStringLiteral("unreadable")};
        const auto describe = [](const QSqlRecord& record, const QStringList& skipped, const QStringList& symbols) {
            QStringList fields;
            for (int i = 0; i < record.count(); ++i) {
                const QString field = record.fieldName(i);
                if (skipped.contains(field))
                    continue;
                const QString value = field == QLatin1String("symbol")
                                          ? QString::number(symbols.indexOf(record.value(i).toString()))
                                          : record.value(i).toString();
                fields << field + QLatin1Char('=') + value;
            }
            return fields.join(QLatin1Char(' '));
        };
        while (trades.next()) {
            QString line = describe(trades.record(), {QStringLiteral("id")}, symbols);
            fills.addBindValue(trades.value(QStringLiteral("id")));
            if (!fills.exec())
                return {QStringLiteral("unreadable")};
            while (fills.next())
                line += QStringLiteral(" | ") +
                        describe(fills.record(), {QStringLiteral("id"), QStringLiteral("trade_id")}, symbols);
            lines << line;
        }
    }
    QSqlDatabase::removeDatabase(name);
    return lines;
}

int committedCount(const QString& sql, const QString& bound)
{
    int count = -1;
    const QString name = QStringLiteral("writer_test_counter");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(JournalDb::instance().path());
        if (db.open()) {
            QSqlQuery query(db);
            query.prepare(sql);
            query.addBindValue(bound);
            if (query.exec() && query.next())
                count = query.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return count;
}

// While set, the database refuses every new trade row, as a full disk would.
bool refuseTradeInserts(bool refuse)
{
    QSqlQuery query(QSqlDatabase::database(QLatin1String(JournalDb::kConnectionName), false));
    return query.exec(refuse ? QStringLiteral("CREATE TRIGGER refuse_trades BEFORE INSERT ON trades "
                                              "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")
                             : QStringLiteral("DROP TRIGGER refuse_trades"));
}

// The id of the book's closed trade on `symbol`, 0 when there is none.
int64_t closedIdOf(const TradeStore& store, const QString& symbol)
{
    for (const JournalTrade& trade : store.closedTrades())
        if (trade.symbol == symbol)
            return trade.id;
    return 0;
}

// What the recovery file of held closes holds now, as bytes.
QByteArray heldClosesFileBytes()
{
    QFile file(TradeStore::heldClosesPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class TradeStoreWriterTest : public testing_support::JournalStoreFixture {
protected:
    // A quit earlier in the process stopped the writer; these cases are about it.
    void SetUp() override
    {
        JournalStoreFixture::SetUp();
        TradeStoreTestHooks::setWriterRunning(*store, true);
    }
    void TearDown() override
    {
        TradeStoreTestHooks::setWriterRunning(*store, true);
        JournalStoreFixture::TearDown();
    }

    // Trip i on symbol i % 4 of `symbols`: two entries, a partial exit and the
    // rest, with fees; the last trip stays open after its entries. Four fills a
    // closed trip.
    void recordBurst(const QStringList& symbols, int trips, int64_t startMs)
    {
        int64_t ms = startMs;
        for (int i = 0; i < trips; ++i) {
            const QString& symbol = symbols[i % symbols.size()];
            const bool isLong = i % 3 != 0;
            const QString in = isLong ? QStringLiteral("BUY") : QStringLiteral("SELL");
            const QString out = isLong ? QStringLiteral("SELL") : QStringLiteral("BUY");
            const double px = 4000.0 + (i % 17) * 0.25;
            const QString n = QString::number(i);
            const auto fill = [&](const QString& side, int qty, double price, const QString& orderId) {
                store->recordFill(symbol, side, qty, price, 0.62 * qty, orderId, 0.0, QStringLiteral("PAPER"), ms,
                                  QString(), QString(), int32_t(FeeSource::Reported), QString());
                ms += 1000;
            };
            fill(in, 1 + i % 2, px, QStringLiteral("a") + n);
            fill(in, 1, px + 0.5, QStringLiteral("b") + n);
            if (i == trips - 1)
                break;
            fill(out, 1, px + (i % 5) - 2.0, QStringLiteral("c") + n);
            fill(out, 1 + i % 2, px + 1.25, QStringLiteral("d") + n);
        }
    }
};

TEST_F(TradeStoreWriterTest, ABurstLandsInTheDatabaseOnceEachWithTheRowsTheCallingThreadWrites)
{
    constexpr int kTrips = 1000;
    const QStringList here{QStringLiteral("WRH1"), QStringLiteral("WRH2"), QStringLiteral("WRH3"),
                           QStringLiteral("WRH4")};
    const QStringList writer{QStringLiteral("WRW1"), QStringLiteral("WRW2"), QStringLiteral("WRW3"),
                             QStringLiteral("WRW4")};

    // Inside a transaction of this thread's connection the store writes here.
    ASSERT_TRUE(JournalDb::instance().beginTransaction());
    recordBurst(here, kTrips, 10'000'000);
    ASSERT_TRUE(JournalDb::instance().endTransaction(true));
    const QStringList expected = committedRowsOf(here);
    ASSERT_EQ(expected.size(), kTrips - 1);

    store->clearTradesForTests();
    TradeStoreTestHooks::setWriterRunning(*store, true);
    const int64_t committedBefore = store->writerCommittedFills();
    recordBurst(writer, kTrips, 10'000'000);
    store->flushWrites();
    // In the book under their row ids once committed.
    ASSERT_EQ(store->closedTrades().size(), kTrips - 1);
    for (const JournalTrade& trade : store->closedTrades())
        ASSERT_GT(trade.id, 0);

    EXPECT_EQ(store->pendingCloseCount(), 0);
    EXPECT_EQ(store->writerCommittedFills() - committedBefore, 4 * (kTrips - 1));
    const QStringList written = committedRowsOf(writer);
    ASSERT_EQ(written.size(), expected.size());
    for (qsizetype i = 0; i < written.size(); ++i)
        ASSERT_EQ(written[i].toStdString(), expected[i].toStdString()) << "trade " << i;
    // Each fill once, under the row id the book gave its trade.
    EXPECT_EQ(committedCount(QStringLiteral("SELECT COUNT(*) FROM fills WHERE trade_id IN "
                                            "(SELECT id FROM trades WHERE symbol LIKE ?)"),
                             QStringLiteral("WRW%")),
              4 * (kTrips - 1));
    EXPECT_EQ(committedCount(QStringLiteral("SELECT COUNT(*) FROM (SELECT t.id FROM trades t LEFT JOIN "
                                            "fills f "
                                            "ON f.trade_id = t.id WHERE t.symbol LIKE ? GROUP BY t.id "
                                            "HAVING COUNT(f.id) <> 4)"),
                             QStringLiteral("WRW%")),
              0);
    // The ids the book announced are the rows' ids.
    QSet<int64_t> bookIds;
    for (const JournalTrade& trade : store->closedTrades())
        bookIds.insert(trade.id);
    for (const JournalTrade& row : JournalDb::instance().loadTrades()) {
        if (row.symbol.startsWith(QLatin1String("WRW"))) {
            EXPECT_TRUE(bookIds.remove(row.id)) << "row " << row.id;
        }
    }
    EXPECT_TRUE(bookIds.isEmpty());
    // The open trip's checkpoint is committed; the closed trips' are gone with
    // their closes.
    const QString openSymbol = writer[(kTrips - 1) % 4];
    EXPECT_EQ(committedCount(QStringLiteral("SELECT COUNT(*) FROM open_trips WHERE symbol = ?"), openSymbol), 1);
    for (const QString& symbol : writer) {
        if (symbol == openSymbol)
            continue;
        EXPECT_EQ(committedCount(QStringLiteral("SELECT COUNT(*) FROM open_trips WHERE symbol = ?"), symbol), 0);
    }
}

// The writer hands the rows and trades it wrote back for the next posts: a trip booked
// on them, after one with a plan, a note, a tag and an entry snapshot, carries none of those.
// One round trip of a broker export, long 1 at 100 out at 101, booked with the writer held:
// an import's closes are in the book at once, their writes still with the writer. The
// import's tag is made before, so that nothing of the import waits for the writer.
void importHeldRoundTrip(TradeStore& store, const QString& symbol, const QString& source, const QString& inKey,
                         const QString& outKey)
{
    const QString tag = QStringLiteral("Writer test import");
    const QList<JournalTag>& tags = store.tags();
    if (std::none_of(tags.cbegin(), tags.cend(), [&tag](const JournalTag& known) { return known.name == tag; }))
        store.createTag(tag, int32_t(TagKind::Context), 3, 0);
    ImportedFill in;
    in.unixMs = 1'000;
    in.symbol = symbol;
    in.side = QStringLiteral("BUY");
    in.qty = 1;
    in.price = 100.0;
    in.account = QStringLiteral("ACCT");
    in.importKey = inKey;
    ImportedFill out = in;
    out.unixMs = 2'000;
    out.side = QStringLiteral("SELL");
    out.price = 101.0;
    out.importKey = outKey;
    TradeStoreTestHooks::holdWriter(store, true);
    store.importFills({in, out}, QStringLiteral("ACCT"), tag, source);
}

// A trade deleted while its close is still with the writer keeps its fills' import keys
// forgotten once the close lands, without the delete waiting for it: the same broker fills
// may be imported again. Its undo knows them again.
TEST_F(TradeStoreWriterTest, ATradeDeletedWhileItsCloseIsWithTheWriterKeepsItsKeysForgotten)
{
    const QString source = QStringLiteral("broker-del");
    const QString stem = QUuid::createUuid().toString(QUuid::Id128).left(8);
    const QString in = stem + QStringLiteral("-in");
    const QString out = stem + QStringLiteral("-out");
    const QString symbol = QStringLiteral("KEYZ");
    importHeldRoundTrip(*store, symbol, source, in, out);
    int64_t id = 0;
    for (const JournalTrade& trade : store->closedTrades())
        if (trade.symbol == symbol)
            id = trade.id;
    ASSERT_GT(id, 0);
    ASSERT_TRUE(store->deleteTrade(id)) << "while the writer still holds its close";
    TradeStoreTestHooks::holdWriter(*store, false);
    store->flushWrites();
    for (const QString& key : {in, out})
        EXPECT_FALSE(store->holdsFillKey(source, key)) << key.toStdString();
    EXPECT_TRUE(store->acceptsFill(symbol, QStringLiteral("BUY"), 1, 100.0, 0.0, 0.0, source, in));

    EXPECT_EQ(testing_support::undoneDelete(*store), id);
    EXPECT_TRUE(store->holdsFillKey(source, in));
}

// A close the writer refuses after its trade was deleted is held like any refused close; the
// undo brings back that held close, so the book holds the trade once, under the id it is held
// by, and under its row's id once the retry stores it.
TEST_F(TradeStoreWriterTest, AnUndoAfterTheWriterRefusedTheDeletedTradesCloseBringsBackTheHeldClose)
{
    const QString symbol = QStringLiteral("HELDZ");
    const auto inBook = [&] {
        QList<int64_t> ids;
        for (const JournalTrade& trade : store->closedTrades())
            if (trade.symbol == symbol)
                ids.append(trade.id);
        return ids;
    };
    const QString stem = QUuid::createUuid().toString(QUuid::Id128).left(8);
    importHeldRoundTrip(*store, symbol, QStringLiteral("broker-held"), stem + QStringLiteral("-in"),
                        stem + QStringLiteral("-out"));
    ASSERT_EQ(inBook().size(), 1);
    ASSERT_TRUE(store->deleteTrade(inBook().first()));
    ASSERT_TRUE(refuseTradeInserts(true));
    TradeStoreTestHooks::holdWriter(*store, false);
    store->flushWrites();
    ASSERT_TRUE(refuseTradeInserts(false));
    ASSERT_EQ(store->pendingCloseCount(), 1);
    EXPECT_EQ(store->pendingDeleteId(), 0) << "no row to delete";

    const int64_t restored = testing_support::undoneDelete(*store);
    EXPECT_LT(restored, 0) << "back under the id its close is held by";
    EXPECT_EQ(inBook(), QList<int64_t>{restored});
    TradeStoreTestHooks::retryHeldCloses(*store);
    ASSERT_EQ(store->pendingCloseCount(), 0);
    ASSERT_EQ(inBook().size(), 1) << "one trade, not the undone one and the held one";
    EXPECT_EQ(testing_support::readJournalFile(
                  QStringLiteral("SELECT symbol FROM trades WHERE id = %1").arg(inBook().first()))
                  .toString(),
              symbol);
}

TEST_F(TradeStoreWriterTest, ATripBookedOnTheWritersSparesCarriesNothingOfTheTripBefore)
{
    // A writer of its own: the first trip's rows and its trade are its only spares.
    TradeStoreTestHooks::setWriterRunning(*store, false);
    TradeStoreTestHooks::setWriterRunning(*store, true);
    const QString account = QStringLiteral("PAPER");
    const QString first = QStringLiteral("WSP1");
    const QString next = QStringLiteral("WSP2");
    const auto fill = [&](const QString& symbol, const char* side, int qty, int64_t ms) {
        ASSERT_TRUE(store->recordFill(symbol, QString::fromLatin1(side), qty, 4000.0, 0.62, QString(), 0.0, account,
                                      ms, QString(), QString(), int32_t(FeeSource::Reported), QString()));
    };
    ASSERT_FALSE(store->tags().isEmpty());
    const int32_t tagId = store->tags().first().id;

    store->setPlannedStopTarget(first, 3990.0, 4010.0, account, QString());
    fill(first, "BUY", 1, 20'000'000);
    const TradeStore::OpenTrip* trip = store->openTrip(TradeStore::tripKey(account, first, QString()));
    ASSERT_NE(trip, nullptr);
    const int64_t firstId = trip->trade.id;
    ASSERT_TRUE(testing_support::savedTradeNote(*store, firstId, QStringLiteral("first trip")));
    store->toggleTradeTag(firstId, tagId);
    store->setOpenTripEntryJson(firstId, QStringLiteral("{\"entry\":{}}"));
    fill(first, "BUY", 1, 20'001'000);
    fill(first, "SELL", 2, 20'002'000);
    store->flushWrites();

    fill(next, "BUY", 1, 20'010'000);
    store->flushWrites();
    const QList<OpenTripRow> checkpoints = JournalDb::instance().loadOpenTrips();
    const auto row = std::find_if(checkpoints.cbegin(), checkpoints.cend(),
                                  [&](const OpenTripRow& r) { return r.trade.symbol == next; });
    ASSERT_NE(row, checkpoints.cend());
    EXPECT_TRUE(row->trade.note.isEmpty());
    EXPECT_TRUE(row->trade.tagIds.isEmpty());
    EXPECT_TRUE(std::isnan(row->trade.plannedStop));
    EXPECT_TRUE(std::isnan(row->trade.plannedTarget));
    EXPECT_TRUE(row->entryJson.isEmpty());
    EXPECT_EQ(row->posQty, 1);
    QList<JournalFill> entries;
    QList<JournalFill> exits;
    ASSERT_TRUE(parseCheckpointFills(row->fillsJson, entries, exits));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().unixMs, 20'010'000);
    EXPECT_TRUE(exits.isEmpty());

    fill(next, "SELL", 1, 20'011'000);
    store->flushWrites();
    const QList<JournalTrade> trades = JournalDb::instance().loadTrades();
    const auto tradeOf = [&](const QString& symbol) {
        return std::find_if(trades.cbegin(), trades.cend(), [&](const JournalTrade& t) { return t.symbol == symbol; });
    };
    // The first trip's close carried all of it, so its spares did.
    const auto firstRow = tradeOf(first);
    ASSERT_NE(firstRow, trades.cend());
    EXPECT_EQ(firstRow->note, QStringLiteral("first trip"));
    EXPECT_EQ(firstRow->tagIds, QList<int32_t>{tagId});
    EXPECT_DOUBLE_EQ(firstRow->plannedStop, 3990.0);
    const auto nextRow = tradeOf(next);
    ASSERT_NE(nextRow, trades.cend());
    EXPECT_TRUE(nextRow->note.isEmpty());
    EXPECT_TRUE(nextRow->tagIds.isEmpty());
    EXPECT_TRUE(std::isnan(nextRow->plannedStop));
    EXPECT_EQ(nextRow->entryFills.size(), 1);
    EXPECT_EQ(nextRow->exitFills.size(), 1);
    EXPECT_EQ(committedCount(QStringLiteral("SELECT COUNT(*) FROM open_trips WHERE symbol = ?"), next), 0);
}

// A trade closes with its black box: the capture context goes to the writer, never through
// the store's own connection, whose first use waits for the writer; the trade is told
// changed once the context is on disk.
TEST_F(TradeStoreWriterTest, ACaptureContextIsWrittenOnTheWriterAndToldOnceOnDisk)
{
    const QString symbol = QStringLiteral("WCTX");
    const QString context = QStringLiteral(R"({"entry":{"gamma":{"regime":"negative"}}})");
    ASSERT_TRUE(store->recordFill(symbol, QStringLiteral("BUY"), 1, 100.0, 0.0, QString(), 0.0, QStringLiteral("PAPER"),
                                  1000, QString(), QString(), int32_t(FeeSource::Reported), QString()));
    ASSERT_TRUE(store->recordFill(symbol, QStringLiteral("SELL"), 1, 101.0, 0.0, QString(), 0.0, QStringLiteral("PAPER"),
                                  2000, QString(), QString(), int32_t(FeeSource::Reported), QString()));
    store->flushWrites();
    ASSERT_FALSE(store->closedTrades().isEmpty());
    const int64_t id = store->closedTrades().last().id;

    QSignalSpy updated(store, &TradeStore::tradeUpdated);
    TradeStoreTestHooks::holdWriter(*store, true);
    int connectionUses = 0;
    JournalDb::instance().setBeforeUse([&connectionUses] { ++connectionUses; });
    const JournalTrade* trade = store->setCaptureContext(id, {QStringLiteral("/shot.png")}, context);
    // The store's own hook again, on the shared store that outlives this case.
    JournalDb::instance().setBeforeUse([shared = store] { shared->flushWrites(); });
    ASSERT_NE(trade, nullptr);
    EXPECT_EQ(trade->gammaSign, -1);
    EXPECT_EQ(connectionUses, 0);
    EXPECT_EQ(updated.size(), 0) << "told while the writer still holds it";

    TradeStoreTestHooks::holdWriter(*store, false);
    store->flushWrites();
    EXPECT_EQ(committedCount(QStringLiteral("SELECT COUNT(*) FROM trades WHERE symbol = ? AND screenshots = '/shot.png' "
                                            "AND context_json LIKE '%negative%' AND gamma_sign = -1"),
                             symbol),
              1);
    ASSERT_EQ(updated.size(), 1);
    EXPECT_EQ(updated.at(0).at(0).toLongLong(), id);
}

// What a receiver of the quit after the store's own step books is written on the writer
// as ever and told once it is on disk.
TEST_F(TradeStoreWriterTest, ACloseBookedAfterTheQuitStepIsWrittenOnTheWriterAndToldOnceOnDisk)
{
    const QString symbol = QStringLiteral("WQUIT");
    ASSERT_TRUE(QMetaObject::invokeMethod(store, "quitFlush"));
    ASSERT_TRUE(TradeStoreTestHooks::writerRunning(*store)) << "the quit step ended the writer";
    QSignalSpy closed(store, &TradeStore::tradeClosed);
    TradeStoreTestHooks::holdWriter(*store, true);
    ASSERT_TRUE(store->recordFill(symbol, QStringLiteral("BUY"), 1, 100.0, 0.0, QString(), 0.0, QStringLiteral("PAPER"),
                                  1000, QString(), QString(), int32_t(FeeSource::Reported), QString()));
    ASSERT_TRUE(store->recordFill(symbol, QStringLiteral("SELL"), 1, 101.0, 0.0, QString(), 0.0, QStringLiteral("PAPER"),
                                  2000, QString(), QString(), int32_t(FeeSource::Reported), QString()));
    EXPECT_EQ(closed.size(), 0) << "told while the writer still holds it";
    EXPECT_EQ(committedCount(QStringLiteral("SELECT COUNT(*) FROM trades WHERE symbol = ?"), symbol), 0);

    TradeStoreTestHooks::holdWriter(*store, false);
    store->flushWrites();
    EXPECT_EQ(committedCount(QStringLiteral("SELECT COUNT(*) FROM trades WHERE symbol = ?"), symbol), 1);
    EXPECT_EQ(closed.size(), 1);
}

// With its writer stopped, the store's next write starts a fresh one: nothing is written on
// this thread's connection, and each write is on disk once told.
TEST_F(TradeStoreWriterTest, AWriteWithTheWriterStoppedStartsAFreshOneAndLeavesThisThreadsConnection)
{
    const QString symbol = QStringLiteral("WSTOP");
    const auto tradeId = [&] { return closedIdOf(*store, symbol); };
    const auto fill = [&](const char* side, int64_t ms) {
        return store->recordFill(symbol, QString::fromLatin1(side), 1, 100.0, 0.0, QString(), 0.0,
                                 QStringLiteral("PAPER"), ms, QString(), QString(), int32_t(FeeSource::Reported),
                                 QString());
    };
    struct Step {
        const char* name;
        std::function<bool()> write; // true when the store took it
        const char* onDisk;          // a count of the symbol's rows that is 1 once written
    };
    const std::vector<Step> steps = {
        {"an open trip's checkpoint", [&] { return fill("BUY", 1000); },
         "SELECT COUNT(*) FROM open_trips WHERE symbol = ?"},
        {"a close", [&] { return fill("SELL", 2000); }, "SELECT COUNT(*) FROM trades WHERE symbol = ?"},
        {"a note", [&] { return testing_support::savedTradeNote(*store, tradeId(), QStringLiteral("after a stop")); },
         "SELECT COUNT(*) FROM trades WHERE symbol = ? AND note = 'after a stop'"},
        {"a rating",
         [&] {
             store->setRating(tradeId(), 3);
             return true;
         },
         "SELECT COUNT(*) FROM trades WHERE symbol = ? AND rating = 3"},
    };
    const testing_support::GuiThreadStatements gui;
    for (const Step& step : steps) {
        TradeStoreTestHooks::setWriterRunning(*store, false);
        EXPECT_TRUE(step.write()) << step.name;
        EXPECT_TRUE(TradeStoreTestHooks::writerRunning(*store)) << step.name;
        store->flushWrites();
        EXPECT_EQ(committedCount(QString::fromLatin1(step.onDisk), symbol), 1) << step.name;
    }
    EXPECT_TRUE(gui.writes().isEmpty()) << "written on this thread: " << gui.writes().join('\n').toStdString();
}

// A close the writer refused joins the book once the recovery file holds it, and a capture
// context put on it then is told once the file holds that too.
TEST_F(TradeStoreWriterTest, ARefusedCloseAndItsCaptureContextAreToldFromTheRecoveryFile)
{
    const QString symbol = QStringLiteral("HELDCTX");
    const auto heldId = [&] { return closedIdOf(*store, symbol); };
    ASSERT_TRUE(refuseTradeInserts(true));
    ASSERT_TRUE(store->recordFill(symbol, QStringLiteral("BUY"), 1, 100.0, 0.0, QString(), 0.0, QStringLiteral("LIVE"),
                                  1000, QString(), QString(), int32_t(FeeSource::Reported), QString()));
    ASSERT_TRUE(store->recordFill(symbol, QStringLiteral("SELL"), 1, 101.0, 0.0, QString(), 0.0, QStringLiteral("LIVE"),
                                  2000, QString(), QString(), int32_t(FeeSource::Reported), QString()));
    TradeStoreTestHooks::holdHeldClosesFile(*store, true);
    // Refused on the writer, the refusal delivered as the event loop delivers it: a flush
    // would wait for the held file.
    TradeStoreTestHooks::waitForWriter(*store);
    QCoreApplication::processEvents();
    ASSERT_TRUE(refuseTradeInserts(false));
    EXPECT_EQ(heldId(), 0) << "in the book before the recovery file holds it";

    TradeStoreTestHooks::holdHeldClosesFile(*store, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return heldId() != 0; }, 5000));
    ASSERT_EQ(store->pendingCloseCount(), 1) << "refused and held";
    EXPECT_TRUE(heldClosesFileBytes().contains(symbol.toUtf8()));
    const int64_t id = heldId();
    ASSERT_LT(id, 0) << "held under a provisional id";

    QSignalSpy updated(store, &TradeStore::tradeUpdated);
    TradeStoreTestHooks::holdHeldClosesFile(*store, true);
    ASSERT_NE(store->setCaptureContext(id, {}, QStringLiteral(R"({"entry":{"marker":"held-capture"}})")), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(updated.size(), 0) << "told before the recovery file holds it";
    TradeStoreTestHooks::holdHeldClosesFile(*store, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !updated.isEmpty(); }, 5000));
    EXPECT_EQ(updated.at(0).at(0).toLongLong(), id);
    EXPECT_TRUE(heldClosesFileBytes().contains("held-capture"));
    TradeStoreTestHooks::dropPendingCloses(*store);
}

struct OneBurstClose {
    const char* name;
    const char* symbol;
    bool exitKeyStored; // another stored trade holds the exit fill's import key: the close is refused
    bool refusedFirst;  // an earlier trip of the key was refused in a burst of its own and left its checkpoint
    int checkpointsLeft;
    int tradesStored;
};

class TradeStoreWriterOneBurstTest : public TradeStoreWriterTest,
                                     public ::testing::WithParamInterface<OneBurstClose> {
protected:
    void TearDown() override
    {
        TradeStoreTestHooks::holdWriter(*store, false);
        TradeStoreWriterTest::TearDown();
    }
};

// A trip opened and closed within one burst of the writer: a stored close leaves no
// checkpoint of its trip, a refused one keeps the trip's checkpoint with its entry.
TEST_P(TradeStoreWriterOneBurstTest, ACheckpointAndItsCloseInOneBurstEndAsWrittenApart)
{
    const OneBurstClose& c = GetParam();
    const QString symbol = QString::fromLatin1(c.symbol);
    const QString source = QStringLiteral("writer-test");
    const QString exitKey = symbol + QStringLiteral("-exit");
    if (c.exitKeyStored) {
        JournalTrade other;
        other.account = QStringLiteral("PAPER");
        other.symbol = symbol + QStringLiteral("X");
        other.direction = 1;
        JournalFill entry;
        entry.unixMs = 1000;
        entry.price = 100.0;
        entry.qty = 1;
        JournalFill exit = entry;
        exit.unixMs = 2000;
        exit.qty = -1;
        exit.source = source;
        exit.importKey = exitKey;
        other.entryFills = {entry};
        other.exitFills = {exit};
        other.openMs = 1000;
        other.closeMs = 2000;
        ASSERT_GT(JournalDb::instance().insertTrade(other), 0);
    }

    const auto roundTripInOneBurst = [&](int64_t openMs, const QString& key) {
        TradeStoreTestHooks::holdWriter(*store, true);
        EXPECT_TRUE(store->recordFill(symbol, QStringLiteral("BUY"), 2, 100.0, 1.0, QString(), 0.0,
                                      QStringLiteral("PAPER"), openMs, QString(), QString(),
                                      int32_t(FeeSource::Reported), QString()));
        EXPECT_TRUE(store->recordFill(symbol, QStringLiteral("SELL"), 2, 101.0, 1.0, QString(), 0.0,
                                      QStringLiteral("PAPER"), openMs + 1000, key.isEmpty() ? QString() : source, key,
                                      int32_t(FeeSource::Reported), QString()));
        TradeStoreTestHooks::holdWriter(*store, false);
        store->flushWrites();
    };
    if (c.refusedFirst)
        roundTripInOneBurst(60'000'000, exitKey);
    roundTripInOneBurst(70'000'000, c.exitKeyStored && !c.refusedFirst ? exitKey : QString());

    EXPECT_EQ(committedCount(QStringLiteral("SELECT COUNT(*) FROM open_trips WHERE symbol = ?"), symbol),
              c.checkpointsLeft);
    EXPECT_EQ(committedCount(QStringLiteral("SELECT COUNT(*) FROM trades WHERE symbol = ?"), symbol),
              c.tradesStored);
    if (c.checkpointsLeft == 0)
        return;
    const QList<OpenTripRow> rows = JournalDb::instance().loadOpenTrips();
    const auto row = std::find_if(rows.cbegin(), rows.cend(), [&](const OpenTripRow& r) { return r.trade.symbol == symbol; });
    ASSERT_NE(row, rows.cend());
    EXPECT_EQ(row->posQty, 2);
    QList<JournalFill> entries;
    QList<JournalFill> exits;
    ASSERT_TRUE(parseCheckpointFills(row->fillsJson, entries, exits));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().unixMs, 70'000'000);
    EXPECT_TRUE(exits.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Closes, TradeStoreWriterOneBurstTest,
                         ::testing::Values(OneBurstClose{"Stored", "WOB1", false, false, 0, 1},
                                           OneBurstClose{"Refused", "WOB2", true, false, 1, 0},
                                           OneBurstClose{"StoredAfterARefusedOne", "WOB3", true, true, 0, 1}),
                         [](const ::testing::TestParamInfo<OneBurstClose>& info) {
                             return std::string(info.param.name);
                         });

// Runs `sql` on a connection of the test's own to the store's journal; false when refused.
bool runOnJournal(const QString& sql)
{
    bool ran = false;
    const QString name = QStringLiteral("writer_test_schema");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(JournalDb::instance().path());
        if (db.open()) {
            QSqlQuery query(db);
            ran = query.exec(sql);
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ran;
}

struct RefusedAmongMany {
    const char* name;
    const char* prefix;  // of the case's symbols, each followed by its trip's number
    int refused;         // the trip refused, of kTripsAmongMany
    const char* trigger; // refuses that trip's trade row or fill; null for a stored exit import key
    int pending;         // closes the store holds for a retry afterwards
};

constexpr int kTripsAmongMany = 140;

class TradeStoreWriterRefusedAmongManyTest : public TradeStoreWriterTest,
                                             public ::testing::WithParamInterface<RefusedAmongMany> {
protected:
    void TearDown() override
    {
        TradeStoreTestHooks::holdWriter(*store, false);
        runOnJournal(QStringLiteral("DROP TRIGGER IF EXISTS writer_test_refuse"));
        TradeStoreTestHooks::dropPendingCloses(*store);
        TradeStoreWriterTest::TearDown();
    }
};

// Many round trips in one burst, one of them refused: that one is written not at all and
// keeps its trip, every other one of the burst is stored whole.
TEST_P(TradeStoreWriterRefusedAmongManyTest, OnlyTheRefusedCloseIsLeftOutAndNothingOfItIsWritten)
{
    const RefusedAmongMany& c = GetParam();
    const QString source = QStringLiteral("writer-test");
    const QString prefix = QString::fromLatin1(c.prefix);
    const QString refusedSymbol = prefix + QString::number(c.refused);
    const QString symbols = prefix + QStringLiteral("[0-9]*");
    const QString exitKey = prefix + QStringLiteral("-exit");
    if (c.trigger) {
        ASSERT_TRUE(runOnJournal(QString::fromLatin1(c.trigger).arg(refusedSymbol)));
    } else {
        JournalTrade other = testing_support::closedTradeFixture(0, 1.0, 2'000);
        other.symbol = prefix + QStringLiteral("X");
        other.exitFills[0].source = source;
        other.exitFills[0].importKey = exitKey;
        ASSERT_GT(JournalDb::instance().insertTrade(other), 0);
    }

    TradeStoreTestHooks::holdWriter(*store, true);
    for (int i = 0; i < kTripsAmongMany; ++i) {
        const QString symbol = prefix + QString::number(i);
        const int64_t ms = 80'000'000 + int64_t(i) * 2000;
        const bool keyed = !c.trigger && i == c.refused;
        const auto fill = [&](const char* side, int64_t at, const QString& key) {
            return store->recordFill(symbol, QString::fromLatin1(side), 1, 100.0, 1.0, prefix + QLatin1String(side), 0.0,
                                     QStringLiteral("PAPER"), at, key.isEmpty() ? QString() : source, key,
                                     int32_t(FeeSource::Reported), QString());
        };
        ASSERT_TRUE(fill("BUY", ms, QString()));
        ASSERT_TRUE(fill("SELL", ms + 1000, keyed ? exitKey : QString()));
    }
    TradeStoreTestHooks::holdWriter(*store, false);
    store->flushWrites();

    const auto count = [](const char* sql, const QString& bound) {
        return committedCount(QString::fromLatin1(sql), bound);
    };
    EXPECT_EQ(count("SELECT COUNT(*) FROM trades WHERE symbol GLOB ?", symbols), kTripsAmongMany - 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM fills WHERE trade_id IN (SELECT id FROM trades WHERE symbol GLOB ?)",
                    symbols),
              2 * (kTripsAmongMany - 1));
    EXPECT_EQ(count("SELECT COUNT(*) FROM trades WHERE symbol = ?", refusedSymbol), 0);
    // No fill of the refused trade under the row id the book gave it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM fills WHERE order_id GLOB ? AND trade_id NOT IN (SELECT id FROM trades)",
                    prefix + QStringLiteral("[BS]*")),
              0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM open_trips WHERE symbol GLOB ?", symbols), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM open_trips WHERE symbol = ?", refusedSymbol), 1);
    EXPECT_EQ(store->pendingCloseCount(), c.pending);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, TradeStoreWriterRefusedAmongManyTest,
    ::testing::Values(
        // Held like any refused close: its retry finds whether the key is still stored.
        RefusedAmongMany{"AStoredExitImportKeyMidBurst", "WRA", 77, nullptr, 1},
        RefusedAmongMany{"ATradeRowFirstOfTheBurst", "WRB", 0,
                         "CREATE TRIGGER writer_test_refuse BEFORE INSERT ON trades WHEN NEW.symbol = '%1' "
                         "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END",
                         1},
        RefusedAmongMany{"AFillLastOfTheBurst", "WRC", kTripsAmongMany - 1,
                         "CREATE TRIGGER writer_test_refuse BEFORE INSERT ON fills WHEN NEW.is_exit = 1 AND "
                         "NEW.trade_id IN (SELECT id FROM trades WHERE symbol = '%1') "
                         "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END",
                         1}),
    [](const ::testing::TestParamInfo<RefusedAmongMany>& info) { return std::string(info.param.name); });

struct TripShape {
    const char* name;
    std::vector<WriterFill> fills;
    // Closed trades in close order: direction, largest quantity, gross and net
    // money.
    std::vector<std::vector<double>> closed;
    int openQty; // the open trip's signed quantity after the fills, 0 for none
    double maxDrawdown;
    int maxWinStreak;
    int maxLossStreak;
};

class TradeStoreWriterShapesTest : public testing_support::JournalStoreFixture,
                                   public ::testing::WithParamInterface<TripShape> {};

// ES: 50 money a point.
const TripShape kShapes[] = {
    {"ScaleIn",
     {{"BUY", 1, 100.0, 1.0}, {"BUY", 1, 102.0, 1.0}, {"SELL", 2, 104.0, 2.0}},
     {{1, 2, 300.0, 296.0}},
     0,
     0.0,
     1,
     0},
    {"ScaleOut", {{"BUY", 3, 100.0}, {"SELL", 1, 101.0}, {"SELL", 2, 99.0}}, {{1, 3, -50.0, -50.0}}, 0, 50.0, 0, 1},
    {"Reversal",
     {{"BUY", 2, 100.0}, {"SELL", 5, 102.0, 5.0}, {"BUY", 3, 101.0}},
     {{1, 2, 200.0, 198.0}, {-1, 3, 150.0, 147.0}},
     0,
     0.0,
     2,
     0},
    {"Partial", {{"BUY", 4, 100.0}, {"SELL", 1, 102.0}}, {}, 3, 0.0, 0, 0},
    {"ShortScaleInThenLoss",
     {{"SELL", 1, 100.0}, {"SELL", 1, 98.0}, {"BUY", 2, 97.0}, {"SELL", 1, 97.0}, {"BUY", 1, 99.0, 4.0}},
     {{-1, 2, 200.0, 200.0}, {-1, 1, -100.0, -104.0}},
     0,
     104.0,
     1,
     1},
    {"ReversalLeftOpen", {{"SELL", 1, 50.0}, {"BUY", 3, 49.0}}, {{-1, 1, 50.0, 50.0}}, 2, 0.0, 1, 0},
};

TEST_P(TradeStoreWriterShapesTest, RoundTripsAndStatisticsOfEachShapeOfFills)
{
    const TripShape& shape = GetParam();
    int64_t ms = 50'000'000;
    for (const WriterFill& fill : shape.fills) {
        ASSERT_TRUE(store->recordFill(QStringLiteral("ES"), QString::fromLatin1(fill.side), fill.qty, fill.price,
                                      fill.fee, QString(), 0.0, QStringLiteral("PAPER"), ms, QString(), QString(),
                                      int32_t(FeeSource::Reported), QString()));
        ms += 1000;
    }
    store->flushWrites();
    const QList<JournalTrade>& closed = store->closedTrades();
    ASSERT_EQ(closed.size(), qsizetype(shape.closed.size()));
    double net = 0.0;
    for (qsizetype i = 0; i < closed.size(); ++i) {
        const std::vector<double>& want = shape.closed[std::size_t(i)];
        EXPECT_EQ(closed[i].direction, int(want[0])) << "trade " << i;
        EXPECT_DOUBLE_EQ(closed[i].qtyMax, want[1]) << "trade " << i;
        EXPECT_DOUBLE_EQ(closed[i].grossPnl, want[2]) << "trade " << i;
        EXPECT_DOUBLE_EQ(closed[i].netPnl, want[3]) << "trade " << i;
        net += want[3];
    }
    const TradeStore::OpenTrip* open =
        store->openTrip(TradeStore::tripKey(QStringLiteral("PAPER"), QStringLiteral("ES"), QString()));
    EXPECT_EQ(open ? open->posQty : 0, shape.openQty);

    TradeFilter all;
    all.includeOpen = false;
    const PerformanceStats stats = store->performanceStats(all);
    EXPECT_EQ(stats.summary.trades, int(shape.closed.size()));
    EXPECT_DOUBLE_EQ(stats.summary.netPnl, net);
    EXPECT_DOUBLE_EQ(stats.maxDrawdown, shape.maxDrawdown);
    EXPECT_EQ(stats.maxWinStreak, shape.maxWinStreak);
    EXPECT_EQ(stats.maxLossStreak, shape.maxLossStreak);
    const EquityCurves curves = store->equityCurves(all, {});
    ASSERT_EQ(curves.equity.size(), closed.size());
    if (!curves.equity.isEmpty()) {
        EXPECT_DOUBLE_EQ(curves.equity.last(), net);
    }

    // What the writer committed is what the book holds.
    store->flushWrites();
    const QList<JournalTrade> rows = JournalDb::instance().loadTrades();
    for (const JournalTrade& trade : closed) {
        const auto row =
            std::find_if(rows.cbegin(), rows.cend(), [&](const JournalTrade& r) { return r.id == trade.id; });
        ASSERT_NE(row, rows.cend()) << "trade " << trade.id;
        EXPECT_EQ(row->direction, trade.direction);
        EXPECT_DOUBLE_EQ(row->netPnl, trade.netPnl);
        EXPECT_EQ(row->entryFills.size() + row->exitFills.size(), trade.entryFills.size() + trade.exitFills.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, TradeStoreWriterShapesTest, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<TripShape>& info) { return std::string(info.param.name); });

// A round trip booked after the application object went (a window closing as it goes): a
// process of its own, whose journal is opened as the terminal's is.
constexpr const char* kAfterTheApplicationChild = "TRADE_STORE_AFTER_THE_APPLICATION";

class TradeStoreAfterTheApplicationChild : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet(kAfterTheApplicationChild))
            GTEST_SKIP() << "runs only as a child of TradeStoreAfterTheApplicationTest";
        testing_support::startJournalChild();
        ASSERT_TRUE(JournalDb::instance().open());
    }
};

TEST_F(TradeStoreAfterTheApplicationChild, BooksARoundTrip)
{
    const QString symbol = QStringLiteral("WGONE");
    if (qEnvironmentVariable(kAfterTheApplicationChild) == QLatin1String("read")) {
        EXPECT_EQ(committedCount(QStringLiteral("SELECT COUNT(*) FROM trades WHERE symbol = ?"), symbol), 1);
        EXPECT_EQ(committedCount(QStringLiteral("SELECT COUNT(*) FROM fills WHERE trade_id IN (SELECT id FROM trades "
                                                "WHERE symbol = ?)"),
                                 symbol),
                  2);
        return;
    }
    TradeStore& store = TradeStore::instance();
    ASSERT_TRUE(TradeStoreTestHooks::writerRunning(store));
    // The application's end: its post-routines run.
    delete QCoreApplication::instance();
    qint64 told = 0;
    QObject::connect(&store, &TradeStore::tradeClosed, [&told](qint64 id) { told = id; });
    ASSERT_TRUE(store.recordFill(symbol, QStringLiteral("BUY"), 1, 100.0, 0.0, QString(), 0.0, QStringLiteral("PAPER"),
                                 1000, QString(), QString(), int32_t(FeeSource::Reported), QString()));
    ASSERT_TRUE(store.recordFill(symbol, QStringLiteral("SELL"), 1, 101.0, 0.0, QString(), 0.0, QStringLiteral("PAPER"),
                                 2000, QString(), QString(), int32_t(FeeSource::Reported), QString()));
    store.flushWrites();
    EXPECT_EQ(store.writerCommittedFills(), 2) << "not written on the writer";
    EXPECT_GT(told, 0) << "told under its row's id once on disk";
    EXPECT_EQ(committedCount(QStringLiteral("SELECT COUNT(*) FROM trades WHERE symbol = ?"), symbol), 1);
}

TEST(TradeStoreAfterTheApplicationTest, ARoundTripBookedAfterTheApplicationWentIsWrittenOnTheWriterAndKept)
{
    if (qEnvironmentVariableIsSet(kAfterTheApplicationChild))
        GTEST_SKIP() << "started by the parent only";
    testing_support::journalApp();
    const QTemporaryDir home(QDir::tempPath() + QStringLiteral("/trade-store-after-app-XXXXXX"));
    for (const char* phase : {"write", "read"}) {
        SCOPED_TRACE(phase);
        testing_support::expectPassesInChild(
            "TradeStoreAfterTheApplicationChild.BooksARoundTrip",
            {{QStringLiteral("HOME"), home.path()},
             {QString::fromLatin1(kAfterTheApplicationChild), QString::fromLatin1(phase)}});
    }
}

} // namespace
} // namespace veltrane
