// Open trips across restarts: the checkpoint row written after each change, its fills
// text, the entry context, and the restore at the next start with its drops.
#include "journal/TradeStore.h"
#include "journal/TradeStoreTestHooks.h"

#include "journal/JournalDb.h"
#include "journal/PaperBookReconcile.h"
#include "services/Logger.h"
#include "ui/ToastManager.h"

#include "ChildTestProcess.h"
#include "GuiThreadStatements.h"
#include "IsolatedHomeFixture.h"
#include "JournalStoreFixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace veltrane {
namespace {

using testing_support::ChildEnv;
using testing_support::expectPassesInChild;
using testing_support::journalApp;
using testing_support::journalTestStore;
using testing_support::startJournalChild;

// The checkpoint row of a trip key, as the database holds it now.
std::optional<OpenTripRow> checkpointRow(const QString& key)
{
    // The lookup loads all checkpoint rows and compares keys in turn, so it sees what the table
    // holds, not what the store has in memory. The row comes back as a copy, and nullopt means
    // that no row has this key.
    for (const OpenTripRow& row : JournalDb::instance().loadOpenTrips()) {
        if (row.tripKey == key)
            return row;
    }
    return std::nullopt;
}

// Symbols differ per test: checkpoint rows of the shared journal.db outlive a test.
QString freshSymbol()
{
    // Id128 gives 32 hex digits without braces or dashes. The first eight in upper case after the
    // T make a nine-character symbol such as T3F09A1C2.
    return QStringLiteral("T") + QUuid::createUuid().toString(QUuid::Id128).left(8).toUpper();
}

// Each test trades one fresh symbol, so fills with the same account and book meet in one trip,
// while rows left by another test stay under other keys.
class TradeStoreOpenTripsTest : public testing_support::JournalStoreFixture {
protected:
    void SetUp() override
    {
        JournalStoreFixture::SetUp();
        symbol = freshSymbol();
    }

    // Records one fill of the test's symbol, with the arguments a test seldom varies filled in: a
    // fee of 0.5 per unit, the order id "oid", and an intended price a quarter point below the
    // fill price, so a fill at 103.0 carries 102.75. The import source goes with the import key:
    // without a key both are empty. The result is that of recordFill, which is false for a refused
    // duplicate.
    bool fill(const QString& account, const char* side, int qty, double price, int64_t ms,
              const QString& book = QString(), const QString& importKey = QString())
    {
        return store->recordFill(symbol, QString::fromLatin1(side), qty, price, 0.5 * qty, QStringLiteral("oid"),
                                 price - 0.25, account, ms, importKey.isEmpty() ? QString() : QStringLiteral("src"),
                                 importKey, int32_t(FeeSource::Reported), book);
    }
    // Built by the store's own tripKey, so these tests look rows up under the key the store itself
    // would form from the same account, symbol and book.
    QString key(const char* account, const QString& book = QString()) const
    {
        return TradeStore::tripKey(QString::fromLatin1(account), symbol, book);
    }

