// The store writer's statements on a journal file of the test's own: a refusal reads as
// the Qt SQLite driver words the same refusal, text is stored byte for byte as the store's
// own connection stores it, and a statement that could not be prepared is prepared again.
#include "journal/JournalDb.h"

#include "IsolatedHomeFixture.h"
#include "JournalTestSupport.h"
#include "JournalViewsTestSupport.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace veltrane {
namespace {

// Ids far above those the copied journal holds.
constexpr int64_t kTradeId = 9'100'000'001;

// A closed trade of one entry and one exit, tagged once.
JournalTrade writerTrade(int64_t id)
{
    JournalTrade trade = testing_support::closedTradeFixture(id, 1.0, 2'000);
    // The single tag gives the delete test one trade_tags row to count. The ATag refusal replaces
    // this list with its own.
    trade.tagIds = {1};
    return trade;
}

// Gives a test its own copy of the journal in a temporary folder and a Qt connection, db_, to it.
// The writer under test is built on that same connection, so triggers and rows made through db_
// are in force for the writer and vanish with the folder.
class JournalWriteStatementsTest : public testing_support::IsolatedHomeFixture {
protected:
    // The constructor runs before SetUp, so journalApp() has been called by the time the first
    // connection is added.
    JournalWriteStatementsTest() { testing_support::journalApp(); }

    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        ASSERT_TRUE(folder_.isValid());
        QString error;
        // Triggers and clashing rows go into this copy and never into the file the other tests
        // read. A failed ASSERT here ends SetUp early and gtest skips the test body, but TearDown
        // still runs.
        ASSERT_TRUE(snapshotDatabaseFile(testing_support::journalTestDb().path(), folder_.filePath("journal.db"),
                                         &error))
            << error.toStdString();
        db_ = open(QStringLiteral("write_statements_test"), folder_.filePath("journal.db"));
    }

    void TearDown() override
    {
        // The member handle has to go first: Qt warns that a connection is still in use when
        // removeDatabase() is called while a QSqlDatabase copy of it exists.
        db_ = QSqlDatabase();
        for (const QString& name : {QStringLiteral("write_statements_test"), QStringLiteral("write_statements_empty")}) {
            // Passing false fetches the connection without opening it. For a name that was never
            // added, as the second one is in most tests, Qt hands back an invalid database whose
            // close() does nothing. The temporary handle dies at the end of this statement, before
            // the removal.
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
        IsolatedHomeFixture::TearDown();
    }

    // The name has to differ between connections alive together, because addDatabase() replaces an
    // existing connection of the same name.
    static QSqlDatabase open(const QString& name, const QString& path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // EXPECT rather than ASSERT, since an ASSERT returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        return db;
    }

    // What the Qt driver says when it runs `sql` on `db`; empty when it runs.
    static QString qtRefusal(QSqlDatabase& db, const QString& sql)
    {
        QSqlQuery query(db);
        // A refusal with no text would look like success here, which is why tests that expect a
        // refusal also assert that the text is not empty.
        return query.exec(sql) ? QString() : query.lastError().text();
    }

    // A failed query gives -1, so a broken statement cannot pass for the expected count of 0.
    int count(const QString& sql)
    {
        QSqlQuery query(db_);
        return query.exec(sql) && query.next() ? query.value(0).toInt() : -1;
    }

    // Removes its directory when destroyed, which happens after TearDown has closed the
    // connections to the files in it.
    QTemporaryDir folder_;
    QSqlDatabase db_;
};

// One refusal described for both sides: setup arranges it, qtInsert triggers it through the Qt
// driver, and shape bends an ordinary trade so that the writer runs into the same obstacle.
struct RefusalCase {
    const char* name;
    const char* setup;    // run first on the test's connection
    const char* qtInsert; // the same refusal through the Qt driver
    const char* logLine;  // %1: the Qt driver's text
    // What insertTrade must report through its clash flag: true for a stored import key, false for
    // the other refusals.
    bool importKeyClash;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*shape)(JournalTrade&);
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RefusalCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class JournalWriteStatementsRefusalTest : public JournalWriteStatementsTest,
                                          public ::testing::WithParamInterface<RefusalCase> {};

// Takes the expected text from the Qt driver at run time instead of spelling it out, then lets the
// writer meet the same refusal and compares the two messages.
TEST_P(JournalWriteStatementsRefusalTest, ARefusedTradeReadsAsTheQtDriverSaysItAndLeavesNothing)
{
    const RefusalCase& c = GetParam();
    ASSERT_TRUE(qtRefusal(db_, QString::fromLatin1(c.setup)).isEmpty());
    // This insert is itself refused, so it adds no row that could disturb the counts below.
    const QString qtText = qtRefusal(db_, QString::fromLatin1(c.qtInsert));
    ASSERT_FALSE(qtText.isEmpty());
    JournalTrade trade = writerTrade(kTradeId);
    c.shape(trade);

    // Starts as the opposite of the expected value, so a flag that insertTrade leaves untouched
    // fails the test.
    bool clash = !c.importKeyClash;
    QString failure;
    {
        JournalWriteStatements statements(db_);
        ASSERT_TRUE(statements.begin());
        EXPECT_FALSE(statements.insertTrade(trade, &clash, &failure));
        // The transaction is committed, not rolled back, after the refusal. The zero counts below
        // therefore show that insertTrade itself took back whatever it had written before the
        // refused row.
        ASSERT_TRUE(statements.commit()) << statements.lastCommitError().toStdString();
    }

    // The fill messages in the table spell the trade id out as 9100000001, so they must change
    // together with kTradeId. The lines are read as UTF-8 because of their dash.
    EXPECT_EQ(failure.toStdString(), QString::fromUtf8(c.logLine).arg(qtText).toStdString());
    EXPECT_EQ(clash, c.importKeyClash);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM trades WHERE id = %1").arg(kTradeId)), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM fills WHERE trade_id = %1").arg(kTradeId)), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM trade_tags WHERE trade_id = %1").arg(kTradeId)), 0);
}

