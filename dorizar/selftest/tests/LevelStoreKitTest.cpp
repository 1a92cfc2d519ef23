/*
 * Tests LevelReport, which prints a line for each check and closes with a passed-of-total summary,
 * and backdateLevelOn, which must leave a database outside the sandbox as it is. The report is
 * checked on the stream and in its file, the database through a small levels table of the test's
 * own.
 */
#include "selftest/LevelStoreKit.h"

#include "CapturedStream.h"
#include "PaintRecording.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// The summary counts every kept line, a failure among them; the file gets the lines and
// the summary, and "1" writes no file.
TEST(LevelStoreKitTest, TheSummaryCountsTheLinesAndTheFileHoldsThemWithIt)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("report.txt"));
    const CapturedStream out;
    LevelReport report(QStringLiteral("levelstest"), "LEVELSTEST", out.file());
    report.check(true, QStringLiteral("first"));
    report.check(false, QStringLiteral("second"));
    report.check(true, QStringLiteral("third"));
    // The result is the number of failures, not of passes: one of three checks failed, so it is 1
    // while the summary reads 2/3.
    EXPECT_EQ(report.finish(path), 1);
    EXPECT_TRUE(out.text().endsWith("levelstest: PASS third\nLEVELSTEST: 2/3 passed\n")) << out.text().constData();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("levelstest: PASS first\nlevelstest: FAIL second\nlevelstest: PASS third\n"
                                         "LEVELSTEST: 2/3 passed\n"));

    LevelReport quiet(QStringLiteral("levelscoretest"), "LEVELSCORETEST", out.file());
    quiet.check(true, QStringLiteral("only"));
    // This report shares the stream with the first but keeps its own counts, so the earlier
    // failure is not carried into its result.
    EXPECT_EQ(quiet.finish(QStringLiteral("1")), 0);
    EXPECT_FALSE(QFile::exists(QStringLiteral("1")));
}

// Backdating rewrites a level's history: never on a file outside the harness sandbox.
TEST(LevelStoreKitTest, BackdatingRefusesAJournalOutsideTheSandbox)
{
    testing_support::panelTestApp();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    {
        // The connection and its query live in this inner scope because Qt wants no open handle
        // left when removeDatabase drops the name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("backdate_probe"));
        db.setDatabaseName(folder.filePath(QStringLiteral("journal.db")));
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE levels (id INTEGER PRIMARY KEY, created_ms INTEGER)")));
        ASSERT_TRUE(query.exec(QStringLiteral("INSERT INTO levels VALUES (7, 1000)")));
        // Row 7 exists and the database is open, so -1 is the refusal and not a failed lookup; the
        // query below shows the old time still stands.
        EXPECT_EQ(backdateLevelOn(db, 7, 5), -1);
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT created_ms FROM levels WHERE id = 7")) && query.next());
        EXPECT_EQ(query.value(0).toLongLong(), 1000);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("backdate_probe"));
}

} // namespace
} // namespace veltrane
