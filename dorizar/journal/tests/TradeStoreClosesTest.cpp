/*
 * Exercises what a trade store does with a closed round trip its database would not take: the
 * close stays in the book under a negative id, is saved to a recovery file beside the database,
 * and is retried until it is stored or found to be there already. The in-process tests share one
 * store and steer it through test hooks: make writes fail, book a trip, flush, look, let writes
 * through, retry. The restart tests run child processes one after another on a single home folder,
 * so what one run leaves on disk is what the next run starts from. Those children are tests here
 * too, and skip themselves unless an environment variable marks them as started by a parent.
 * Flushing before looking matters throughout, since rows and the recovery file are written off the
 * calling thread and signals wait for them.
 */
#include "journal/TradeStore.h"
#include "journal/TradeStoreTestHooks.h"

#include "journal/JournalDb.h"
#include "services/Logger.h"

#include "ChildTestProcess.h"
#include "GuiThreadStatements.h"
#include "GuiThreadWorkRecorder.h"
#include "IsolatedHomeFixture.h"
#include "JournalStoreFixture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace veltrane {
namespace {

using testing_support::ChildEnv;
using testing_support::expectPassesInChild;
using testing_support::journalApp;
using testing_support::startJournalChild;
using testing_support::journalTestStore;
using testing_support::loggedAtLevel;

// Fixes the arguments these tests do not vary, such as the account PAPER and FeeSource::Reported.
// The result is the store's own: false means the fill was refused, which the import key tests rely
// on. `ms` defaults to 1000, so a fill meant to come later has to pass its time.
bool recordFill(TradeStore& store, const QString& symbol, const char* side, int qty, double price,
                const QString& orderId = QString(), const QString& source = QString(),
                const QString& importKey = QString(), int64_t ms = 1000)
{
    return store.recordFill(symbol, QString::fromLatin1(side), qty, price, 0.0, orderId, 0.0,
                            QStringLiteral("PAPER"), ms, source, importKey, int32_t(FeeSource::Reported), QString());
}

// Long `qty` at 100, flat at 101: one closed round trip of the symbol.
void closeLong(TradeStore& store, const QString& symbol, int qty = 1, const QString& exitOrderId = QString())
{
    // The entry at 1000 ms and the exit at 2000 ms give the trip distinct open and close times. An
    // ASSERT that fails here leaves this helper but not the test that called it, so callers check
    // the book themselves.
    ASSERT_TRUE(recordFill(store, symbol, "BUY", qty, 100.0, QStringLiteral("entry"), {}, {}, 1000));
    ASSERT_TRUE(recordFill(store, symbol, "SELL", qty, 101.0, exitOrderId, {}, {}, 2000));
}

// Searches the store's book, not the database, and returns a copy. An empty result is how the
// tests show that a provisional id has gone out of use.
std::optional<JournalTrade> closedById(const TradeStore& store, int64_t id)
{
    for (const JournalTrade& trade : store.closedTrades()) {
        if (trade.id == id)
            return trade;
    }
    return std::nullopt;
}

// Rows of the symbol as a connection of its own reads journal.db: what is committed,
// without waiting for the store's writer.
int committedRowsOf(const QString& symbol)
{
    const QString name = QStringLiteral("closes-test-reader");
    // Stays -1 when opening, preparing or running the query fails, so a failed read cannot pass
    // for the zero rows a refused close should show.
    int rows = -1;
    {
        // The inner scope ends the database handle and the query before removeDatabase, because Qt
        // requires that nothing still uses a connection when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(JournalDb::instance().path());
        QSqlQuery query(db);
        if (db.open() && query.prepare(QStringLiteral("SELECT COUNT(*) FROM trades WHERE symbol = ?"))) {
            query.addBindValue(symbol);
            if (query.exec() && query.next())
                rows = query.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

// Asks JournalDb rather than the store's book, so a test can tell a close that was really written
// from one that lives in this session alone.
std::optional<JournalTrade> storedRow(int64_t id)
{
    for (const JournalTrade& trade : JournalDb::instance().loadTrades()) {
        if (trade.id == id)
            return trade;
    }
    return std::nullopt;
}

// The in-process tests share a database that outlives them, so some compare this count with one
// taken beforehand instead of expecting zero.
int storedRowsOf(const QString& symbol)
{
    int rows = 0;
    for (const JournalTrade& trade : JournalDb::instance().loadTrades())
        rows += trade.symbol == symbol ? 1 : 0;
    return rows;
}

// The closes of a recovery file as this build writes it: a header line naming the format
// and version 2, then one close a line. Empty when the file is anything else.
QList<QJsonObject> heldFileCloses(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Splitting "header\nA\nB\n" gives four parts, the last one empty. A file whose last line was
    // cut short has a non-empty last part and is turned down below.
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Bytes that are not JSON parse to an empty object, which then fails the format check, so no
    // separate test for parse errors is needed.
    const QJsonObject header = QJsonDocument::fromJson(lines.value(0)).object();
    if (header.value(QStringLiteral("format")).toString() != QLatin1String("veltrane.journal.heldCloses")
        || header.value(QStringLiteral("version")).toInt() != 2 || !lines.last().isEmpty())
        return {};
    QList<QJsonObject> closes;
    // Drops the header and the empty part after the last newline: with four parts, mid(1, 2)
    // leaves the two closes. A header with nothing after it gives two parts, and so mid(1, 0), an
    // empty list.
    for (const QByteArray& line : lines.mid(1, lines.size() - 2))
        closes << QJsonDocument::fromJson(line).object();
    return closes;
}

// Keeps the order of the file and repeats a symbol that occurs twice, so comparing with a list
// checks order and duplicates together. A missing or unreadable file gives an empty list.
QStringList heldFileSymbols(const QString& path)
{
    QStringList symbols;
    for (const QJsonObject& close : heldFileCloses(path))
        symbols << close.value(QStringLiteral("symbol")).toString();
    return symbols;
}

// A closed round trip of PAPER, long 1 at 100 out at 101, its exit fill carrying an
// import key when one is given.
JournalTrade closedRoundTrip(const QString& symbol, int64_t closeMs, const QString& importKey = QString())
{
    JournalTrade trade;
    // A negative id marks a close that has no row yet. The replay cases expect this very id in the
    // log, as "id -1 -> " followed by the row's id.
    trade.id = -1;
    trade.account = QStringLiteral("PAPER");
    trade.symbol = symbol;
    trade.direction = 1;
    trade.openMs = closeMs - 1000;
    trade.closeMs = closeMs;
    trade.qtyMax = 1;
    JournalFill entry;
    entry.unixMs = trade.openMs;
    entry.price = 100.0;
    entry.qty = 1;
    entry.orderId = QStringLiteral("in");
    // Starts as a copy of the entry, so whatever is not overwritten below is the same on both
    // fills.
    JournalFill exit = entry;
    exit.unixMs = closeMs;
    exit.price = 101.25;
    // Fill quantities are signed: getting out of a long of 1 is -1, as it is in the rows the store
    // writes itself.
    exit.qty = -1;
    exit.orderId = QStringLiteral("out");
    if (!importKey.isEmpty()) {
        // Source and import key are set together because stored keys are looked up as a pair of
        // the two. A test that wants a clash has to give its own fill this same source.
        exit.source = QStringLiteral("closes-test");
        exit.importKey = importKey;
    }
    trade.entryFills = {entry};
    trade.exitFills = {exit};
    // 101.25 less 100.0 on a quantity of 1 is 1.25. The figures are filled in by hand because this
    // trade goes straight to JournalDb or into a recovery file and is not built from fills by the
    // store.
    trade.grossPnl = 1.25;
    trade.netPnl = 1.25;
    return trade;
}

void retry(TradeStore& store)
{
    // Stands in for one tick of the retry timer. Invoking by name reports false if the store has
    // no such invokable method, and on the store's own thread the call runs at once, before the
    // lines below.
    ASSERT_TRUE(QMetaObject::invokeMethod(&store, "retryPendingCloses"));
    // An open it tried again on a worker is taken back, and what the writer wrote lands here.
    TradeStoreTestHooks::settleLateOpen(store);
    // Must come after the late open has settled: closes are handed to the writer once the database
    // is open, and their results have to arrive before the caller looks at ids and counts.
    store.flushWrites();
}

std::string heldLine(const JournalTrade& trade, int pending)
{
    return fmt::format("Journal close write FAILED (DB locked/full) — {} LONG net ${:.2f} held in memory (id {}); "
                       "retrying every 5s ({} pending)",
                       trade.symbol.toStdString(), trade.netPnl, trade.id, pending);
}

// Gives each in-process test a store with an empty book and no recovery file, although the store
// and its database are shared by the process. Rows already written to the database are not removed
// here, which is why tests count beforehand or make up keys of their own.
class TradeStoreClosesTest : public testing_support::JournalStoreFixture {
protected:
    // Another test in the process may have left a held close behind.
    void SetUp() override
    {
        // The base set-up goes first because the next line already works through `store`.
        JournalStoreFixture::SetUp();
        store->clearTradesForTests();
        QFile::remove(TradeStore::heldClosesPath());
    }
    void TearDown() override
    {
        // Cleans up through `store` before the base class tears down, so that a test which ended
        // early on a failed ASSERT leaves no held close for the next one.
        store->clearTradesForTests();
        QFile::remove(TradeStore::heldClosesPath());
        JournalStoreFixture::TearDown();
    }

    // Closes a long trip with writes switched off: the held trade.
    JournalTrade holdClose(const QString& symbol)
    {
        // The switch is on just while the trip is booked. Turning it off does not write the close:
        // that takes a retry, so the caller gets a trade that is still held and can decide when it
        // lands.
        TradeStoreTestHooks::setFailCloseWrites(*store, true);
        closeLong(*store, symbol);
        TradeStoreTestHooks::setFailCloseWrites(*store, false);
        // Told once the recovery file holds it.
        store->flushWrites();
        // An EXPECT, since ASSERT cannot be used in a function that returns a value. For the same
        // reason the line below guards against an empty book, where last() would be out of bounds.
        EXPECT_EQ(store->pendingCloseCount(), 1);
        return store->closedTrades().isEmpty() ? JournalTrade() : store->closedTrades().last();
    }

};

// Follows one close through its whole life: refused, held under a negative id, refused again by a
// retry, then written and moved to the id of its row. The order of the two signals at the end is
// part of the contract.
TEST_F(TradeStoreClosesTest, AHeldCloseKeepsItsProvisionalIdUntilTheRetryWritesIt)
{
    QSignalSpy backlog(store, &TradeStore::journalPersistBacklogChanged);
    const int rowsBefore = storedRowsOf(QStringLiteral("HELD"));
    TradeStoreTestHooks::setFailCloseWrites(*store, true);
    closeLong(*store, QStringLiteral("HELD"));
    // The warning and the backlog signal come once the recovery file has been written, so without
    // this wait the checks below would run too early.
    store->flushWrites();

    ASSERT_EQ(store->closedTrades().size(), 1);
    // A copy, because the trade in the book takes a new id later while the checks still need the
    // old one.
    const JournalTrade held = store->closedTrades().first();
    EXPECT_LT(held.id, 0);
    EXPECT_EQ(store->pendingCloseCount(), 1);
    EXPECT_TRUE(store->retryingHeldCloses());
    EXPECT_TRUE(logged(heldLine(held, 1)));
    ASSERT_EQ(backlog.size(), 1);
    EXPECT_EQ(backlog.at(0).at(0).toInt(), 1);
    EXPECT_EQ(storedRowsOf(QStringLiteral("HELD")), rowsBefore);

    // While the switch stays on, a retry writes nothing.
    retry(*store);
    EXPECT_EQ(store->pendingCloseCount(), 1);

    TradeStoreTestHooks::setFailCloseWrites(*store, false);
    QStringList order;
    int64_t newId = 0;
    // The handlers capture locals of this test by reference while the store outlives it, so both
    // are disconnected before the test ends.
    const QMetaObject::Connection idChanged = QObject::connect(store, &TradeStore::tradeIdChanged, store, [&](qint64 oldId, qint64 id) {
        order << QStringLiteral("idChanged");
        EXPECT_EQ(oldId, held.id);
        newId = id;
    });
    const QMetaObject::Connection updated = QObject::connect(store, &TradeStore::tradeUpdated, store, [&](qint64 id) {
        order << QStringLiteral("updated");
        // Holds because the id change is told first. A listener that got the update first would
        // look for an id it has not heard of.
        EXPECT_EQ(id, newId);
    });
    retry(*store);
    QObject::disconnect(idChanged);
    QObject::disconnect(updated);

    EXPECT_EQ(order, QStringList({QStringLiteral("idChanged"), QStringLiteral("updated")}));
    ASSERT_GT(newId, 0);
    EXPECT_EQ(store->pendingCloseCount(), 0);
    EXPECT_FALSE(store->retryingHeldCloses());
    // Two in all: the count going to 1 and the count going back to 0. The retry that failed in
    // between changed nothing and so added no signal.
    ASSERT_EQ(backlog.size(), 2);
    EXPECT_EQ(backlog.at(1).at(0).toInt(), 0);
    EXPECT_TRUE(closedById(*store, newId).has_value());
    EXPECT_FALSE(closedById(*store, held.id).has_value());
    EXPECT_TRUE(logged(fmt::format("Journal deferred close persisted — HELD (id {} -> {})", held.id, newId)));

    // Reads the row back to show that the fills were stored along with the trade, with the exit
    // still signed -1.
    const std::optional<JournalTrade> row = storedRow(newId);
    ASSERT_TRUE(row.has_value());
    ASSERT_EQ(row->entryFills.size(), 1);
    ASSERT_EQ(row->exitFills.size(), 1);
    EXPECT_EQ(row->entryFills.first().qty, 1);
    EXPECT_EQ(row->exitFills.first().qty, -1);
    EXPECT_DOUBLE_EQ(row->netPnl, held.netPnl);
}

// Leaves retryPendingCloses uncalled, so it is the one in-process test that shows the timer itself
// is armed when a close is held.
TEST_F(TradeStoreClosesTest, TheRetryTimerWritesAHeldCloseOnItsOwn)
{
    const JournalTrade held = holdClose(QStringLiteral("TICK"));
    ASSERT_TRUE(store->retryingHeldCloses());

    QSignalSpy changed(store, &TradeStore::tradeIdChanged);
    // Runs the event loop for up to one retry interval and two seconds more, so the test really
    // takes as long as the timer does. The spy is made first, as wait() needs a signal that
    // arrives after it starts.
    ASSERT_TRUE(changed.wait(TradeStore::kRetryIntervalMs + 2000));
    EXPECT_EQ(changed.at(0).at(0).toLongLong(), held.id);
    EXPECT_TRUE(storedRow(changed.at(0).at(1).toLongLong()).has_value());
    EXPECT_FALSE(store->retryingHeldCloses());
}

// A held close can still be edited, and the edit must not be lost: the retry has to write the
// book's trade as it is then, not a snapshot taken when the write was refused.
TEST_F(TradeStoreClosesTest, TheRetryWritesTheBooksCurrentCopyOfAHeldClose)
{
    JournalTrade edited = holdClose(QStringLiteral("EDIT"));
    edited.note = QStringLiteral("edited while it waited");
    edited.rating = 4;
    // The trade still carries its provisional id, so storing it replaces the entry in the book.
    // The check below would find two trades if it were added instead.
    store->storeTrade(edited);
    ASSERT_EQ(store->closedTrades().size(), 1);

    QSignalSpy changed(store, &TradeStore::tradeIdChanged);
    retry(*store);
    ASSERT_EQ(changed.size(), 1);
    const std::optional<JournalTrade> row = storedRow(changed.at(0).at(1).toLongLong());
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->note, QStringLiteral("edited while it waited"));
    EXPECT_EQ(row->rating, 4);
    EXPECT_EQ(row->exitFills.size(), 1);
}

// Makes a write fail half-way, not at the start, to show that a trade and its fills are stored
// together or not at all.
TEST_F(TradeStoreClosesTest, AFillThatCannotBeStoredRollsTheCloseBackAndHoldsIt)
{
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(JournalDb::kConnectionName));
    QSqlQuery sql(db);
    // The entry from closeLong has the order id "entry", so just the exit fill trips this. In
    // SQLite, RAISE(ABORT) undoes the failing statement but leaves the transaction open, so rows
    // inserted earlier go away only if the store rolls back.
    ASSERT_TRUE(sql.exec(QStringLiteral("CREATE TRIGGER closes_test_refuse BEFORE INSERT ON fills "
                                        "WHEN NEW.order_id = 'REFUSE-ME' BEGIN SELECT RAISE(ABORT, 'refused'); END")))
        << sql.lastError().text().toStdString();

    const auto fillRows = [&sql] {
        // Gives -1 when the count itself fails, so a broken query is not mistaken for an empty
        // table.
        return sql.exec(QStringLiteral("SELECT COUNT(*) FROM fills")) && sql.next() ? sql.value(0).toInt() : -1;
    };
    const int fillsBefore = fillRows();
    const int rowsBefore = storedRowsOf(QStringLiteral("ROLLB"));
    closeLong(*store, QStringLiteral("ROLLB"), 2, QStringLiteral("REFUSE-ME"));
    store->flushWrites();
    ASSERT_EQ(store->closedTrades().size(), 1);
    const JournalTrade held = store->closedTrades().first();
    EXPECT_LT(held.id, 0);
    EXPECT_EQ(store->pendingCloseCount(), 1);
    // Neither the trade nor its entry fill was kept.
    EXPECT_EQ(storedRowsOf(QStringLiteral("ROLLB")), rowsBefore);
    EXPECT_EQ(fillRows(), fillsBefore);
    // A transaction left open here would keep the retry, and other writes, from starting one of
    // their own.
    EXPECT_EQ(JournalDb::instance().openTransactions(), 0);

    // The trigger is part of the shared database's schema, so it has to go before the retry can
    // succeed and before other tests run.
    ASSERT_TRUE(sql.exec(QStringLiteral("DROP TRIGGER closes_test_refuse")));
    QSignalSpy changed(store, &TradeStore::tradeIdChanged);
    retry(*store);
    ASSERT_EQ(changed.size(), 1);
    const std::optional<JournalTrade> row = storedRow(changed.at(0).at(1).toLongLong());
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->entryFills.size(), 1);
    EXPECT_EQ(row->exitFills.size(), 1);
}

// Import keys live in two places: the session refuses a fill as soon as it has been booked, while
// the database learns the key together with the written close. The test checks both sides before
// and after the retry.
TEST_F(TradeStoreClosesTest, ImportKeysOfAHeldCloseBecomeKnownOnlyOnceWritten)
{
    const QString source = QStringLiteral("closes-test");
    // The shared database outlives this test: keys of its own.
    const QString run = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString entryKey = QStringLiteral("held-entry-") + run;
    const QString exitKey = QStringLiteral("held-exit-") + run;
    TradeStoreTestHooks::setFailCloseWrites(*store, true);
    // Both fills carry keys, so that the entry's key is covered as well as that of the exit which
    // closes the trip.
    ASSERT_TRUE(recordFill(*store, QStringLiteral("KEYS"), "BUY", 1, 100.0, {}, source, entryKey));
    ASSERT_TRUE(recordFill(*store, QStringLiteral("KEYS"), "SELL", 1, 101.0, {}, source, exitKey, 2000));
    ASSERT_EQ(store->pendingCloseCount(), 1);

    const auto storedKeys = [] { return JournalDb::instance().loadImportKeys(); };
    EXPECT_FALSE(storedKeys().contains(qMakePair(source, entryKey)));
    // Held, not lost: the same fills are still refused in this session.
    EXPECT_FALSE(recordFill(*store, QStringLiteral("KEYS"), "BUY", 1, 100.0, {}, source, entryKey));
    EXPECT_FALSE(recordFill(*store, QStringLiteral("KEYS"), "SELL", 1, 101.0, {}, source, exitKey));
    // A repeated BUY that slipped through would have opened a new position here, so the empty list
    // shows that the refusal had no side effect.
    EXPECT_TRUE(store->openTrips().isEmpty());

    TradeStoreTestHooks::setFailCloseWrites(*store, false);
    retry(*store);
    ASSERT_EQ(store->pendingCloseCount(), 0);
    EXPECT_TRUE(storedKeys().contains(qMakePair(source, entryKey)));
    EXPECT_TRUE(storedKeys().contains(qMakePair(source, exitKey)));
    // Asked again after the write, because the change from held to stored must not make the
    // session forget the key.
    EXPECT_FALSE(recordFill(*store, QStringLiteral("KEYS"), "BUY", 1, 100.0, {}, source, entryKey));
    EXPECT_TRUE(store->openTrips().isEmpty());
}

// Quits twice: once while writes fail, which must leave the close in the file, and once when they
// work, which must store it and remove the file.
TEST_F(TradeStoreClosesTest, QuitSavesHeldClosesAndRemovesTheFileOnceNoneIsHeld)
{
    JournalTrade held = holdClose(QStringLiteral("QUIT"));
    // Back on before the quit, as quitFlush would otherwise store the close and there would be
    // nothing to save.
    TradeStoreTestHooks::setFailCloseWrites(*store, true);
    held.note = QStringLiteral("noted before quit");
    store->storeTrade(held);
    const QString path = TradeStore::heldClosesPath();
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("journal-held-closes.json"));
    // The file lies in the database's own folder, so whoever moves or copies that folder takes the
    // held closes along.
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(JournalDb::instance().path()).absolutePath());

    ASSERT_TRUE(QMetaObject::invokeMethod(store, "quitFlush"));
    const QList<QJsonObject> trades = heldFileCloses(path);
    ASSERT_EQ(trades.size(), 1);
    const QJsonObject saved = trades.at(0);
    EXPECT_EQ(saved.value(QStringLiteral("symbol")).toString(), QStringLiteral("QUIT"));
    // The note was added after the close was first saved, so the quit has to bring the file up to
    // date with the book.
    EXPECT_EQ(saved.value(QStringLiteral("note")).toString(), QStringLiteral("noted before quit"));
    EXPECT_EQ(saved.value(QStringLiteral("entryFills")).toArray().size(), 1);
    EXPECT_EQ(saved.value(QStringLiteral("exitFills")).toArray().size(), 1);
    // A planned stop that was not set is NaN in memory. JSON has no NaN, so it is saved as null
    // and has to be read back as NaN, which StartWritesTheSavedClose checks after a restart.
    EXPECT_TRUE(saved.value(QStringLiteral("plannedStop")).isNull());

    TradeStoreTestHooks::setFailCloseWrites(*store, false);
    ASSERT_TRUE(QMetaObject::invokeMethod(store, "quitFlush"));
    EXPECT_EQ(store->pendingCloseCount(), 0);
    EXPECT_FALSE(QFile::exists(path));
}