// The WHEN clauses let the other rows of the same trade through: the entry fill passes before the
// exit fill is refused, and tag 1 is accepted where tag 999 is not. RAISE(ABORT) is reported even
// for INSERT OR IGNORE, which the tag case relies on.
const RefusalCase kRefusals[] = {
    {"TheTradeRow",
     "CREATE TRIGGER refuse BEFORE INSERT ON trades WHEN NEW.symbol = 'REFUSE' "
     "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END",
     "INSERT INTO trades(symbol, direction) VALUES('REFUSE', 1)", "Journal DB insertTrade failed — %1", false,
     [](JournalTrade& t) { t.symbol = QStringLiteral("REFUSE"); }},
    {"AnExitFill",
     "CREATE TRIGGER refuse BEFORE INSERT ON fills WHEN NEW.order_id = 'REFUSE' "
     "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END",
     "INSERT INTO fills(trade_id, unix_ms, price, qty, order_id) VALUES(0, 0, 0, 0, 'REFUSE')",
     "Journal DB fill insert failed (trade 9100000001) — %1", false,
     [](JournalTrade& t) { t.exitFills[0].orderId = QStringLiteral("REFUSE"); }},
    {"AStoredImportKey",
     "INSERT INTO fills(trade_id, unix_ms, price, qty, source, import_key) VALUES(1, 0, 0, 0, 'broker', 'K1')",
     "INSERT INTO fills(trade_id, unix_ms, price, qty, source, import_key) VALUES(0, 0, 0, 0, 'broker', 'K1')",
     "Journal DB fill insert failed (trade 9100000001) — %1", true,
     [](JournalTrade& t) {
         // Source and key together repeat the row that setup stored for trade 1. That the new fill
         // belongs to another trade does not prevent the clash.
         t.exitFills[0].source = QStringLiteral("broker");
         t.exitFills[0].importKey = QStringLiteral("K1");
     }},
    {"ATag",
     "CREATE TRIGGER refuse BEFORE INSERT ON trade_tags WHEN NEW.tag_id = 999 "
     "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END",
     "INSERT OR IGNORE INTO trade_tags(trade_id, tag_id) VALUES(0, 999)", "Journal DB insertTrade failed — %1", false,
     [](JournalTrade& t) { t.tagIds = {1, 999}; }},
};