    QString symbol;
};

// One account and book pairing, with whether its open trip should have a checkpoint row. An empty
// book text stands for a trip without a book.
struct WhoIsKept {
    const char* name;
    const char* account;
    const char* book;
    bool checkpointed;
};

// The fixture is not itself parameterized, so WithParamInterface adds GetParam to it, and the
// cases run with the same store and helpers as the plain tests.
class TradeStoreCheckpointWhoTest : public TradeStoreOpenTripsTest,
                                    public ::testing::WithParamInterface<WhoIsKept> {};

TEST_P(TradeStoreCheckpointWhoTest, OnlyTripsWithoutABookOutsideTheSimulatorAreCheckpointed)
{
    const WhoIsKept& c = GetParam();
    const QString book = QString::fromLatin1(c.book);
    // Two buys, so that both the opening of a trip and an addition to it get the chance to write a
    // row that should not be there.
    ASSERT_TRUE(fill(QString::fromLatin1(c.account), "BUY", 1, 100.0, 1000, book));
    ASSERT_TRUE(fill(QString::fromLatin1(c.account), "BUY", 1, 102.0, 2000, book));
    EXPECT_EQ(checkpointRow(key(c.account, book)).has_value(), c.checkpointed);
    // A book never writes under the key without it either.
    EXPECT_EQ(checkpointRow(key(c.account)).has_value(), c.checkpointed && book.isEmpty());
}

// MANUAL stands here with and without a book, so in that pair the book alone decides. SIM stands
// without a book too, which shows that its account is enough to keep it out. The lambda turns the
// name field into the test name, so names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, TradeStoreCheckpointWhoTest,
                         ::testing::Values(WhoIsKept{"Manual", "MANUAL", "", true},
                                           WhoIsKept{"BrokerAccount", "U1234567", "", true},
                                           WhoIsKept{"PaperBook", "PAPER", "", true},
                                           WhoIsKept{"Simulator", "SIM", "", false},
                                           WhoIsKept{"AReplayBook", "SIM", "Drill 2", false},
                                           WhoIsKept{"ABookOfALiveAccount", "MANUAL", "Drill 2", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TradeStoreOpenTripsTest, TheRowFollowsEveryChangeUnderOneKey)
{
    // The account is given in lower case first and in upper case afterwards. Both must lead to the
    // same key, or the later fills would start a second trip and the row would not add up.
    ASSERT_TRUE(fill(QStringLiteral("manual"), "BUY", 1, 100.0, 1000));
    ASSERT_TRUE(fill(QStringLiteral("MANUAL"), "BUY", 1, 101.0, 2000));
    ASSERT_TRUE(fill(QStringLiteral("MANUAL"), "SELL", 1, 103.0, 3000));
    // The plan is set after the last fill, so its two prices can be in the row only if this call
    // rewrites the checkpoint itself.
    store->setPlannedStopTarget(symbol, 98.0, 110.0, QStringLiteral("MANUAL"), QString());

    const std::optional<OpenTripRow> row = checkpointRow(key("MANUAL"));
    ASSERT_TRUE(row.has_value());
    // Buys at 100 and 101 average 100.5. Selling one at 103 realizes 2.5 points and leaves one
    // open at the unchanged average, while the largest size stays 2 and the open time stays that
    // of the first fill.
    EXPECT_EQ(row->posQty, 1);
    EXPECT_DOUBLE_EQ(row->avgOpenPx, 100.5);
    EXPECT_DOUBLE_EQ(row->realizedPts, 2.5);
    EXPECT_DOUBLE_EQ(row->trade.plannedStop, 98.0);
    EXPECT_DOUBLE_EQ(row->trade.plannedTarget, 110.0);
    EXPECT_DOUBLE_EQ(row->trade.qtyMax, 2.0);
    EXPECT_EQ(row->trade.openMs, 1000);

    // Entries and exits share one array, told apart by the exit flag: the two buys carry 0 and the
    // sale carries 1. Quantities are signed, so the sale of one is -1.
    const QJsonArray fills = QJsonDocument::fromJson(row->fillsJson.toUtf8()).array();
    ASSERT_EQ(fills.size(), 3);
    EXPECT_FALSE(row->fillsJson.contains(QLatin1Char(' '))) << "written compact";
    EXPECT_EQ(fills.at(0).toObject().value(QStringLiteral("exit")).toInt(), 0);
    EXPECT_EQ(fills.at(1).toObject().value(QStringLiteral("exit")).toInt(), 0);
    const QJsonObject exit = fills.at(2).toObject();
    EXPECT_EQ(exit.value(QStringLiteral("exit")).toInt(), 1);
    EXPECT_EQ(exit.value(QStringLiteral("qty")).toInt(), -1);
    EXPECT_DOUBLE_EQ(exit.value(QStringLiteral("px")).toDouble(), 103.0);
    EXPECT_EQ(exit.value(QStringLiteral("oid")).toString(), QStringLiteral("oid"));
    EXPECT_DOUBLE_EQ(exit.value(QStringLiteral("intent")).toDouble(), 102.75);
    EXPECT_EQ(exit.value(QStringLiteral("fsrc")).toInt(), int(FeeSource::Reported));
    // Counts the keys of one fill object, so a field added to the text or lost from it shows up
    // here even if no line above reads it.
    EXPECT_EQ(exit.keys().size(), 10);

    // The close deletes the row together with the trade's write.
    ASSERT_TRUE(fill(QStringLiteral("MANUAL"), "SELL", 1, 104.0, 4000));
    EXPECT_FALSE(checkpointRow(key("MANUAL")).has_value());
}

TEST_F(TradeStoreOpenTripsTest, TheEntryContextClearsTheMissingMarkAndRewritesTheRow)
{
    QSignalSpy updated(store, &TradeStore::tradeUpdated);
    ASSERT_TRUE(fill(QStringLiteral("MANUAL"), "SELL", 2, 100.0, 1000));
    // The id is copied out while the trip is open. The entry text is addressed by this id, not by
    // the trip key.
    const int64_t id = store->openTrip(key("MANUAL"))->trade.id;
    store->setOpenTripEntryJson(id, QString());
    // The trip had no entry text before this call, so the row must still have none.
    EXPECT_TRUE(checkpointRow(key("MANUAL"))->entryJson.isEmpty()) << "an empty text is ignored";
    store->setOpenTripEntryJson(id, QStringLiteral("{\"entry\":{}}"));
    EXPECT_EQ(store->openTrip(key("MANUAL"))->entryJson, QStringLiteral("{\"entry\":{}}"));
    EXPECT_FALSE(store->openTrip(key("MANUAL"))->entryContextMissing);
    EXPECT_EQ(checkpointRow(key("MANUAL"))->entryJson, QStringLiteral("{\"entry\":{}}"));
    // The spy has been listening since before the opening fill, so neither that fill nor the two
    // entry texts may have raised tradeUpdated.
    EXPECT_TRUE(updated.isEmpty()) << "no signal";
    // An id far from the trip's own. No expectation follows, so the line shows only that the call
    // returns when it gets such an id.
    store->setOpenTripEntryJson(id - 1000, QStringLiteral("{}"));
}

// The capture an open trip gets is in its checkpoint before anyone is told of it, and told once.
TEST_F(TradeStoreOpenTripsTest, AnOpenTripsCaptureContextIsCheckpointedAndToldOnceOnDisk)
{
    ASSERT_TRUE(fill(QStringLiteral("MANUAL"), "BUY", 1, 100.0, 1000));
    const int64_t id = store->openTrip(key("MANUAL"))->trade.id;
    const QString context = QStringLiteral(R"({"entry":{"spot":100}})");
    // Created after the opening fill, so the single update counted below belongs to the capture.
    QSignalSpy updated(store, &TradeStore::tradeUpdated);

    // A non-null result means that a trip or trade with this id was found and took the capture.
    ASSERT_NE(store->setCaptureContext(id, {QStringLiteral("/entry.png")}, context), nullptr);
    // The signal is told once the checkpoint is on disk, so the pending writes have to be finished
    // before the spy is counted.
    store->flushWrites();
    ASSERT_EQ(updated.size(), 1);
    EXPECT_EQ(updated.at(0).at(0).toLongLong(), id);
    const std::optional<OpenTripRow> row = checkpointRow(key("MANUAL"));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->trade.contextJson, context);
    EXPECT_EQ(row->trade.screenshots, QStringList{QStringLiteral("/entry.png")});

    // The close stores the trip's context with its trade.
    ASSERT_TRUE(fill(QStringLiteral("MANUAL"), "SELL", 1, 101.0, 2000));
    store->flushWrites();
    // The id is read again from the closed trade, as an open trip's id is not the one its trade is
    // stored under: open trips have negative ids, stored trades positive ones.
    ASSERT_FALSE(store->closedTrades().isEmpty());
    const int64_t closedId = store->closedTrades().last().id;
    // The trade is read back from the database and searched by id, since the shared journal may
    // hold trades of other tests as well.
    const QList<JournalTrade> stored = JournalDb::instance().loadTrades();
    const auto trade = std::find_if(stored.cbegin(), stored.cend(),
                                    [closedId](const JournalTrade& t) { return t.id == closedId; });
    ASSERT_NE(trade, stored.cend());
    EXPECT_EQ(trade->contextJson, context);
}

TEST_F(TradeStoreOpenTripsTest, QuitCheckpointsTheMarksOfEveryOpenTrip)
{
    ASSERT_TRUE(fill(QStringLiteral("MANUAL"), "BUY", 1, 100.0, 1000));
    // A mark at 104 against the entry at 100 raises the best excursion to 4.0 points, in memory
    // only. The row still says 0.0 until the quit writes it.
    store->markPrice(symbol, 104.0);
    EXPECT_DOUBLE_EQ(checkpointRow(key("MANUAL"))->trade.mfe, 0.0) << "a mark writes nothing";
    // Called by name through the meta-object, which returns false if there is no such invokable
    // method, hence the assertion. With the default connection type the call runs at once when the
    // store lives in this thread, so the row can be read on the next line.
    ASSERT_TRUE(QMetaObject::invokeMethod(store, "quitFlush"));
    EXPECT_DOUBLE_EQ(checkpointRow(key("MANUAL"))->trade.mfe, 4.0);
    // The trip stays open in the shared database for no later test, and the writer the
    // quit stopped runs again for them.
    JournalDb::instance().deleteOpenTrip(key("MANUAL"));
    TradeStoreTestHooks::setWriterRunning(*store, true);
}

TEST_F(TradeStoreOpenTripsTest, ABookedTripsCloseLeavesTheCheckpointOfTheTripWithoutABook)
{
    // Two trips of the same account and symbol are open side by side, one without a book and one
    // in the book Drill. They differ in their key only by the book, so a delete that left the book
    // out would hit the wrong row.
    ASSERT_TRUE(fill(QStringLiteral("MANUAL"), "BUY", 1, 100.0, 1000));
    ASSERT_TRUE(fill(QStringLiteral("MANUAL"), "BUY", 1, 100.0, 1500, QStringLiteral("Drill")));
    ASSERT_TRUE(fill(QStringLiteral("MANUAL"), "SELL", 1, 101.0, 2000, QStringLiteral("Drill")));
    store->flushWrites();
    ASSERT_EQ(store->closedTrades().size(), 1);
    EXPECT_TRUE(checkpointRow(key("MANUAL")).has_value());
    // The plain trip is still open in the store as well, and its own close is what takes its row
    // away.
    ASSERT_TRUE(fill(QStringLiteral("MANUAL"), "SELL", 1, 101.0, 3000));
    EXPECT_FALSE(checkpointRow(key("MANUAL")).has_value());
}

TEST_F(TradeStoreOpenTripsTest, ALateCloseLeavesTheCheckpointOfTheNextTripUnderItsKey)
{
    // With close writes made to fail, the sale at 101 ends the first trip but its trade cannot be
    // stored, so it waits as one pending close.
    TradeStoreTestHooks::setFailCloseWrites(*store, true);
    ASSERT_TRUE(fill(QStringLiteral("MANUAL"), "BUY", 1, 100.0, 1000));
    ASSERT_TRUE(fill(QStringLiteral("MANUAL"), "SELL", 1, 101.0, 2000));
    ASSERT_EQ(store->pendingCloseCount(), 1);
    TradeStoreTestHooks::setFailCloseWrites(*store, false);
    // The key is free again in the store, so this sale opens a short trip of two under it, and the
    // checkpoint now describes the new trip.
    ASSERT_TRUE(fill(QStringLiteral("MANUAL"), "SELL", 2, 102.0, 3000));
    // The retry stores the first trade at last. Deleting the row by key at this point would remove
    // the checkpoint of the short trip, and a restart would then lose an open position.
    ASSERT_TRUE(QMetaObject::invokeMethod(store, "retryPendingCloses"));
    store->flushWrites();
    EXPECT_EQ(store->pendingCloseCount(), 0);
    const std::optional<OpenTripRow> row = checkpointRow(key("MANUAL"));
    ASSERT_TRUE(row.has_value()) << "the short trip opened after the held close keeps its checkpoint";
    EXPECT_EQ(row->posQty, -2);
    // Buying two back flattens the short trip, so it does not stay open in the shared journal
    // after the test.
    ASSERT_TRUE(fill(QStringLiteral("MANUAL"), "BUY", 2, 101.0, 4000));
    // Removes whatever file the held close left behind, so that it does not outlast the test. The
    // result is ignored, so a missing file is no failure.
    QFile::remove(TradeStore::heldClosesPath());
}

// Every checkpoint write refused in the file, for the writer's connection and the store's own.
void refuseCheckpoints(bool refuse)
{
    // The triggers are created over a connection of their own. A trigger is part of the database
    // schema, so it acts on writes from each connection to the file, whichever thread makes them.
    const QString name = QStringLiteral("open-trips-test-refuser");
    {
        // The inner block ends the life of the database handle and the query before removeDatabase
        // is called. Qt warns that the connection is still in use if either of them is alive then.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(JournalDb::instance().path());
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        // A SQLite trigger fires for a single kind of event, so inserts and updates need one each.
        // Deletes stay allowed. The same loop drops both triggers again when refuse is false, so
        // calls must come in pairs, first true and then false.
        for (const char* event : {"INSERT", "UPDATE"}) {
            const QString sql = refuse ? QStringLiteral("CREATE TRIGGER refuse_checkpoint_%1 BEFORE %1 ON open_trips "
                                                        "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")
                                       : QStringLiteral("DROP TRIGGER refuse_checkpoint_%1");
            ASSERT_TRUE(query.exec(sql.arg(QLatin1String(event)))) << query.lastError().text().toStdString();
        }
    }
    QSqlDatabase::removeDatabase(name);
}

// The same story is told on both ways a checkpoint can be written: by the writer when it runs, and
// on the store's own connection when it is stopped.
struct RefusedCheckpointCase {
    const char* name;
    bool writerRunning;
};

class TradeStoreRefusedCheckpointTest : public TradeStoreOpenTripsTest,
                                        public ::testing::WithParamInterface<RefusedCheckpointCase> {
protected:
    // The recorder refers to a list local to the test body, which is gone by now, so it is cleared
    // first. The writer is started again before the base fixture takes its part down, also when
    // the case had stopped it.
    void TearDown() override
    {
        ToastManager::instance().setRecorder({});
        TradeStoreTestHooks::setWriterRunning(*store, true);
        TradeStoreOpenTripsTest::TearDown();
    }
};

// A trip whose checkpoint the journal refused would not come back after a restart: it is
// not told as opened, nor its changes, until a checkpoint of it is on disk; the refusal is
// logged as an ERROR and the trader is told.
TEST_P(TradeStoreRefusedCheckpointTest, ATripIsToldOpenedOnlyOnceACheckpointOfItIsOnDisk)
{
    // Chosen before the first fill, so that all checkpoints of the trip take the way the case asks
    // for.
    TradeStoreTestHooks::setWriterRunning(*store, GetParam().writerRunning);
    QStringList toasts;
    ToastManager::instance().setRecorder([&toasts](int, const QString& text) { toasts << text; });
    QSignalSpy opened(store, &TradeStore::tradeOpened);
    QSignalSpy updated(store, &TradeStore::tradeUpdated);

    // The triggers must be in place before the first fill and stay until flushWrites returns.
    // Dropped earlier, a write still queued could succeed and the trip would be told as opened.
    refuseCheckpoints(true);
    ASSERT_TRUE(fill(QStringLiteral("MANUAL"), "BUY", 1, 100.0, 1000));
    ASSERT_TRUE(fill(QStringLiteral("MANUAL"), "BUY", 1, 101.0, 1500));
    store->flushWrites();
    refuseCheckpoints(false);
    // Both signals are held back although the store has taken both fills: no checkpoint of the
    // trip has reached the disk yet.
    EXPECT_EQ(opened.size(), 0);
    EXPECT_EQ(updated.size(), 0);
    EXPECT_FALSE(checkpointRow(key("MANUAL")).has_value());
    EXPECT_TRUE(testing_support::loggedAtLevel(logText(), "ERROR",
                                               "Journal open trip NOT saved — " + key("MANUAL").toStdString()))
        << logText();
    ASSERT_FALSE(toasts.isEmpty());
    EXPECT_TRUE(toasts.last().contains(QStringLiteral("could not be saved to the journal"))) << toasts.last().toStdString();

    // A checkpoint holds the whole trip, not just the last change. This third buy therefore brings
    // the two refused ones to disk as well, and the row shows a position of 3.
    ASSERT_TRUE(fill(QStringLiteral("MANUAL"), "BUY", 1, 102.0, 2000));
    store->flushWrites();
    const TradeStore::OpenTrip* trip = store->openTrip(key("MANUAL"));
    ASSERT_NE(trip, nullptr);
    ASSERT_EQ(opened.size(), 1) << "told with its first checkpoint on disk";
    EXPECT_EQ(opened.at(0).at(0).toLongLong(), trip->trade.id);
    // The additions made before the trip was told are not told afterwards. A listener gets one
    // tradeOpened and finds the trip as it stands by then.
    EXPECT_EQ(updated.size(), 0);
    const std::optional<OpenTripRow> row = checkpointRow(key("MANUAL"));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->posQty, 3);