// The book is sorted by close time whatever order the trades arrive in, so a late or replayed
// close lands in its place and not at the end.
TEST_F(TradeStoreClosesTest, ClosedTradesStayInCloseTimeOrder)
{
    const auto closedAt = [](int64_t id, int64_t closeMs) {
        JournalTrade trade;
        trade.id = id;
        trade.symbol = QStringLiteral("ORDER");
        trade.direction = 1;
        trade.closeMs = closeMs;
        return trade;
    };
    // Arrival order has close times 300, 100, 200, 200 and 50; sorted they are 50, 100, 200, 200
    // and 300. That gives -905, -902, then the two at 200 as they came, -903 and -904, and last
    // -901.
    for (const auto& [id, closeMs] : {std::pair{-901, 300}, {-902, 100}, {-903, 200}, {-904, 200}, {-905, 50}})
        store->storeTrade(closedAt(id, closeMs));

    QList<int64_t> ids;
    for (const JournalTrade& trade : store->closedTrades())
        ids << trade.id;
    // Equal close times keep the order they arrived in.
    EXPECT_EQ(ids, QList<int64_t>({-905, -902, -903, -904, -901}));
}

// Whoever hears of the backlog may rely on the file. The handler reads the file inside the signal,
// since a look afterwards could not tell which came first.
TEST_F(TradeStoreClosesTest, EveryHeldCloseIsOnDiskBeforeItIsAnnounced)
{
    const QString path = TradeStore::heldClosesPath();
    QList<QStringList> seenAtSignal;
    // Takes a snapshot of the file's symbols for each signal, so the list shows both how often the
    // signal came and what was on disk at each one.
    const QMetaObject::Connection backlog = QObject::connect(
        store, &TradeStore::journalPersistBacklogChanged, store, [&] { seenAtSignal << heldFileSymbols(path); });
    TradeStoreTestHooks::setFailCloseWrites(*store, true);
    closeLong(*store, QStringLiteral("DISKA"));
    store->flushWrites();
    closeLong(*store, QStringLiteral("DISKB"));
    store->flushWrites();
    QObject::disconnect(backlog);

    // Appended one line a close, with no quit in between.
    ASSERT_EQ(seenAtSignal.size(), 2);
    EXPECT_EQ(seenAtSignal.at(0), QStringList({QStringLiteral("DISKA")}));
    // The second snapshot holds both closes, so holding DISKB added to the file without losing
    // DISKA.
    EXPECT_EQ(seenAtSignal.at(1), QStringList({QStringLiteral("DISKA"), QStringLiteral("DISKB")}));
    const QList<QJsonObject> closes = heldFileCloses(path);
    ASSERT_EQ(closes.size(), 2);
    EXPECT_EQ(closes.at(1).value(QStringLiteral("exitFills")).toArray().size(), 1);
    // The file keeps the provisional id, which ties a saved line to its trade in the book.
    EXPECT_EQ(closes.at(1).value(QStringLiteral("id")).toInteger(), store->closedTrades().last().id);

    // Written closes leave the file; the last one takes it away.
    TradeStoreTestHooks::setFailCloseWrites(*store, false);
    // One retry takes every held close, so both are written here and the file has no line left to
    // keep.
    retry(*store);
    store->flushWrites();
    EXPECT_EQ(store->pendingCloseCount(), 0);
    EXPECT_FALSE(QFile::exists(path));
}