// The case name becomes part of the test name, where gtest accepts only letters, digits and
// underscores, and it must be unique within the table.
INSTANTIATE_TEST_SUITE_P(Refusals, JournalWriteStatementsRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST_F(JournalWriteStatementsTest, ARefusedCheckpointReadsAsTheQtDriverSaysIt)
{
    // With no WHEN clause the trigger refuses any insert, so the Qt statement and the writer's row
    // need not hold the same values to get the same text.
    ASSERT_TRUE(qtRefusal(db_, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON open_trips "
                                              "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"))
                    .isEmpty());
    const QString qtText = qtRefusal(db_, QStringLiteral("INSERT INTO open_trips(trip_key, account, symbol, direction, "
                                                         "pos_qty, avg_open_px) VALUES('k', 'A', 'S', 1, 1, 1.0)"));
    ASSERT_FALSE(qtText.isEmpty());
    OpenTripRow row;
    row.tripKey = QStringLiteral("PAPER|ES");
    row.trade = writerTrade(0);

    QString failure;
    JournalWriteStatements statements(db_);
    EXPECT_FALSE(statements.saveOpenTrip(row, QStringLiteral("[]"), &failure));

    EXPECT_EQ(failure.toStdString(), ("Journal DB saveOpenTrip failed — " + qtText).toStdString());
}

// A delete refused at its last row, the trade's own, leaves its fills and tags as they were.
TEST_F(JournalWriteStatementsTest, ARefusedDeleteLeavesTheTradeWhole)
{
    {
        // Stored before the trigger exists and without begin(), so the rows are in place whether
        // or not a caller opens a transaction.
        JournalWriteStatements statements(db_);
        bool clash = false;
        QString failure;
        ASSERT_TRUE(statements.insertTrade(writerTrade(kTradeId), &clash, &failure)) << failure.toStdString();
    }
    ASSERT_TRUE(qtRefusal(db_, QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON trades "
                                              "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"))
                    .isEmpty());
    // The trigger refuses this delete too, so the trade is still there for the writer to try.
    const QString qtText = qtRefusal(db_, QStringLiteral("DELETE FROM trades WHERE id = %1").arg(kTradeId));
    ASSERT_FALSE(qtText.isEmpty());

    QString failure;
    {
        JournalWriteStatements statements(db_);
        ASSERT_TRUE(statements.begin());
        EXPECT_FALSE(statements.deleteTrade(kTradeId, &failure));
        // Committing makes any half-done delete permanent, so fills or tags removed before the
        // refusal would show in the counts: two fills, for entry and exit, and one tag.
        ASSERT_TRUE(statements.commit()) << statements.lastCommitError().toStdString();
    }

    EXPECT_EQ(failure.toStdString(), tradeDeleteFailure(kTradeId, qtText).toStdString());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM trades WHERE id = %1").arg(kTradeId)), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM fills WHERE trade_id = %1").arg(kTradeId)), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM trade_tags WHERE trade_id = %1").arg(kTradeId)), 1);
}

