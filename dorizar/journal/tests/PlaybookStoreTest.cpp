// Playbook snapshots in the journal database.
#include "journal/JournalDb.h"
#include "journal/PlaybookStore.h"
#include "journal/TradeStore.h"

#include "JournalViewsTestSupport.h"

#include <QDateTime>
#include <QSqlQuery>

namespace veltrane {
namespace {

// Checks how playbook snapshots are saved, listed, loaded and deleted, using a real journal
// database and reading the table back with its own SQL. SetUp leaves an empty table for each test:
// it creates the schema, waits for the journal's writer to apply it, then deletes the rows. The
// tests then follow the id that a save returns through later saves, loads and deletes. The helper
// queries answer -1 when they fail, so a broken query cannot pass for an empty table.
class PlaybookStoreTest : public testing_support::JournalViewsTest {
protected:
    void SetUp() override
    {
        JournalViewsTest::SetUp();
        ASSERT_TRUE(createPlaybookSchema().isValid());
        // The table is made by the writer; the fixture's own statements need it now.
        TradeStore::instance().flushWrites();
        ASSERT_TRUE(QSqlQuery(db()).exec(QStringLiteral("DELETE FROM playbook")));
    }
    static QSqlDatabase db() { return QSqlDatabase::database(QLatin1String(JournalDb::kConnectionName)); }
    static int rowCount()
    {
        QSqlQuery query(db());
        return query.exec(QStringLiteral("SELECT COUNT(*) FROM playbook")) && query.next() ? query.value(0).toInt() : -1;
    }
    static qint64 updatedMs(int64_t id)
    {
        QSqlQuery query(db());
        query.prepare(QStringLiteral("SELECT updated_ms FROM playbook WHERE id = ?"));
        query.addBindValue(qlonglong(id));
        return query.exec() && query.next() ? query.value(0).toLongLong() : -1;
    }
};

TEST_F(PlaybookStoreTest, SavingWithoutAPositiveIdInsertsARow)
{
    // Both -1 and 0 count as "no id yet", so each save must add a row instead of looking for one
    // to update.
    const int64_t first = savePlaybookSnapshot(-1, QStringLiteral("A"), QStringLiteral("{\"nodes\":[]}"));
    const int64_t second = savePlaybookSnapshot(0, QStringLiteral("B"), QStringLiteral("{}"));
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first);
    EXPECT_EQ(rowCount(), 2);
    QString name;
    QString json;
    ASSERT_TRUE(loadPlaybookSnapshot(first, &name, &json));
    EXPECT_EQ(name, QStringLiteral("A"));
    EXPECT_EQ(json, QStringLiteral("{\"nodes\":[]}"));
}

TEST_F(PlaybookStoreTest, SavingUnderAnIdUpdatesThatRowAndStampsTheLaterSave)
{
    // Taken before the first save, so it is only a lower bound for the stamp. The exact value is
    // checked below against the column itself.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const int64_t id = savePlaybookSnapshot(-1, QStringLiteral("A"), QStringLiteral("{}"));
    EXPECT_EQ(savePlaybookSnapshot(id, QStringLiteral("A2"), QStringLiteral("{\"nodes\":[]}")), id);
    EXPECT_EQ(rowCount(), 1);
    const QList<PlaybookSnapshot> listed = listPlaybookSnapshots();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].name, QStringLiteral("A2"));
    EXPECT_GE(listed[0].updatedMs, before);
    EXPECT_EQ(listed[0].updatedMs, updatedMs(id));
}

TEST_F(PlaybookStoreTest, SavingUnderTheIdOfADeletedSnapshotInsertsANewRow)
{
    const int64_t id = savePlaybookSnapshot(-1, QStringLiteral("gone"), QStringLiteral("{}"));
    // This row keeps a higher id in the table. SQLite by default gives a new row one more than the
    // largest id present, so without it the deleted id could be handed out again and the
    // inequality below would prove nothing.
    ASSERT_GT(savePlaybookSnapshot(-1, QStringLiteral("stays"), QStringLiteral("{}")), id);
    ASSERT_TRUE(deletePlaybookSnapshot(id));
    const int64_t again = savePlaybookSnapshot(id, QStringLiteral("back"), QStringLiteral("{}"));
    EXPECT_GT(again, 0);
    EXPECT_NE(again, id);
    EXPECT_EQ(rowCount(), 2);
}

TEST_F(PlaybookStoreTest, SnapshotsSavedInTheSameMillisecondListHigherIdFirst)
{
    const int64_t low = savePlaybookSnapshot(-1, QStringLiteral("low"), QStringLiteral("{}"));
    const int64_t high = savePlaybookSnapshot(-1, QStringLiteral("high"), QStringLiteral("{}"));
    // Two quick saves may or may not share a millisecond, so the tie is forced: with both stamps
    // at 500 only the id can decide the order.
    QSqlQuery(db()).exec(QStringLiteral("UPDATE playbook SET updated_ms = 500"));
    const QList<PlaybookSnapshot> listed = listPlaybookSnapshots();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].id, high);
    EXPECT_EQ(listed[1].id, low);
}

TEST_F(PlaybookStoreTest, ANullNameIsStoredAsEmptyText)
{
    const int64_t id = savePlaybookSnapshot(-1, QString(), QString());
    ASSERT_GT(id, 0);
    QSqlQuery query(db());
    // IS NULL is asked in SQL because toString() gives an equal empty string for NULL and for
    // empty text.
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT name IS NULL, name, json IS NULL FROM playbook")) && query.next());
    EXPECT_EQ(query.value(0).toInt(), 0);
    EXPECT_EQ(query.value(1).toString(), QString());
    EXPECT_EQ(query.value(2).toInt(), 0);
}

TEST_F(PlaybookStoreTest, DeletingAMissingIdRunsAndLoadingItLeavesTheOutputs)
{
    // A delete that matches no row still counts as success; only the load reports the missing id.
    EXPECT_TRUE(deletePlaybookSnapshot(424242));
    // Non-empty starting values show whether a failed load clears or overwrites its outputs.
    QString name = QStringLiteral("mine");
    QString json = QStringLiteral("kept");
    EXPECT_FALSE(loadPlaybookSnapshot(424242, &name, &json));
    EXPECT_EQ(name, QStringLiteral("mine"));
    EXPECT_EQ(json, QStringLiteral("kept"));
}

TEST_F(PlaybookStoreTest, TheSchemaNeverLowersTheJournalsVersion)
{
    QSqlQuery query(db());
    // SetUp has already run the playbook schema on the open journal, so a lower version written by
    // that step would show here.
    ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA user_version")) && query.next());
    EXPECT_GT(query.value(0).toInt(), 2);
}

} // namespace
} // namespace veltrane