// The recovery file is written off the GUI thread, the first write whole and each append
// with its fsync; the GUI thread hears of a held close, and of its close, only once the
// file holds it.
TEST_F(TradeStoreClosesTest, HeldClosesAreWrittenOffTheGuiThreadAndToldOnceOnDisk)
{
    const QString path = TradeStore::heldClosesPath();
    QSignalSpy backlog(store, &TradeStore::journalPersistBacklogChanged);
    QSignalSpy closed(store, &TradeStore::tradeClosed);
    const testing_support::FileCallRecorder calls;
    // Stops the recovery file from being written, which stretches the moment between booking and
    // saving long enough to look at it.
    TradeStoreTestHooks::holdHeldClosesFile(*store, true);
    TradeStoreTestHooks::setFailCloseWrites(*store, true);
    closeLong(*store, QStringLiteral("DISKA"));
    closeLong(*store, QStringLiteral("DISKB"));
    // Gives a signal that was posted too early the chance to arrive, so that the empty spies below
    // mean something.
    QCoreApplication::processEvents();
    // Both closes count as pending already, although nobody has been told and the retry has not
    // been armed: the count goes by what is held in memory, not by the file.
    EXPECT_EQ(store->pendingCloseCount(), 2);
    EXPECT_TRUE(backlog.isEmpty()) << "told before the recovery file held it";
    EXPECT_TRUE(closed.isEmpty()) << "its close told before the recovery file held it";
    EXPECT_FALSE(store->retryingHeldCloses());
    EXPECT_FALSE(QFile::exists(path));

    TradeStoreTestHooks::holdHeldClosesFile(*store, false);
    store->flushWrites();
    // Taken before heldFileSymbols on the next line, which opens the file on this very thread.
    EXPECT_EQ(calls.callsOn("journal-held-closes"), 0);
    EXPECT_EQ(heldFileSymbols(path), QStringList({QStringLiteral("DISKA"), QStringLiteral("DISKB")}));
    // One signal a close, even though both were waiting when the file was let go.
    EXPECT_EQ(backlog.size(), 2);
    EXPECT_EQ(closed.size(), 2);
    EXPECT_TRUE(store->retryingHeldCloses());
    TradeStoreTestHooks::setFailCloseWrites(*store, false);
    // Writes the two closes, so the store is left without a backlog and with its retry at rest.
    retry(*store);
    store->flushWrites();
}

// Listeners of tradeClosed may ask the store at once, so by then the pending count and the file
// must both include the close.
TEST_F(TradeStoreClosesTest, ARefusedCloseIsHeldBeforeItsCloseIsAnnounced)
{
    const QString path = TradeStore::heldClosesPath();
    // A value no count can have, so a signal that did not come fails the check below and does not
    // look like a count of zero.
    int pendingAtSignal = -1;
    QStringList onDiskAtSignal;
    const QMetaObject::Connection closed = QObject::connect(store, &TradeStore::tradeClosed, store, [&] {
        pendingAtSignal = store->pendingCloseCount();
        onDiskAtSignal = heldFileSymbols(path);
    });
    TradeStoreTestHooks::setFailCloseWrites(*store, true);
    closeLong(*store, QStringLiteral("FIRST"));
    // Told once the writes booked before it have settled.
    store->flushWrites();
    TradeStoreTestHooks::setFailCloseWrites(*store, false);
    QObject::disconnect(closed);

    EXPECT_EQ(pendingAtSignal, 1);
    EXPECT_EQ(onDiskAtSignal, QStringList({QStringLiteral("FIRST")}));
}