// Each text in the note column: the bytes stored are those SQLite makes of the text as the
// Qt driver binds it, unpaired surrogates included.
TEST_F(JournalWriteStatementsTest, TextIsStoredByteForByteAsTheQtDriverStoresIt)
{
    // Null and empty strings are separate entries because SQLite can tell NULL from an empty text.
    // The surrogates are split by an x so that they form no pair, and the embedded NUL would
    // expose a writer that stops at the first zero.
    const QString texts[] = {QString(),
                             QStringLiteral(""),
                             QStringLiteral("plain ascii, with a\nline feed"),
                             QStringLiteral("Zürich – 東京 \U0001F600"),
                             QString(QChar(0xD800)) + QStringLiteral("x") + QChar(0xDC00),
                             QStringLiteral("nul") + QChar(0) + QStringLiteral("inside")};
    {
        JournalWriteStatements statements(db_);
        ASSERT_TRUE(statements.begin());
        // Ids run upwards from here in the order of the texts. The second loop starts from the
        // same number to find each row again.
        int64_t id = kTradeId + 100;
        for (const QString& text : texts) {
            JournalTrade trade = writerTrade(id++);
            trade.note = text;
            trade.tagIds.clear();
            bool clash = false;
            QString failure;
            ASSERT_TRUE(statements.insertTrade(trade, &clash, &failure)) << failure.toStdString();
        }
        ASSERT_TRUE(statements.commit()) << statements.lastCommitError().toStdString();
    }

    int64_t id = kTradeId + 100;
    for (const QString& text : texts) {
        QSqlQuery expected(db_);
        // Comparing hex keeps the check on bytes, where decoding to QString could hide a
        // difference. typeof() is needed as well, since hex() gives an empty string for NULL and
        // for an empty text alike.
        expected.prepare(QStringLiteral("SELECT typeof(?), hex(CAST(? AS BLOB))"));
        expected.addBindValue(sqlTextValue(text));
        expected.addBindValue(sqlTextValue(text));
        ASSERT_TRUE(expected.exec() && expected.next());
        QSqlQuery stored(db_);
        ASSERT_TRUE(stored.exec(QStringLiteral("SELECT typeof(note), hex(CAST(note AS BLOB)) FROM trades WHERE id = %1")
                                    .arg(id)) &&
                    stored.next());
        EXPECT_EQ(stored.value(0).toString().toStdString(), expected.value(0).toString().toStdString()) << id;
        EXPECT_EQ(stored.value(1).toString().toStdString(), expected.value(1).toString().toStdString()) << id;
        ++id;
    }
}

TEST_F(JournalWriteStatementsTest, AStatementThatCouldNotBePreparedIsPreparedAgainOnceItCanBe)
{
    // SQLite creates the missing file on opening, without tables, so a statement on trades cannot
    // be prepared there.
    QSqlDatabase empty = open(QStringLiteral("write_statements_empty"), folder_.filePath("empty.db"));
    QString qtText;
    {
        QSqlQuery query(empty);
        // The failure comes from the missing table, so this short insert yields the same text as
        // the writer's own statement.
        ASSERT_FALSE(query.prepare(QStringLiteral("INSERT INTO trades(id) VALUES(?)")));
        qtText = query.lastError().text();
    }
    // One object has to make both attempts, because a new one would prepare its statements afresh
    // and prove nothing about preparing again.
    JournalWriteStatements statements(empty);
    const JournalTrade trade = writerTrade(kTradeId);
    bool clash = false;
    QString failure;
    EXPECT_FALSE(statements.insertTrade(trade, &clash, &failure));
    EXPECT_EQ(failure.toStdString(), ("Journal DB insertTrade failed — " + qtText).toStdString());

    // The journal's tables appear in the file, as a migration would make them.
    QSqlQuery schema(db_);
    // Rows without SQL are the indexes SQLite makes by itself, and names beginning with sqlite_
    // are reserved, so neither can be created by hand.
    ASSERT_TRUE(schema.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND "
                                           "name NOT LIKE 'sqlite_%' AND type IN ('table', 'index')")));
    while (schema.next())
        ASSERT_TRUE(qtRefusal(empty, schema.value(0).toString()).isEmpty()) << schema.value(0).toString().toStdString();

    // The writer is not told that the tables now exist; simply calling it again has to be enough.
    EXPECT_TRUE(statements.insertTrade(trade, &clash, &failure)) << failure.toStdString();
    QSqlQuery stored(empty);
    ASSERT_TRUE(stored.exec(QStringLiteral("SELECT COUNT(*) FROM fills WHERE trade_id = %1").arg(kTradeId)) &&
                stored.next());
    EXPECT_EQ(stored.value(0).toInt(), 2);
}

} // namespace
} // namespace veltrane