    // Sells all three, so that no open trip remains in the shared journal.
    ASSERT_TRUE(fill(QStringLiteral("MANUAL"), "SELL", 3, 103.0, 3000));
    store->flushWrites();
}

INSTANTIATE_TEST_SUITE_P(Cases, TradeStoreRefusedCheckpointTest,
                         ::testing::Values(RefusedCheckpointCase{"OnTheWriter", true},
                                           RefusedCheckpointCase{"OnTheStoresConnection", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A fills text with the expected outcome. The two counts matter only when read is true.
struct FillsTextCase {
    const char* name;
    const char* text;
    bool read;
    int entries;
    int exits;
};

class CheckpointFillsTextTest : public ::testing::TestWithParam<FillsTextCase> {};

TEST_P(CheckpointFillsTextTest, ReadsWhatTheCheckpointHolds)
{
    const FillsTextCase& c = GetParam();
    QList<JournalFill> entries;
    QList<JournalFill> exits;
    // For a refused text only the result is checked. What the two lists hold after a refusal is
    // not settled here, so callers should not use them then.
    EXPECT_EQ(parseCheckpointFills(QString::fromLatin1(c.text), entries, exits), c.read);
    if (!c.read)
        return;
    EXPECT_EQ(entries.size(), c.entries);
    EXPECT_EQ(exits.size(), c.exits);
}

// Any exit value other than 0 is meant to count as an exit, as the 2 shows, and a missing exit key
// means an entry. A missing time is accepted, but a missing price or a zero quantity refuses the
// whole text. An empty array is readable here; it is the restore that turns down a checkpoint
// without fills.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckpointFillsTextTest,
    ::testing::Values(FillsTextCase{"ExitTwoIsAnExit", R"([{"ms":1,"px":100,"qty":1},{"px":101,"qty":-1,"exit":2}])",
                                    true, 1, 1},
                      FillsTextCase{"NoExitKeyIsAnEntry", R"([{"px":100,"qty":1}])", true, 1, 0},
                      FillsTextCase{"EmptyArray", "[]", true, 0, 0},
                      FillsTextCase{"ZeroQuantity", R"([{"px":100,"qty":0}])", false, 0, 0},
                      FillsTextCase{"NoPrice", R"([{"qty":1}])", false, 0, 0},
                      FillsTextCase{"NotAnArray", R"({"px":100,"qty":1})", false, 0, 0},
                      FillsTextCase{"NotJson", "[{", false, 0, 0},
                      FillsTextCase{"AnElementThatIsNoObject", "[1]", false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CheckpointFillsTest, WrittenFillsReadBackTheSame)
{
    JournalTrade trade;
    // The two fills differ in sign, intended price, import source, import key and fee source, so a
    // field dropped or swapped between writing and reading breaks the comparison. The exit has its
    // texts empty and its intended price at 0, which must come back as such.
    JournalFill entry{1000, 100.25, 2, 1.5, QStringLiteral("o1"), 100.0, QStringLiteral("src"), QStringLiteral("k1"), 2};
    JournalFill exit{2000, 101.0, -2, 1.5, QStringLiteral("o2"), 0.0, QString(), QString(), 1};
    trade.entryFills = {entry};
    trade.exitFills = {exit};
    QList<JournalFill> entries;
    QList<JournalFill> exits;
    ASSERT_TRUE(parseCheckpointFills(checkpointFillsJson(trade), entries, exits));
    EXPECT_EQ(entries, trade.entryFills);
    EXPECT_EQ(exits, trade.exitFills);
}

// ---------------------------------------------------------------------------------------
// The restore at start, in a process of its own on a home folder of its own.

constexpr const char* kOpenTripsChildVar = "VELTRANE_OPEN_TRIPS_CHILD";

TEST(TradeStoreOpenTripsRestartTest, CheckpointsComeBackOrAreDroppedAtTheNextStart)
{
    journalApp();
    // Both children get this one home folder, so the second starts on the journal the first one
    // left. The folder is deleted when the object goes out of scope, after both have ended.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/journal-open-trips-XXXXXX"));
    ASSERT_TRUE(home.isValid());
    // The variable lets the child tests run instead of skipping themselves. The log level is set
    // to info because the restore test searches the log for what was restored and dropped.
    const ChildEnv env{{QStringLiteral("HOME"), home.path()},
                       {QString::fromLatin1(kOpenTripsChildVar), QStringLiteral("1")},
                       {QStringLiteral("VELTRANE_LOG_LEVEL"), QStringLiteral("info")}};
    // Order matters: the first process writes the rows and ends, and only a new process brings up
    // a fresh TradeStore that has to restore them.
    expectPassesInChild("TradeStoreOpenTripsChild.SeedCheckpoints", env);
    expectPassesInChild("TradeStoreOpenTripsChild.RestoreCheckpoints", env);
    testing_support::expectStartsEveryChild("TradeStoreOpenTripsChild",
                                            {"SeedCheckpoints", "RestoreCheckpoints", "DropUnheldTripOnTheWriter"});
}

// The book's reconcile after the connect drops a restored trip it does not hold: the
// checkpoint's delete goes through the writer, none of it on the GUI thread's connection.
TEST(TradeStoreOpenTripsRestartTest, ATripTheBookDoesNotHoldIsDeletedOffTheGuiThread)
{
    journalApp();
    // A home of its own again, seeded anew. The restore test above drops PAPER|ES itself, so its
    // folder could not serve here.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/journal-open-trips-XXXXXX"));
    ASSERT_TRUE(home.isValid());
    const ChildEnv env{{QStringLiteral("HOME"), home.path()},
                       {QString::fromLatin1(kOpenTripsChildVar), QStringLiteral("1")}};
    expectPassesInChild("TradeStoreOpenTripsChild.SeedCheckpoints", env);
    expectPassesInChild("TradeStoreOpenTripsChild.DropUnheldTripOnTheWriter", env);
}

// These tests belong in a child process, since the store is restored once per process and they
// need a journal with known contents.
class TradeStoreOpenTripsChild : public ::testing::Test {
protected:
    void SetUp() override
    {
        // In a normal run of the test program the variable is not set, and the tests skip before
        // they open any journal.
        if (!qEnvironmentVariableIsSet(kOpenTripsChildVar))
            GTEST_SKIP() << "runs only as a child of TradeStoreOpenTripsRestartTest";
        startJournalChild();
    }
    void TearDown() override { shutdownLogging(); }

    // Flushes first, so that lines still buffered are in the file when it is read. A file that
    // cannot be opened gives an empty text, which makes the searches for expected lines fail.
    static std::string logText()
    {
        flushLogging();
        QFile file(logFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    // A minimal ES checkpoint. The direction follows the sign of the position, with 0 counted as
    // long, and the average is 5000.5 whatever the fills say. All fields not set here keep their
    // defaults, so a row has no entry text unless the caller adds one.
    static OpenTripRow row(const char* key, const char* account, int posQty, const QString& fills)
    {
        OpenTripRow r;
        r.tripKey = QString::fromLatin1(key);
        r.trade.account = QString::fromLatin1(account);
        r.trade.symbol = QStringLiteral("ES");
        r.trade.direction = posQty >= 0 ? 1 : -1;
        r.posQty = posQty;
        r.avgOpenPx = 5000.5;
        r.fillsJson = fills;
        return r;
    }
};

TEST_F(TradeStoreOpenTripsChild, SeedCheckpoints)
{
    JournalDb& db = JournalDb::instance();
    // Opens the database directly and leaves TradeStore alone, so the rows go in as they are and
    // no restore in this process changes them.
    ASSERT_TRUE(db.open());
    const QString fills =
        QStringLiteral(R"([{"ms":1000,"px":5000,"qty":1,"fee":1,"oid":"a","intent":0,"src":"csv","ikey":"k-1","fsrc":1,"exit":0},)"
                       R"({"ms":2000,"px":5001,"qty":1,"fee":1,"oid":"b","intent":0,"src":"","ikey":"","fsrc":1,"exit":0}])");
    // The row with nearly all fields set. Its two fills at 5000 and 5001 agree with the average of
    // 5000.5. The entry text stays empty on purpose of the later check that the restored trip is
    // marked as missing it.
    OpenTripRow live = row("MANUAL|ES", "MANUAL", 2, fills);
    live.trade.qtyMax = 2;
    live.trade.multiplier = 50;
    live.trade.fees = 2;
    live.trade.openMs = 1000;
    live.trade.plannedStop = 4990;
    live.trade.plannedTarget = 5020;
    live.trade.rating = 4;
    live.trade.note = QStringLiteral("held overnight");
    live.trade.tagIds = {3, 7};
    live.trade.playbookSnapshotId = 12;
    live.trade.playbookNodeId = 5;
    live.trade.playbookLabel = QStringLiteral("Opening drive");
    live.trade.playbookColorIndex = 2;
    live.realizedPts = 0.75;
    db.saveOpenTrip(live);
    // A short trip with a fill that has just a price and a quantity, the least the fills text may
    // hold. Unlike the row before, it brings an entry text.
    OpenTripRow withContext = row("U1|ES", "U1", -1, QStringLiteral(R"([{"px":5002,"qty":-1}])"));
    withContext.entryJson = QStringLiteral("{\"entry\":{}}");
    withContext.trade.screenshots = {QStringLiteral("/a.png"), QStringLiteral("/b.png")};
    withContext.trade.contextJson = QStringLiteral(R"({"entry":{"spot":5002}})");
    db.saveOpenTrip(withContext);
    db.saveOpenTrip(row("PAPER|ES", "PAPER", 1, QStringLiteral(R"([{"px":5000,"qty":1}])")));
    // Typed in by hand under the paper account: its fill has a key of its own.
    OpenTripRow typed = row("PAPER|NQ", "PAPER", 1, QStringLiteral(R"([{"px":21000,"qty":1,"ikey":"manual-1"}])"));
    typed.trade.symbol = QStringLiteral("NQ");
    db.saveOpenTrip(typed);
    // Four rows that must not survive the next start: a simulator trip that is otherwise in order,
    // one without fills, one with a position of 0, and one whose fill has a price of 0.
    db.saveOpenTrip(row("SIM|ES", "SIM", 1, QStringLiteral(R"([{"px":5000,"qty":1}])")));
    db.saveOpenTrip(row("EMPTY|ES", "EMPTY", 1, QStringLiteral("[]")));
    db.saveOpenTrip(row("FLAT|ES", "FLAT", 0, QStringLiteral(R"([{"px":5000,"qty":1}])")));
    db.saveOpenTrip(row("BADPX|ES", "BADPX", 1, QStringLiteral(R"([{"px":0,"qty":1}])")));
    // Saving does not sort anything out: four rows to restore and four to drop are all stored. The
    // exact count holds because the home folder is new.
    EXPECT_EQ(db.loadOpenTrips().size(), 8);
}

TEST_F(TradeStoreOpenTripsChild, RestoreCheckpoints)
{
    // The first use of the instance in this process starts the store, which opens the journal and
    // restores the trips. The log is read after that, so it holds the lines of the restore.
    TradeStore& store = TradeStore::instance();
    ASSERT_TRUE(JournalDb::instance().isOpen());
    const std::string log = logText();

    QStringList keys = store.openTrips().keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{QStringLiteral("MANUAL|ES"), QStringLiteral("PAPER|ES"), QStringLiteral("PAPER|NQ"),
                                 QStringLiteral("U1|ES")}));
    QStringList stored;
    for (const OpenTripRow& r : JournalDb::instance().loadOpenTrips())
        stored << r.tripKey;
    stored.sort();
    // Dropping a trip in memory alone would not do, since its row would be met again at each
    // start. The table must hold exactly the keys that the store kept.
    EXPECT_EQ(stored, keys) << "dropped rows are deleted";
    EXPECT_NE(log.find("Journal: dropped stale SIM open trip on restart (paper/sim book resets flat)"), std::string::npos);
    for (const char* key : {"EMPTY|ES", "FLAT|ES", "BADPX|ES"})
        EXPECT_NE(log.find(std::string("Journal: dropped malformed open-trip checkpoint for ") + key), std::string::npos)
            << key;

    const TradeStore::OpenTrip* live = store.openTrip(QStringLiteral("MANUAL|ES"));
    ASSERT_NE(live, nullptr);
    // A restored trip has a negative id like any open trip. It gets a positive one when it closes
    // and its trade is stored.
    EXPECT_LT(live->trade.id, 0);
    EXPECT_EQ(live->posQty, 2);
    EXPECT_DOUBLE_EQ(live->avgOpenPx, 5000.5);
    EXPECT_DOUBLE_EQ(live->realizedPts, 0.75);
    ASSERT_EQ(live->trade.entryFills.size(), 2);
    EXPECT_EQ(live->trade.entryFills.first().orderId, QStringLiteral("a"));
    EXPECT_DOUBLE_EQ(live->trade.plannedStop, 4990);
    EXPECT_DOUBLE_EQ(live->trade.plannedTarget, 5020);
    EXPECT_EQ(live->trade.rating, 4);
    EXPECT_EQ(live->trade.note, QStringLiteral("held overnight"));
    EXPECT_EQ(live->trade.tagIds, (QList<int32_t>{3, 7}));
    EXPECT_EQ(live->trade.playbookLabel, QStringLiteral("Opening drive"));
    EXPECT_EQ(live->trade.playbookNodeId, 5);
    // The row came without an entry text, so the trip is marked, and the mark stays with it up to
    // its close further down.
    EXPECT_TRUE(live->entryContextMissing);
    EXPECT_NE(log.find("Journal open trip restored — MANUAL ES LONG x2 @ 5000.50"), std::string::npos);
    EXPECT_NE(log.find("Journal: restored open trip MANUAL|ES has NO entry black box"), std::string::npos);
    const TradeStore::OpenTrip* shortTrip = store.openTrip(QStringLiteral("U1|ES"));
    ASSERT_NE(shortTrip, nullptr);
    EXPECT_FALSE(shortTrip->entryContextMissing);
    EXPECT_EQ(shortTrip->trade.screenshots, (QStringList{QStringLiteral("/a.png"), QStringLiteral("/b.png")}));
    EXPECT_EQ(shortTrip->trade.contextJson, QStringLiteral(R"({"entry":{"spot":5002}})"));
    EXPECT_NE(shortTrip->trade.id, live->trade.id);

    // The restored fill's import key is known: the same broker fill is a duplicate.
    EXPECT_FALSE(store.recordFill(QStringLiteral("ES"), QStringLiteral("SELL"), 1, 5003, 0, QString(), 0,
                                  QStringLiteral("MANUAL"), 3000, QStringLiteral("csv"), QStringLiteral("k-1"), 1,
                                  QString()));

    // The paper book holds nothing: its restored trip goes, and only once.
    QSignalSpy reset(&store, &TradeStore::storeReset);
    // The empty list means that the paper book holds no position. Two trips stand under PAPER, yet
    // one is dropped: the NQ fill carries an import key of its own and is not taken for one the
    // paper book made. The account is given in lower case and still matches.
    EXPECT_EQ(store.dropRestoredTripsNotHeld(QStringLiteral("paper"), {}, bookedByPaperBook), 1);
    EXPECT_EQ(store.openTrip(QStringLiteral("PAPER|ES")), nullptr);
    EXPECT_EQ(reset.size(), 1);
    EXPECT_NE(store.openTrip(QStringLiteral("MANUAL|ES")), nullptr) << "another account is left alone";
    EXPECT_NE(store.openTrip(QStringLiteral("PAPER|NQ")), nullptr) << "a trade typed under the paper account is left alone";
    EXPECT_TRUE(checkpointRow(QStringLiteral("PAPER|NQ")).has_value());

    // The restored trip goes on: the closing fill completes the round trip of two days.
    ASSERT_TRUE(store.recordFill(QStringLiteral("ES"), QStringLiteral("SELL"), 2, 5010, 2, QString(), 0,
                                 QStringLiteral("MANUAL"), 5000, QString(), QString(), 1, QString()));
    // The sale of two closes the trip exactly, which also shows that the refused duplicate sale of
    // one had left the position at 2.
    store.flushWrites();
    ASSERT_EQ(store.closedTrades().size(), 1);
    const JournalTrade& closed = store.closedTrades().first();
    EXPECT_GT(closed.id, 0);
    EXPECT_EQ(closed.openMs, 1000);
    EXPECT_EQ(closed.entryFills.size(), 2);
    // Two sold at 5010 bring 10020 against 10001 paid, so 19 points times the multiplier of 50
    // make 950. The result comes from the fills: the 0.75 realized points seeded in the row do not
    // enter it.
    EXPECT_DOUBLE_EQ(closed.grossPnl, (2 * 5010 - 5000 - 5001) * 50.0);
    EXPECT_TRUE(store.lastClosedEntryMissing());
    EXPECT_FALSE(checkpointRow(QStringLiteral("MANUAL|ES")).has_value());
}

TEST_F(TradeStoreOpenTripsChild, DropUnheldTripOnTheWriter)
{
    TradeStore& store = TradeStore::instance();
    ASSERT_TRUE(JournalDb::instance().isOpen());
    // Without a running writer the delete would have to run on the store's own connection, and the
    // check below would have nothing to prove.
    ASSERT_TRUE(TradeStoreTestHooks::writerRunning(store));
    ASSERT_NE(store.openTrip(QStringLiteral("PAPER|ES")), nullptr);

    {
        // Watches the statements run on the GUI thread while it is in scope. The wait for the
        // writer lies inside the block, so the whole delete falls under the watch; the row
        // lookups, which do query from this thread, come after it.
        const testing_support::GuiThreadStatements gui;
        EXPECT_EQ(store.dropRestoredTripsNotHeld(QStringLiteral("paper"), {}, bookedByPaperBook), 1);
        TradeStoreTestHooks::waitForWriter(store);
        EXPECT_TRUE(gui.statements.isEmpty()) << gui.names();
    }
    store.flushWrites();
    EXPECT_FALSE(checkpointRow(QStringLiteral("PAPER|ES")).has_value());
    // The hand-typed paper trip keeps its row on disk, so the delete went by trip and not by
    // account.
    EXPECT_TRUE(checkpointRow(QStringLiteral("PAPER|NQ")).has_value());
}

} // namespace
} // namespace veltrane