// A close the terminal books goes to the writer thread: it is in the book (and so in the
// day's figures) and told only once the writer has stored it, or, refused there, once it
// is held in the recovery file. Its fills count as booked meanwhile.
TEST_F(TradeStoreClosesTest, AQueuedCloseIsToldOnlyOnceTheWriterStoredOrHeldIt)
{
    // Another connection's trigger refuses every insert of a trade, as a database that
    // refuses the writer would.
    const auto refuseTradeInserts = [](bool refuse) {
        // Works on a connection of its own. A trigger belongs to the database, not to the
        // connection that made it, so the store's writer meets it too.
        const QString name = QStringLiteral("closes-test-refuser");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(JournalDb::instance().path());
            // A failed ASSERT in here leaves the lambda, not the test. The later checks on the
            // refused case would then fail, as the close would have been stored.
            ASSERT_TRUE(db.open());
            QSqlQuery query(db);
            ASSERT_TRUE(query.exec(refuse ? QStringLiteral("CREATE TRIGGER refuse_trades BEFORE INSERT ON trades "
                                                           "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")
                                          : QStringLiteral("DROP TRIGGER refuse_trades")))
                << query.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase(name);
    };
    // What the store and the disk looked like at the instant the close was told. An id of 0 means
    // not told yet, since stored ids are positive and provisional ones negative.
    struct AtSignal {
        qint64 id = 0;
        int pending = -1;
        QStringList held;
        int storedRows = -1;
        bool inBook = false;
    };
    struct Case {
        const char* symbol;
        bool refused;
    };
    const QString path = TradeStore::heldClosesPath();
    // A quit earlier in the process stopped the writer; the terminal books through it.
    TradeStoreTestHooks::setWriterRunning(*store, true);
    // The same steps for a close the writer takes and for one it refuses. What is checked before
    // the writer runs is the same for both; the difference shows in the snapshot.
    for (const Case& c : {Case{"TAKEN", false}, Case{"REFUSED", true}}) {
        SCOPED_TRACE(c.symbol);
        const QString symbol = QString::fromLatin1(c.symbol);
        if (c.refused)
            refuseTradeInserts(true);
        AtSignal at;
        const QMetaObject::Connection closed = QObject::connect(store, &TradeStore::tradeClosed, store, [&](qint64 id) {
            at.id = id;
            at.pending = store->pendingCloseCount();
            at.held = heldFileSymbols(path);
            // Counts over a separate connection, which sees committed rows alone, so a row here
            // shows that the write had finished before the signal.
            at.storedRows = committedRowsOf(symbol);
            at.inBook = closedById(*store, id).has_value();
        });
        const int tradesBefore = store->summary(TradeFilter{}).trades;
        // Keeps the writer from taking the close, so the checks up to the release see it queued:
        // not told, not logged and not in the book.
        TradeStoreTestHooks::holdWriter(*store, true);
        closeLong(*store, symbol, 1, QStringLiteral("exit-") + symbol);
        EXPECT_EQ(at.id, 0) << "told before the writer took it";
        EXPECT_FALSE(logged("Journal round trip closed — " + symbol.toStdString()));
        EXPECT_TRUE(std::none_of(store->closedTrades().cbegin(), store->closedTrades().cend(),
                                 [&](const JournalTrade& trade) { return trade.symbol == symbol; }))
            << "in the book before the writer took it";
        EXPECT_EQ(store->summary(TradeFilter{}).trades, tradesBefore);
        // The order's quantity counts from the moment the fill is booked. If it waited for the
        // writer, a caller could take the exit for unfilled and book it a second time.
        const std::optional<TradeStore::OrderFillFacts> exit = store->fillFactsOfOrder(QStringLiteral("exit-") + symbol);
        ASSERT_TRUE(exit.has_value()) << "its fills are booked";
        EXPECT_DOUBLE_EQ(exit->bookedQty, 1.0);
        TradeStoreTestHooks::holdWriter(*store, false);
        store->flushWrites();
        QObject::disconnect(closed);
        // Dropped ahead of the checks below, so that a failure there does not leave the shared
        // database refusing trades.
        if (c.refused)
            refuseTradeInserts(false);

        ASSERT_FALSE(store->closedTrades().isEmpty());
        EXPECT_EQ(at.id, store->closedTrades().last().id) << "told under the id the book holds it by";
        EXPECT_TRUE(at.inBook);
        // Refused: a negative id, one pending, its symbol in the file and no row. Stored: a
        // positive id, nothing pending, nothing in the file and one row. A mix of the two would
        // mean the signal came too early.
        if (c.refused) {
            EXPECT_LT(at.id, 0);
            EXPECT_EQ(at.pending, 1);
            EXPECT_EQ(at.held, QStringList({symbol}));
            EXPECT_EQ(at.storedRows, 0);
        } else {
            EXPECT_GT(at.id, 0);
            EXPECT_EQ(at.pending, 0);
            EXPECT_TRUE(at.held.isEmpty());
            EXPECT_EQ(at.storedRows, 1);
        }
        EXPECT_TRUE(logged("Journal round trip closed — " + symbol.toStdString() + " LONG x1"));
    }
}

// The journal holds the fill under its import key already: the close is held like any
// refused close, in the recovery file before it is told, and its retry, finding the key
// still stored, leaves it to this session's book.
TEST_F(TradeStoreClosesTest, ALiveCloseWhoseImportKeyIsStoredIsHeldUntilItsRetryFindsItStored)
{
    struct Case {
        const char* symbol;
        bool writerRunning;
    };
    const QString path = TradeStore::heldClosesPath();
    // Once through the writer thread and once with it stopped, because a close takes a different
    // way to the database in each case and both must end in the same state.
    for (const Case& c : {Case{"CLASHW", true}, Case{"CLASHH", false}}) {
        SCOPED_TRACE(c.symbol);
        const QString symbol = QString::fromLatin1(c.symbol);
        const QString key = QStringLiteral("live-clash-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Goes in through JournalDb behind the store's back. The session does not know the key, so
        // it accepts the SELL below, and the clash shows only when the close is written.
        ASSERT_GT(JournalDb::instance().insertTrade(closedRoundTrip(QStringLiteral("OTHER"), 5000, key)), 0);
        TradeStoreTestHooks::setWriterRunning(*store, c.writerRunning);
        qint64 told = 0;
        int pendingAtSignal = -1;
        QStringList heldAtSignal;
        const QMetaObject::Connection closed = QObject::connect(store, &TradeStore::tradeClosed, store, [&](qint64 id) {
            told = id;
            pendingAtSignal = store->pendingCloseCount();
            heldAtSignal = heldFileSymbols(path);
        });
        ASSERT_TRUE(recordFill(*store, symbol, "BUY", 1, 100.0, QStringLiteral("in")));
        ASSERT_TRUE(recordFill(*store, symbol, "SELL", 1, 101.0, QStringLiteral("out"), QStringLiteral("closes-test"),
                               key, 2000));
        store->flushWrites();
        QObject::disconnect(closed);

        // The close is told under its provisional id, and the checks after the retry look it up by
        // that same id.
        EXPECT_LT(told, 0);
        EXPECT_EQ(pendingAtSignal, 1);
        EXPECT_EQ(heldAtSignal, QStringList({symbol}));
        EXPECT_TRUE(store->retryingHeldCloses());
        EXPECT_TRUE(logged("Journal close write FAILED (DB locked/full) — " + symbol.toStdString()));

        // The retry gives up on this close instead of trying for ever: the count drops to 0 and
        // the file goes, while no row of the symbol is written.
        retry(*store);
        store->flushWrites();
        EXPECT_EQ(store->pendingCloseCount(), 0);
        EXPECT_FALSE(store->retryingHeldCloses());
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(storedRowsOf(symbol), 0);
        const std::optional<JournalTrade> refused = closedById(*store, told);
        ASSERT_TRUE(refused.has_value()) << "in this session's book only";
        // Logged as an error with the trade's details because it has no row of its own. The fills
        // at 1000 and 2000 ms give the two times, 00:00:01.000Z and 00:00:02.000Z on the first day
        // of 1970.
        EXPECT_TRUE(loggedAtLevel(logText(), "ERROR",
                                  fmt::format("Journal close NOT written — PAPER {} LONG net ${:.2f} (id {}, opened "
                                              "1970-01-01T00:00:01.000Z, closed 1970-01-01T00:00:02.000Z)",
                                              c.symbol, refused->netPnl, told)))
            << logText();
    }
    // The second case left the writer stopped, and the store is shared with the tests that follow.
    TradeStoreTestHooks::setWriterRunning(*store, true);
}

// Here the key is free when the close is refused and is taken while it waits, so the clash is met
// by the retry and not by the first attempt.
TEST_F(TradeStoreClosesTest, AHeldCloseWhoseImportKeyGetsStoredLeavesTheRetry)
{
    const QString key = QStringLiteral("held-clash-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    TradeStoreTestHooks::setFailCloseWrites(*store, true);
    ASSERT_TRUE(recordFill(*store, QStringLiteral("LATE"), "BUY", 1, 100.0, QStringLiteral("in")));
    ASSERT_TRUE(recordFill(*store, QStringLiteral("LATE"), "SELL", 1, 101.0, QStringLiteral("out"),
                           QStringLiteral("closes-test"), key, 2000));
    TradeStoreTestHooks::setFailCloseWrites(*store, false);
    store->flushWrites();
    ASSERT_EQ(store->pendingCloseCount(), 1);
    ASSERT_TRUE(QFile::exists(TradeStore::heldClosesPath()));
    // Another writer stores the same fill meanwhile.
    ASSERT_GT(JournalDb::instance().insertTrade(closedRoundTrip(QStringLiteral("OTHER"), 6000, key)), 0);

    // Made after the close was held, so the one signal it sees is the retry's, with a count of 0.
    QSignalSpy backlog(store, &TradeStore::journalPersistBacklogChanged);
    retry(*store);
    store->flushWrites();
    EXPECT_EQ(store->pendingCloseCount(), 0);
    EXPECT_FALSE(store->retryingHeldCloses());
    ASSERT_EQ(backlog.size(), 1);
    EXPECT_EQ(backlog.at(0).at(0).toInt(), 0);
    EXPECT_FALSE(QFile::exists(TradeStore::heldClosesPath()));
    EXPECT_EQ(storedRowsOf(QStringLiteral("LATE")), 0);
    EXPECT_TRUE(loggedAtLevel(logText(), "ERROR", "Journal close NOT written — PAPER LATE LONG")) << logText();
}

// ---------------------------------------------------------------------------------------
// Start-up cases, each in a process of its own on a home folder the parent made.

constexpr const char* kChildVar = "VELTRANE_CLOSES_CHILD";

// The parent's side: a store is set up once a process, so each start needs a process of its own.
// The parent looks at the files between the runs, and the checks on the store itself are made in
// the child.
class TradeStoreClosesRestartTest : public ::testing::Test {
protected:
    TradeStoreClosesRestartTest() { journalApp(); }

    // The variable does two jobs. Being set marks the process as a child, and its value hands over
    // a symbol or the name of a replay case; "1" serves the children that need no value.
    void runChild(const char* testName, const char* symbol = "1") const
    {
        // HOME points the child at this test's folder, which keeps it off the user's journal. The
        // log level is info because several children look for INFO lines in their log.
        expectPassesInChild(testName, ChildEnv{{QStringLiteral("HOME"), home_.path()},
                                               {QString::fromLatin1(kChildVar), QString::fromLatin1(symbol)},
                                               {QStringLiteral("VELTRANE_LOG_LEVEL"), QStringLiteral("info")}});
    }
    QStringList filesNamed(const QString& name) const
    {
        QStringList found;
        // Searches the whole home folder, hidden folders included, so the parent need not know
        // where the journal lies. The name has to match in full: "journal-held-closes.json" does
        // not find the ".bad" file.
        QDirIterator it(home_.path(), {name}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    }

    // One folder a test, shared by all the children it runs and removed with the fixture. Qt
    // replaces the six X with characters that make the name unique.
    QTemporaryDir home_{QDir::tempPath() + QStringLiteral("/journal-closes-XXXXXX")};
};

// The first child quits with a close in hand, the second starts on the same folder and stores it.
// The parent checks that the file is there in between and gone at the end.
TEST_F(TradeStoreClosesRestartTest, HeldClosesCrossARestartInTheRecoveryFile)
{
    runChild("TradeStoreClosesChild.QuitSavesTheHeldClose");
    EXPECT_EQ(filesNamed(QStringLiteral("journal-held-closes.json")).size(), 1);
    runChild("TradeStoreClosesChild.StartWritesTheSavedClose");
    EXPECT_TRUE(filesNamed(QStringLiteral("journal-held-closes.json")).isEmpty());
}

TEST_F(TradeStoreClosesRestartTest, ADamagedRecoveryFileIsSetAsideNotDeleted)
{
    runChild("TradeStoreClosesChild.ADamagedFileIsSetAside");
    EXPECT_EQ(filesNamed(QStringLiteral("journal-held-closes.json.bad")).size(), 1);
}

TEST_F(TradeStoreClosesRestartTest, ClosesHeldWhileTheDatabaseIsLockedLandOnceItOpens)
{
    runChild("TradeStoreClosesChild.ALockedDatabaseHoldsClosesUntilItOpens");
}

TEST_F(TradeStoreClosesRestartTest, ALateOpenRunsOffTheGuiThreadAndItsHeldCloseLands)
{
    runChild("TradeStoreClosesChild.ALateOpenTouchesNoFileOnTheGuiThread");
}

// Covers a stop between storing a close and removing it from the file: the next start reads the
// same close again and must recognise it.
TEST_F(TradeStoreClosesRestartTest, ARecoveryFileThatOutlivesItsReplayWritesNothingTwice)
{
    runChild("TradeStoreClosesChild.QuitSavesTheHeldClose");
    const QStringList files = filesNamed(QStringLiteral("journal-held-closes.json"));
    ASSERT_EQ(files.size(), 1);
    // Read before the second child runs, as that child removes the file.
    const QList<QJsonObject> closes = heldFileCloses(files.first());
    ASSERT_EQ(closes.size(), 1);
    EXPECT_FALSE(closes.first().value(QStringLiteral("closeKey")).toString().isEmpty()) << "a held close has a key";
    EXPECT_EQ(closes.first().value(QStringLiteral("tripKey")).toString(), QStringLiteral("PAPER|RCV"));
    QFile saved(files.first());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Kept byte for byte, so that what is put back later is exactly what the first child wrote,
    // close key included.
    const QByteArray bytes = saved.readAll();
    saved.close();

    runChild("TradeStoreClosesChild.StartWritesTheSavedClose");
    // The file comes back as a crash before its removal, or a removal that failed, leaves it.
    QFile again(files.first());
    ASSERT_TRUE(again.open(QIODevice::WriteOnly));
    ASSERT_EQ(again.write(bytes), bytes.size());
    again.close();
    runChild("TradeStoreClosesChild.AReplayedCloseIsSkipped");
    EXPECT_TRUE(filesNamed(QStringLiteral("journal-held-closes.json")).isEmpty());
}

// The second run cannot store the first run's close either, so it has to carry it along: saving
// its own LKB must not overwrite LKA.
TEST_F(TradeStoreClosesRestartTest, RunsThatNeverOpenTheDatabaseKeepEveryHeldClose)
{
    for (const char* symbol : {"LKA", "LKB"})
        runChild("TradeStoreClosesChild.ALockedRunSavesItsHeldClose", symbol);
    const QStringList files = filesNamed(QStringLiteral("journal-held-closes.json"));
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(heldFileSymbols(files.first()), QStringList({QStringLiteral("LKA"), QStringLiteral("LKB")}));

    runChild("TradeStoreClosesChild.StartWritesEverySavedClose");
    EXPECT_TRUE(filesNamed(QStringLiteral("journal-held-closes.json")).isEmpty());
}

// Both children get the same symbol: the first saves a close under it, the second counts the rows
// of it after the late open.
TEST_F(TradeStoreClosesRestartTest, AnEarlierRunsCloseLandsOnceALateOpenComesBackAndOnlyOnce)
{
    runChild("TradeStoreClosesChild.ALockedRunSavesItsHeldClose", "EARLY");
    ASSERT_EQ(filesNamed(QStringLiteral("journal-held-closes.json")).size(), 1);
    runChild("TradeStoreClosesChild.ALockedStartWritesTheEarlierCloseOnceItOpens", "EARLY");
    EXPECT_TRUE(filesNamed(QStringLiteral("journal-held-closes.json")).isEmpty());
}

// The first child prepares a file with one broken line between two good ones and starts with the
// database locked. The second starts normally and must find the two good closes and nothing more
// to set aside.
TEST_F(TradeStoreClosesRestartTest, AnUnreadableCloseReadWhileTheDatabaseIsLockedIsSetAsideOnce)
{
    runChild("TradeStoreClosesChild.ALockedStartSetsAsideAnUnreadableClose");
    const QStringList files = filesNamed(QStringLiteral("journal-held-closes.json"));
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(heldFileSymbols(files.first()), QStringList({QStringLiteral("LKA"), QStringLiteral("LKB")}));
    EXPECT_EQ(filesNamed(QStringLiteral("journal-held-closes.json.bad")).size(), 1);

    runChild("TradeStoreClosesChild.StartWritesEverySavedClose");
    EXPECT_TRUE(filesNamed(QStringLiteral("journal-held-closes.json")).isEmpty());
    EXPECT_TRUE(filesNamed(QStringLiteral("journal-held-closes.json.bad.1")).isEmpty()) << "set aside once";
}

// Each name has to exist in kReplayChildCases as well, or the child fails at its look-up. They
// also end up in test names, where googletest wants letters and digits.
const char* const kReplayCases[] = {"V1FileReplays",
                                    "TornLastLineIsSkipped",
                                    "StoredCloseIsSkipped",
                                    "TwinClosesLandOncePerStoredCopy",
                                    "ImportKeyClashIsSkipped",
                                    "ForeignFileIsSetAside",
                                    "UnreadableMiddleLineIsSetAsideAndTheRestReplays",
                                    "KeyedCloseWhoseMarkIsStoredIsSkipped",
                                    "KeyedCloseLandsBesideAnIdenticalEarlierTrade"};

// Adds the parameter to the restart fixture, so each case gets a home folder of its own and cannot
// see another's database.
class TradeStoreReplayTest : public TradeStoreClosesRestartTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(TradeStoreReplayTest, ReplaysTheRecoveryFileWithoutDuplicates)
{
    runChild("TradeStoreClosesChild.ReplaysAPreparedFile", GetParam());
}

// Names each instance after its case, as in
// Cases/TradeStoreReplayTest.ReplaysTheRecoveryFileWithoutDuplicates/V1FileReplays, so a failure
// shows the case and not an index.
INSTANTIATE_TEST_SUITE_P(Cases, TradeStoreReplayTest, ::testing::ValuesIn(kReplayCases),
                         [](const auto& info) { return std::string(info.param); });

// The child's side: skipped unless a parent above started it.
class TradeStoreClosesChild : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so in an ordinary run the child set-up below is not
        // reached and the test body is not run. TearDown still is.
        if (!qEnvironmentVariableIsSet(kChildVar))
            GTEST_SKIP() << "runs only as a child of a TradeStoreClosesRestartTest";
        startJournalChild();
    }
    void TearDown() override { shutdownLogging(); }

    static bool logged(const std::string& line)
    {
        // Flushed first because a line just logged may not have reached the file yet. This matches
        // a part of the text, so callers can leave out ids and times that vary.
        flushLogging();
        QFile file(logFilePath());
        return file.open(QIODevice::ReadOnly) && file.readAll().toStdString().find(line) != std::string::npos;
    }

    // Another connection holds the file exclusively, so the store's first read finds it locked.
    static void lockDatabase()
    {
        const QString path = journalDbPath();
        // On a fresh home the journal's folder does not exist, and SQLite creates a missing file
        // but not a missing folder.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QSqlDatabase locker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("closes_locker"));
        locker.setDatabaseName(path);
        ASSERT_TRUE(locker.open());
        QSqlQuery sql(locker);
        // Writes something before the lock is taken, so the file is a real database. IF NOT EXISTS
        // matters because two locked runs can follow each other on one home.
        ASSERT_TRUE(sql.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS locker_marker(x)")));
        // The transaction stays open until releaseDatabase. Callers lock before they first ask for
        // TradeStore::instance(), as the store tries the database when it is created.
        ASSERT_TRUE(sql.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    }
    static void releaseDatabase()
    {
        {
            // The handle lives in a scope of its own so that it is gone before the connection is
            // removed by name below.
            QSqlDatabase locker = QSqlDatabase::database(QStringLiteral("closes_locker"));
            QSqlQuery(locker).exec(QStringLiteral("ROLLBACK"));
            locker.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("closes_locker"));
    }

    // Shared by the run that books the exit and the run after it, which offers the same pair again
    // and expects it to be refused.
    static constexpr const char* kSource = "restart-test";
    static constexpr const char* kExitKey = "restart-exit";
};

// First half of the restart tests: leaves a recovery file with one edited close, an old checkpoint
// of the same trip in the database, and no row for the trade.
TEST_F(TradeStoreClosesChild, QuitSavesTheHeldClose)
{
    TradeStore& store = TradeStore::instance();
    ASSERT_TRUE(JournalDb::instance().isOpen());
    // The trip's checkpoint from before its closing fill.
    OpenTripRow checkpoint;
    checkpoint.tripKey = QStringLiteral("PAPER|RCV");
    checkpoint.trade.account = QStringLiteral("PAPER");
    checkpoint.trade.symbol = QStringLiteral("RCV");
    checkpoint.trade.direction = 1;
    // The checkpoint says the long of 2 is still open. The next start must not bring that position
    // back once it has stored the close.
    checkpoint.posQty = 2;
    checkpoint.avgOpenPx = 100.0;
    JournalDb::instance().saveOpenTrip(checkpoint);

    TradeStoreTestHooks::setFailCloseWrites(store, true);
    ASSERT_TRUE(recordFill(store, QStringLiteral("RCV"), "BUY", 2, 100.0, QStringLiteral("in-1")));
    ASSERT_TRUE(recordFill(store, QStringLiteral("RCV"), "SELL", 2, 103.0, QStringLiteral("out-1"),
                           QString::fromLatin1(kSource), QString::fromLatin1(kExitKey), 2000));
    ASSERT_EQ(store.pendingCloseCount(), 1);
    JournalTrade held = store.closedTrades().last();
    // Edited while held, so the next run can show that the file carried the edit and not just the
    // fills.
    held.note = QStringLiteral("kept across the restart");
    store.storeTrade(held);

    ASSERT_TRUE(QMetaObject::invokeMethod(&store, "quitFlush"));
    EXPECT_TRUE(QFile::exists(TradeStore::heldClosesPath()));
    EXPECT_EQ(storedRowsOf(QStringLiteral("RCV")), 0);
}

TEST_F(TradeStoreClosesChild, StartWritesTheSavedClose)
{
    // Creating the store does the work under test: it opens the database, reads the recovery file
    // and stores what it finds. The checks that follow look at the result.
    TradeStore& store = TradeStore::instance();
    ASSERT_TRUE(JournalDb::instance().isOpen());
    // The replay's shrink of the recovery file is written off the GUI thread.
    store.flushWrites();
    EXPECT_FALSE(QFile::exists(TradeStore::heldClosesPath()));
    EXPECT_EQ(store.pendingCloseCount(), 0);

    ASSERT_EQ(store.closedTrades().size(), 1);
    const JournalTrade trade = store.closedTrades().first();
    EXPECT_GT(trade.id, 0);
    EXPECT_EQ(trade.note, QStringLiteral("kept across the restart"));
    const std::optional<JournalTrade> row = storedRow(trade.id);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->note, QStringLiteral("kept across the restart"));
    ASSERT_EQ(row->entryFills.size(), 1);
    ASSERT_EQ(row->exitFills.size(), 1);
    EXPECT_EQ(row->entryFills.first().orderId, QStringLiteral("in-1"));
    EXPECT_EQ(row->exitFills.first().qty, -2);
    EXPECT_DOUBLE_EQ(row->exitFills.first().price, 103.0);
    EXPECT_TRUE(std::isnan(row->plannedStop));
    // The close had the provisional id -1 in the run that saved it, and the replay logs the move
    // from that id to the row's.
    EXPECT_TRUE(logged(fmt::format("Journal deferred close persisted — RCV (id -1 -> {})", trade.id)));

    // No phantom position from the stale checkpoint, and the written fill's key is known.
    EXPECT_TRUE(JournalDb::instance().loadOpenTrips().isEmpty());
    EXPECT_TRUE(store.openTrips().isEmpty());
    EXPECT_FALSE(recordFill(store, QStringLiteral("RCV"), "SELL", 2, 103.0, {}, QString::fromLatin1(kSource),
                            QString::fromLatin1(kExitKey)));
}

// Runs on a home where the close is already stored and the file has come back. One row, one trade
// in the book and no file show that the replay saw the duplicate and dropped it.
TEST_F(TradeStoreClosesChild, AReplayedCloseIsSkipped)
{
    TradeStore& store = TradeStore::instance();
    ASSERT_TRUE(JournalDb::instance().isOpen());
    store.flushWrites();
    EXPECT_EQ(storedRowsOf(QStringLiteral("RCV")), 1);
    EXPECT_EQ(store.closedTrades().size(), 1);
    EXPECT_EQ(store.pendingCloseCount(), 0);
    EXPECT_FALSE(QFile::exists(TradeStore::heldClosesPath()));
    EXPECT_TRUE(logged("Journal held close already stored — RCV LONG closed "));
}

TEST_F(TradeStoreClosesChild, ADamagedFileIsSetAside)
{
    const QString path = TradeStore::heldClosesPath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    // Has the right format name but breaks off inside the list, so it is neither a whole document
    // nor a header line followed by closes.
    const QByteArray damaged("{\"format\": \"veltrane.journal.heldCloses\", \"trades\": [ {");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }

    // In an optional so that it can be ended before the test opens files of its own, and started
    // before the store so that the start-up is recorded too.
    std::optional<testing_support::FileCallRecorder> recorder{std::in_place};
    TradeStore& store = TradeStore::instance();
    ASSERT_TRUE(JournalDb::instance().isOpen());
    store.flushWrites();
    const int guiThreadCalls = recorder->callsOn(QFileInfo(path).fileName().toUtf8());
    recorder.reset();
    EXPECT_EQ(guiThreadCalls, 0) << "the file was set aside on the GUI thread";
    EXPECT_FALSE(QFile::exists(path));
    QFile aside(path + QStringLiteral(".bad"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    // The set-aside copy must be the damaged bytes unchanged, so that a person can still recover
    // closes from it by hand.
    EXPECT_EQ(aside.readAll(), damaged);
    EXPECT_TRUE(logged("Journal held closes file unreadable"));
    EXPECT_TRUE(store.closedTrades().isEmpty());
    EXPECT_EQ(store.pendingCloseCount(), 0);
}

// A database that does not open at start must not stop trading: closes are held, default tags are
// used, and both give way to the stored state once the database can be opened.
TEST_F(TradeStoreClosesChild, ALockedDatabaseHoldsClosesUntilItOpens)
{
    lockDatabase();
    TradeStore& store = TradeStore::instance();
    ASSERT_FALSE(JournalDb::instance().isOpen());
    EXPECT_TRUE(logged("Journal: DB unavailable — using the in-memory default tag taxonomy (21 tags, session-only)"));
    EXPECT_EQ(store.tags().size(), 21);

    closeLong(store, QStringLiteral("LOCK"));
    store.flushWrites();
    ASSERT_EQ(store.closedTrades().size(), 1);
    const int64_t provisional = store.closedTrades().first().id;
    EXPECT_LT(provisional, 0);
    EXPECT_EQ(store.pendingCloseCount(), 1);
    EXPECT_TRUE(store.retryingHeldCloses());

    releaseDatabase();
    // Past the first back-off step of the open.
    const int64_t later = QDateTime::currentMSecsSinceEpoch() + 6000;
    // The store waits between attempts to open, by this clock, so it is moved on instead of
    // sleeping. The value is captured by copy because the store keeps the function after the test
    // returns.
    store.setWallClock([later] { return later; });
    QSignalSpy changed(&store, &TradeStore::tradeIdChanged);
    retry(store);
    ASSERT_TRUE(JournalDb::instance().isOpen());
    EXPECT_EQ(store.pendingCloseCount(), 0);
    EXPECT_FALSE(store.retryingHeldCloses());
    ASSERT_EQ(changed.size(), 1);
    // The close moves from the provisional id it got while locked to the id of its row, just as it
    // does when a single write was refused.
    EXPECT_EQ(changed.at(0).at(0).toLongLong(), provisional);
    const int64_t id = changed.at(0).at(1).toLongLong();
    EXPECT_TRUE(closedById(store, id).has_value());
    const std::optional<JournalTrade> row = storedRow(id);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->symbol, QStringLiteral("LOCK"));
    EXPECT_EQ(row->exitFills.size(), 1);
    // The stored taxonomy replaced the session-only one.
    EXPECT_EQ(store.tags(), JournalDb::instance().loadTags());
}

// The retry timer's open of a journal that was locked at start runs on a worker: the GUI
// thread makes no file call in the journal's folder and runs no statement for it, and the
// close held meanwhile lands once the open comes back.
TEST_F(TradeStoreClosesChild, ALateOpenTouchesNoFileOnTheGuiThread)
{
    lockDatabase();
    TradeStore& store = TradeStore::instance();
    ASSERT_FALSE(JournalDb::instance().isOpen());
    closeLong(store, QStringLiteral("LATE"));
    store.flushWrites();
    ASSERT_EQ(store.pendingCloseCount(), 1);
    const int64_t provisional = store.closedTrades().first().id;
    // Released before the tick, so the one attempt made below can succeed.
    releaseDatabase();
    const int64_t later = QDateTime::currentMSecsSinceEpoch() + 6000;
    store.setWallClock([later] { return later; });
    QSignalSpy changed(&store, &TradeStore::tradeIdChanged);
    // The folder as bytes, to compare with the recorded paths as they are.
    const QByteArray folder = QFileInfo(journalDbPath()).absolutePath().toUtf8();
    std::optional<testing_support::GuiThreadStatements> gui(std::in_place);

    // The timer's tick; the GUI thread then serves what comes back, as it would.
    ASSERT_TRUE(QMetaObject::invokeMethod(&store, "retryPendingCloses"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !changed.isEmpty(); }, 10'000));
    // Everything is read out and the recorder ended before the checks below, which query the
    // database on this thread themselves.
    const std::string statements = gui->names();
    QByteArrayList journalFiles;
    for (const QByteArray& path : std::as_const(gui->filePaths)) {
        // The logs lie under the same folder and may be written from this thread, so they do not
        // count as touching the journal.
        if (path.startsWith(folder) && !path.startsWith(folder + "/logs/"))
            journalFiles.append(path);
    }
    gui.reset();

    EXPECT_TRUE(statements.empty()) << statements;
    EXPECT_TRUE(journalFiles.isEmpty()) << journalFiles.join('\n').toStdString();
    ASSERT_TRUE(JournalDb::instance().isOpen());
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).toLongLong(), provisional);
    const std::optional<JournalTrade> row = storedRow(changed.at(0).at(1).toLongLong());
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->symbol, QStringLiteral("LATE"));
    EXPECT_EQ(store.pendingCloseCount(), 0);
    EXPECT_EQ(store.tags(), JournalDb::instance().loadTags()) << "the stored taxonomy replaced the session's";
}

// A close an earlier run held, read while this run's journal is locked, is written by the
// writer with this run's held close once the late open comes back, without a statement on
// the GUI thread; a second retry writes neither again.
TEST_F(TradeStoreClosesChild, ALockedStartWritesTheEarlierCloseOnceItOpens)
{
    const QString symbol = qEnvironmentVariable(kChildVar);
    lockDatabase();
    TradeStore& store = TradeStore::instance();
    ASSERT_FALSE(JournalDb::instance().isOpen());
    closeLong(store, QStringLiteral("NOW"));
    store.flushWrites();
    // Just this run's close is pending. The earlier run's close is still waiting in the file and
    // is not part of the count.
    ASSERT_EQ(store.pendingCloseCount(), 1);
    releaseDatabase();
    const int64_t later = QDateTime::currentMSecsSinceEpoch() + 6000;
    store.setWallClock([later] { return later; });
    std::optional<testing_support::GuiThreadStatements> gui(std::in_place);

    // One retry opens the database, settles the open and flushes, so by its end both closes must
    // be in.
    retry(store);
    const std::string statements = gui->names();
    gui.reset();

    EXPECT_TRUE(statements.empty()) << statements;
    ASSERT_TRUE(JournalDb::instance().isOpen());
    EXPECT_EQ(storedRowsOf(symbol), 1);
    EXPECT_EQ(storedRowsOf(QStringLiteral("NOW")), 1);
    EXPECT_EQ(store.pendingCloseCount(), 0);
    // Counts by a positive id, so a copy left in the book under its provisional id does not pass
    // for the stored one.
    const auto inBook = std::count_if(store.closedTrades().cbegin(), store.closedTrades().cend(),
                                      [&](const JournalTrade& trade) { return trade.symbol == symbol && trade.id > 0; });
    EXPECT_EQ(inBook, 1);
    retry(store);
    EXPECT_EQ(storedRowsOf(symbol), 1);
    EXPECT_EQ(storedRowsOf(QStringLiteral("NOW")), 1);
    ASSERT_TRUE(QMetaObject::invokeMethod(&store, "quitFlush"));
}

// Stays locked from start to quit, so its close can go nowhere but the recovery file. The parent
// runs it twice with different symbols on one home.
TEST_F(TradeStoreClosesChild, ALockedRunSavesItsHeldClose)
{
    const QString symbol = qEnvironmentVariable(kChildVar);
    lockDatabase();
    const int64_t started = QDateTime::currentMSecsSinceEpoch();
    TradeStore& store = TradeStore::instance();
    ASSERT_FALSE(JournalDb::instance().isOpen());
    // Before the open's next back-off step: the quit finds the database still closed.
    store.setWallClock([started] { return started; });
    closeLong(store, symbol);
    ASSERT_EQ(store.pendingCloseCount(), 1);
    // Quitting twice must not save the earlier run's closes twice.
    ASSERT_TRUE(QMetaObject::invokeMethod(&store, "quitFlush"));
    ASSERT_TRUE(QMetaObject::invokeMethod(&store, "quitFlush"));
    // Released last: both quits have to find the database locked.
    releaseDatabase();
}

TEST_F(TradeStoreClosesChild, StartWritesEverySavedClose)
{
    TradeStore& store = TradeStore::instance();
    ASSERT_TRUE(JournalDb::instance().isOpen());
    EXPECT_EQ(store.pendingCloseCount(), 0);
    QStringList symbols;
    for (const JournalTrade& trade : JournalDb::instance().loadTrades())
        symbols << trade.symbol;
    // Sorted because the test is about which closes arrived, not about the order of their rows.
    symbols.sort();
    EXPECT_EQ(symbols, QStringList({QStringLiteral("LKA"), QStringLiteral("LKB")}));
    EXPECT_EQ(store.closedTrades().size(), 2);
}

// A close as the recovery file spells it, written here by hand so that files of earlier
// builds stay readable whatever the writer does now.
QJsonObject recoveryJson(const JournalTrade& trade, const QString& closeKey = QString())
{
    // Writes both lists of fills in the same form. Quantities keep their sign, so an exit from a
    // long is saved as -1.
    const auto fills = [](const QList<JournalFill>& list) {
        QJsonArray array;
        for (const JournalFill& fill : list) {
            // The cast is needed where int64_t is long and qint64 is long long, since QJsonValue
            // has no constructor for long and the call would be ambiguous.
            array.append(QJsonObject{{QStringLiteral("unixMs"), qint64(fill.unixMs)},
                                     {QStringLiteral("price"), fill.price},
                                     {QStringLiteral("qty"), fill.qty},
                                     {QStringLiteral("fee"), fill.fee},
                                     {QStringLiteral("orderId"), fill.orderId},
                                     {QStringLiteral("intentPrice"), fill.intentPrice},
                                     {QStringLiteral("source"), fill.source},
                                     {QStringLiteral("importKey"), fill.importKey},
                                     {QStringLiteral("feeSource"), fill.feeSource}});
        }
        return array;
    };
    return QJsonObject{{QStringLiteral("id"), qint64(trade.id)},
                       {QStringLiteral("account"), trade.account},
                       {QStringLiteral("symbol"), trade.symbol},
                       {QStringLiteral("direction"), trade.direction},
                       {QStringLiteral("entryFills"), fills(trade.entryFills)},
                       {QStringLiteral("exitFills"), fills(trade.exitFills)},
                       {QStringLiteral("qtyMax"), trade.qtyMax},
                       {QStringLiteral("multiplier"), trade.multiplier},
                       {QStringLiteral("grossPnl"), trade.grossPnl},
                       {QStringLiteral("fees"), trade.fees},
                       {QStringLiteral("netPnl"), trade.netPnl},
                       {QStringLiteral("openMs"), qint64(trade.openMs)},
                       {QStringLiteral("closeMs"), qint64(trade.closeMs)},
                       {QStringLiteral("mfe"), trade.mfe},
                       {QStringLiteral("mae"), trade.mae},
                       {QStringLiteral("closeKey"), closeKey}};
}

// The shapes a file can have at start. Document is version 1, one object with a list of trades;
// Lines is version 2, a header and then a close a line. The others are version 2 with the end cut
// off, with a broken second close, or with another format name in the header.
enum class RecoveryForm { Document, Lines, LinesTornAtTheEnd, LinesWithAnUnreadableMiddle, Foreign };

// One replay: what the file and the database hold beforehand, and what must be there afterwards.
// `rowsAfter` counts rows in the database, those of `storedBefore` included, and `level` with
// `line` is a log entry that must appear.
struct ReplayChildCase {
    const char* name;
    RecoveryForm form;
    QStringList inFile;
    QStringList storedBefore;   // the same closes, already in journal.db
    bool firstCloseClashes;     // another stored trade holds its exit fill's import key
    QList<std::pair<QString, int>> rowsAfter;
    const char* level;
    const char* line;
    bool keyed = false;      // each close carries a key of its own
    bool markStored = false; // and its mark is in journal.db already
};

// With twins, the file has RA twice and the database has it once: one is taken for the stored
// copy, the other is written, so two rows remain. With keys, the look of a trade no longer counts:
// an unmarked RA is written beside an identical stored one, again making two, while a marked RA is
// skipped.
const ReplayChildCase kReplayChildCases[] = {
    {"V1FileReplays", RecoveryForm::Document, {"RA", "RB"}, {}, false, {{"RA", 1}, {"RB", 1}}, "INFO",
     "Journal deferred close persisted — RB (id -1 -> "},
    {"TornLastLineIsSkipped", RecoveryForm::LinesTornAtTheEnd, {"RA", "RB", "RC"}, {}, false,
     {{"RA", 1}, {"RB", 1}, {"RC", 0}}, "WARN", "skipped a torn last line"},
    {"StoredCloseIsSkipped", RecoveryForm::Lines, {"RA", "RB"}, {"RA"}, false, {{"RA", 1}, {"RB", 1}}, "INFO",
     "Journal held close already stored — RA LONG closed "},
    {"TwinClosesLandOncePerStoredCopy", RecoveryForm::Lines, {"RA", "RA"}, {"RA"}, false, {{"RA", 2}}, "INFO",
     "Journal held close already stored — RA"},
    {"ImportKeyClashIsSkipped", RecoveryForm::Lines, {"RA", "RB"}, {}, true, {{"RA", 0}, {"RB", 1}}, "WARN",
     "Journal held close skipped — PAPER RA LONG closed 1970-01-01T00:00:10.065Z: its fills are already in the "
     "journal"},
    {"ForeignFileIsSetAside", RecoveryForm::Foreign, {"RA"}, {}, false, {{"RA", 0}}, "ERROR",
     "Journal held closes file unreadable"},
    {"UnreadableMiddleLineIsSetAsideAndTheRestReplays", RecoveryForm::LinesWithAnUnreadableMiddle,
     {"RA", "RB", "RC"}, {}, false, {{"RA", 1}, {"RB", 0}, {"RC", 1}}, "ERROR",
     "close(s) unreadable (lines 3) — kept as "},
    {"KeyedCloseWhoseMarkIsStoredIsSkipped", RecoveryForm::Lines, {"RA", "RB"}, {"RA"}, false,
     {{"RA", 1}, {"RB", 1}}, "INFO", "Journal held close already stored — RA LONG closed ", true, true},
    // An earlier trade that looks the same is another trade: only the mark tells.
    {"KeyedCloseLandsBesideAnIdenticalEarlierTrade", RecoveryForm::Lines, {"RA"}, {"RA"}, false, {{"RA", 2}},
     "INFO", "Journal deferred close persisted — RA (id -1 -> ", true, false},
};

TEST_F(TradeStoreClosesChild, ReplaysAPreparedFile)
{
    const QString name = qEnvironmentVariable(kChildVar);
    const auto found = std::find_if(std::begin(kReplayChildCases), std::end(kReplayChildCases),
                                    [&](const ReplayChildCase& c) { return name == QLatin1String(c.name); });
    // Fails on a name the parent knows and this table does not, before the iterator is used.
    ASSERT_NE(found, std::end(kReplayChildCases)) << name.toStdString();
    const ReplayChildCase& c = *found;

    JournalDb& db = JournalDb::instance();
    // Opened directly, so the rows, marks and file can be prepared before TradeStore::instance()
    // starts the replay.
    ASSERT_TRUE(db.open());
    const QString clashKey = QStringLiteral("replay-clash");
    const auto closeOf = [&](const QString& symbol, bool clashing) {
        // The close time follows from the symbol's second letter: RA gives 10,000 + 65 = 10,065
        // ms, the 00:00:10.065Z in the clash case. Equal symbols thus give identical closes, and
        // different ones differ in time too.
        return closedRoundTrip(symbol, 10'000 + symbol.at(1).unicode(), clashing ? clashKey : QString());
    };
    for (const QString& symbol : c.storedBefore)
        ASSERT_GT(db.insertTrade(closeOf(symbol, false)), 0);
    if (c.firstCloseClashes) {
        // A trade of another symbol and time that shares nothing but the import key, so the key
        // alone can cause the skip.
        ASSERT_GT(db.insertTrade(closedRoundTrip(QStringLiteral("OTHER"), 500, clashKey)), 0);
    }

    const auto closeKeyOf = [&](const QString& symbol) {
        // Derived from the symbol, so the mark set for a stored RA and the close in the file get
        // the same key.
        return c.keyed ? QStringLiteral("key-") + symbol : QString();
    };
    if (c.markStored) {
        for (const QString& symbol : c.storedBefore)
            ASSERT_TRUE(db.markHeldCloseStored(closeKeyOf(symbol), 1));
    }

    // A close cut short in the middle of the file, as a damaged disk or a hand edit leaves it.
    const QByteArray unreadableLine("{\"id\":-2,\"symbol\":\"RB\",\"entryFills\":[{");
    QByteArray bytes;
    QJsonArray document;
    for (qsizetype i = 0; i < c.inFile.size(); ++i) {
        const QJsonObject close =
            recoveryJson(closeOf(c.inFile.at(i), i == 0 && c.firstCloseClashes), closeKeyOf(c.inFile.at(i)));
        document.append(close);
        const bool unreadable = c.form == RecoveryForm::LinesWithAnUnreadableMiddle && i == 1;
        bytes += (unreadable ? unreadableLine : QJsonDocument(close).toJson(QJsonDocument::Compact)) + '\n';
    }
    switch (c.form) {
    case RecoveryForm::Document:
        // Replaces the lines gathered above with one document, so for this form they do not
        // matter.
        bytes = QJsonDocument(QJsonObject{{QStringLiteral("format"), QStringLiteral("veltrane.journal.heldCloses")},
                                          {QStringLiteral("version"), 1},
                                          {QStringLiteral("trades"), document}})
                    .toJson();
        break;
    case RecoveryForm::LinesTornAtTheEnd:
        // Takes the last newline and 39 bytes of the last close, so RC has a beginning but no end.
        // The header is then added by the case below.
        bytes.chop(40);
        [[fallthrough]];
    case RecoveryForm::Lines:
    case RecoveryForm::LinesWithAnUnreadableMiddle:
        bytes.prepend("{\"format\":\"veltrane.journal.heldCloses\",\"version\":2}\n");
        break;
    case RecoveryForm::Foreign:
        bytes.prepend("{\"format\":\"someone.else\",\"version\":2}\n");
        break;
    }
    const QString path = TradeStore::heldClosesPath();
    {
        QFile file(path);
        // No folder has to be made here, as opening the database above has already put its file in
        // the same one.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    std::optional<testing_support::FileCallRecorder> recorder{std::in_place};
    // The replay happens in here, so the recorder has to be running already and the file has to be
    // closed, with its bytes written out.
    TradeStore& store = TradeStore::instance();
    QSignalSpy unreadableSignal(&store, &TradeStore::heldClosesUnreadable);
    // The replay's shrink of the recovery file, and what is set aside of it, are written off
    // the GUI thread.
    store.flushWrites();
    // Read and ended before the test itself opens the set-aside file, whose name begins with the
    // same text.
    const int guiThreadCalls = recorder->callsOn(QFileInfo(path).fileName().toUtf8());
    recorder.reset();
    EXPECT_EQ(guiThreadCalls, 0);
    for (const auto& [symbol, rows] : c.rowsAfter)
        EXPECT_EQ(storedRowsOf(symbol), rows) << symbol.toStdString();
    EXPECT_EQ(store.pendingCloseCount(), 0);
    // Gone in each case, whether its closes were stored, skipped or set aside, so the next start
    // does not meet them again.
    EXPECT_FALSE(QFile::exists(path));
    flushLogging();
    QFile log(logFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const std::string logged = log.readAll().toStdString();
    EXPECT_TRUE(loggedAtLevel(logged, c.level, c.line)) << logged;

    if (c.form == RecoveryForm::Foreign) {
        QFile aside(path + QStringLiteral(".bad"));
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        // A file of another format is set aside whole, not picked apart, even though its second
        // line would parse as a close.
        EXPECT_EQ(aside.readAll(), bytes);
    }
    if (c.form == RecoveryForm::LinesWithAnUnreadableMiddle) {
        QFile aside(path + QStringLiteral(".bad"));
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        // The set-aside file gets a header of its own and the broken line, but not RA and RC,
        // which were stored. A person who mends that line has a file in the usual form.
        EXPECT_EQ(aside.readAll(), "{\"format\":\"veltrane.journal.heldCloses\",\"version\":2}\n" + unreadableLine + '\n');
        // wait() succeeds on a signal that arrives while it waits, so this also shows that the
        // signal was not sent before a listener could connect.
        ASSERT_TRUE(unreadableSignal.wait(2000)) << "the shell hears of it once the start-up's event loop runs";
        ASSERT_EQ(unreadableSignal.size(), 1);
        EXPECT_EQ(unreadableSignal.at(0).at(0).toInt(), 1);
    }
}

// With the database locked the good closes cannot be stored yet, so they have to stay in the file
// while the broken line leaves it.
TEST_F(TradeStoreClosesChild, ALockedStartSetsAsideAnUnreadableClose)
{
    const QString path = TradeStore::heldClosesPath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    const auto line = [](const char* symbol, int64_t closeMs) {
        return QJsonDocument(recoveryJson(closedRoundTrip(QString::fromLatin1(symbol), closeMs)))
                   .toJson(QJsonDocument::Compact)
               + '\n';
    };
    const QByteArray bytes = "{\"format\":\"veltrane.journal.heldCloses\",\"version\":2}\n" + line("LKA", 10'000)
                             + "{\"symbol\":\"LOST\",\n" + line("LKB", 11'000);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // After the file has been written and before the store is created, so the start finds both the
    // closes and the lock.
    lockDatabase();
    TradeStore& store = TradeStore::instance();
    ASSERT_FALSE(JournalDb::instance().isOpen());
    QSignalSpy unreadable(&store, &TradeStore::heldClosesUnreadable);
    ASSERT_TRUE(unreadable.wait(2000));
    EXPECT_EQ(unreadable.at(0).at(0).toInt(), 1);
    // The recovery file keeps what it can replay; the next start meets no unreadable line.
    EXPECT_EQ(heldFileSymbols(path), QStringList({QStringLiteral("LKA"), QStringLiteral("LKB")}));
    QFile aside(path + QStringLiteral(".bad"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_TRUE(aside.readAll().endsWith("{\"symbol\":\"LOST\",\n"));
    EXPECT_TRUE(logged("close(s) unreadable (lines 3)"));
    releaseDatabase();
}

} // namespace
} // namespace veltrane
