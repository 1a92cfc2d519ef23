// Planning, staging and applying a restore: real archives of the shared journal.db, and a
// database file of the test's own for the apply, which runs before any connection.

#include "GuiThreadStatements.h"
#include "JournalArchiveTestSupport.h"
#include "journal/JournalBackup.h"
#include "journal/JournalRestore.h"
#include "journal/LevelsStore.h"
#include "journal/TradeStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::EmptyBookFixture;
using testing_support::journalConnection;
using testing_support::readAll;
using testing_support::writeAll;

constexpr int64_t kRestoreMs = 1767323045000;

class JournalRestoreTest : public EmptyBookFixture {
protected:
    QString out(const char* name) const { return outDir.filePath(QLatin1String(name)); }
    static QStringList preRestoreArchives()
    {
        return QDir(journalBackupDir()).entryList({QStringLiteral("journal-before-restore-*")}, QDir::Files);
    }
    static QStringList failedStagings()
    {
        const QFileInfo staging(journalRestoreStagingDir());
        return QDir(staging.absolutePath()).entryList({staging.fileName() + QStringLiteral(".failed-*")}, QDir::Dirs);
    }
    // An archive of a book whose one trade points at `origin`, and a plan of it.
    JournalRestorePlan plannedArchive(const QStringList& screenshots = {})
    {
        storeClosedTrade(QStringLiteral("ES"), kRestoreMs, kRestoreMs + 60000, screenshots);
        EXPECT_TRUE(exportJournalArchive(out("book.zip")).ok);
        return previewJournalRestore(out("book.zip"));
    }
    // A database file outside the live book, as the apply sees it before opening.
    QString standInDatabase(const QByteArray& marker) const
    {
        const QString path = outDir.filePath(QStringLiteral("live/journal.db"));
        EXPECT_TRUE(writeAll(path, marker));
        return path;
    }
    static QString stagedScreenshots(const QString& dbPath)
    {
        QString text;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("restore_test_read"));
            db.setDatabaseName(dbPath);
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(QStringLiteral("SELECT screenshots FROM trades")) && q.next())
                    text = q.value(0).toString();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("restore_test_read"));
        return text;
    }

    QTemporaryDir outDir;
};

TEST_F(JournalRestoreTest, APlanOfAGoodArchiveExplainsTheReplacementAndStagesNothing)
{
    const JournalRestorePlan plan = plannedArchive();
    ASSERT_TRUE(plan.ok) << plan.error.toStdString();
    EXPECT_GE(plan.lines.size(), 8);
    EXPECT_TRUE(plan.lines.first().startsWith(QStringLiteral("This REPLACES your journal.")));
    EXPECT_EQ(plan.currentClosedTrades, store->countMatching([] { TradeFilter f; f.includeOpen = false; return f; }()));
    EXPECT_EQ(plan.manifest.closedTrades, 1);
    EXPECT_TRUE(plan.lines.contains(QStringLiteral("The archive's schema is v%1; anything this build's migrations have "
                                                   "added since is applied on the next open.")
                                        .arg(JournalDb::kSchemaVersion)));
    EXPECT_FALSE(stagedRestoreStatus());

    const JournalRestorePlan refused = previewJournalRestore(out("none.zip"));
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, QStringLiteral("There is no file at %1.").arg(QDir::toNativeSeparators(out("none.zip"))));
    EXPECT_TRUE(refused.lines.isEmpty());
}

TEST_F(JournalRestoreTest, APlanWarnsOfThePlaybooksTheArchiveWouldTakeAway)
{
    QSqlQuery q(testing_support::journalConnection());
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS playbook (id INTEGER PRIMARY KEY, name TEXT NOT NULL "
                                      "DEFAULT '', json TEXT NOT NULL DEFAULT '', updated_ms INTEGER NOT NULL DEFAULT 0)")));
    ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM playbook")));
    for (const char* table : {"levels", "level_touches"})
        q.exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    storeClosedTrade(QStringLiteral("ES"), kRestoreMs, kRestoreMs + 60000);
    ASSERT_TRUE(exportJournalArchive(out("no-playbooks.zip")).ok);
    ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO playbook (name) VALUES ('a'), ('b'), ('c')")));

    const JournalRestorePlan plan = previewJournalRestore(out("no-playbooks.zip"));
    q.exec(QStringLiteral("DELETE FROM playbook"));
    ASSERT_TRUE(plan.ok);
    EXPECT_EQ(plan.currentPlaybooks, 3);
    EXPECT_TRUE(plan.lines.contains(QStringLiteral("WARNING — this archive carries none of them: restoring it leaves you "
                                                   "with no 3 playbook(s). The safety archive below is how you get them "
                                                   "back.")));
    EXPECT_TRUE(plan.lines.contains(QStringLiteral("This archive carries no images, so your existing captures stay exactly "
                                                   "where they are — trades whose pictures came from another machine will "
                                                   "show no capture.")));
}

TEST_F(JournalRestoreTest, StagingRefusesAnUnprovedPlanOrAnArchiveChangedSince)
{
    EXPECT_EQ(stageJournalRestore(JournalRestorePlan()).error, QStringLiteral("That restore plan was never verified."));

    const JournalRestorePlan plan = plannedArchive();
    ASSERT_TRUE(plan.ok);
    QByteArray bytes = readAll(out("book.zip"));
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x33);
    ASSERT_TRUE(writeAll(out("book.zip"), bytes));
    const JournalArchiveReport report = stageJournalRestore(plan);
    EXPECT_FALSE(report.ok);
    EXPECT_FALSE(report.error.isEmpty());
    EXPECT_FALSE(stagedRestoreStatus());
    EXPECT_TRUE(preRestoreArchives().isEmpty()) << "nothing is archived for a restore that cannot go ahead";
}

TEST_F(JournalRestoreTest, StagingArchivesTheCurrentBookFirstEachTime)
{
    const JournalRestorePlan plan = plannedArchive();
    const JournalArchiveReport first = stageJournalRestore(plan);
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    EXPECT_TRUE(stagedRestoreStatus());
    EXPECT_TRUE(verifyJournalArchive(first.path).ok);
    EXPECT_EQ(verifyJournalArchive(first.path).manifest.kind, QStringLiteral("pre-restore"));
    EXPECT_EQ(first.manifest, plan.manifest);
    EXPECT_TRUE(QFileInfo::exists(journalRestoreStagingDir() + QStringLiteral("/journal.db")));

    const JournalArchiveReport second = stageJournalRestore(plan);
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(preRestoreArchives().size(), 2);
    cancelStagedRestore();
    EXPECT_FALSE(stagedRestoreStatus());
}

// The staging disk's free bytes come through the probe. An archive whose entries would not
// fit is refused at the preview and again at staging, before anything is written; an
// earlier staged restore stays staged and the current book is not archived for it.
TEST_F(JournalRestoreTest, AnArchiveThatWouldNotFitTheStagingDiskIsRefusedBeforeAnythingIsStaged)
{
    const JournalRestorePlan plan = plannedArchive();
    ASSERT_TRUE(plan.ok) << plan.error.toStdString();
    ASSERT_TRUE(stageJournalRestore(plan).ok);
    qint64 needed = 0;
    for (const JournalArchiveFile& file : plan.manifest.files)
        needed += file.bytes;
    struct Case {
        const char* name;
        qint64 free;
        bool fits;
    };
    const Case cases[] = {
        {"one byte short", needed - 1, false},
        {"exactly enough", needed, true},
        {"a disk that tells nothing", -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList probed;
        const testing_support::ScopedRoomProbe room([&](const QString& folder) {
            probed.append(folder);
            return c.free;
        });
        const QStringList safetyBefore = preRestoreArchives();
        const JournalRestorePlan preview = previewJournalRestore(out("book.zip"));
        const JournalArchiveReport staged = stageJournalRestore(plan);
        EXPECT_EQ(probed, QStringList(2, journalRestoreStagingDir()));
        EXPECT_EQ(preview.ok, c.fits);
        EXPECT_EQ(staged.ok, c.fits);
        EXPECT_TRUE(stagedRestoreStatus());
        EXPECT_FALSE(QFileInfo::exists(journalRestoreStagingDir() + QStringLiteral(".incoming")));
        if (c.fits)
            continue;
        const QString refusal = QStringLiteral("This archive unpacks to %1 and the disk it would be staged on has only "
                                               "%2 free — I did not restore it. Your journal is untouched.")
                                    .arg(formatByteSize(needed), formatByteSize(c.free));
        EXPECT_EQ(preview.error, refusal);
        EXPECT_EQ(staged.error, refusal);
        EXPECT_EQ(preRestoreArchives(), safetyBefore);
    }
    cancelStagedRestore();
}

TEST_F(JournalRestoreTest, TheAsyncStagingReportsBackQueued)
{
    const JournalRestorePlan plan = plannedArchive();
    QObject receiver;
    bool delivered = false;
    JournalArchiveReport report;
    stageJournalRestoreAsync(&receiver, plan, [&](const JournalArchiveReport& r) {
        report = r;
        delivered = true;
    });
    EXPECT_FALSE(delivered);
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered; }, 30000));
    EXPECT_TRUE(report.ok) << report.error.toStdString();
    EXPECT_TRUE(stagedRestoreStatus());
    cancelStagedRestore();
}

TEST_F(JournalRestoreTest, TheAsyncPreviewCountsTheLiveBookWithNoStatementOnTheGuiThread)
{
    const JournalRestorePlan sync = plannedArchive();
    ASSERT_TRUE(sync.ok) << sync.error.toStdString();
    ASSERT_TRUE(createLevelsSchema().isValid());
    ASSERT_TRUE(QSqlQuery(journalConnection())
                    .exec(QStringLiteral("INSERT INTO levels(symbol, kind, price1, created_ms, alert_armed) "
                                         "VALUES ('ES', 0, 5000, 1, 1)")));
    QObject receiver;
    bool delivered = false;
    JournalRestorePlan plan;
    {
        testing_support::GuiThreadStatements gui;
        previewJournalRestoreAsync(&receiver, out("book.zip"), [&](const JournalRestorePlan& p) {
            plan = p;
            delivered = true;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return delivered; }, 30000));
        EXPECT_TRUE(gui.statements.isEmpty()) << gui.names();
    }
    ASSERT_TRUE(plan.ok) << plan.error.toStdString();
    EXPECT_EQ(plan.currentClosedTrades, sync.currentClosedTrades);
    EXPECT_EQ(plan.currentLevels, sync.currentLevels + 1);
    EXPECT_EQ(plan.currentLevelsArmed, sync.currentLevelsArmed + 1);
    EXPECT_EQ(plan.currentLevelTouches, sync.currentLevelTouches);
    EXPECT_EQ(plan.currentPlaybooks, sync.currentPlaybooks);
    EXPECT_GT(plan.currentDatabaseBytes, 0);
    EXPECT_TRUE(plan.lines.join(QLatin1Char(' ')).contains(QStringLiteral("leaves you with no 1 saved level(s)")))
        << "the warning reads the counts from the worker";
    QSqlQuery(journalConnection()).exec(QStringLiteral("DELETE FROM levels"));
}

TEST_F(JournalRestoreTest, NothingStagedMeansNothingAppliedAndNothingLogged)
{
    const QString db = standInDatabase("live book");
    const std::size_t logBefore = logText().size();
    EXPECT_FALSE(applyStagedRestore(db));
    EXPECT_EQ(readAll(db), QByteArray("live book"));
    EXPECT_EQ(logText().find("Journal restore", logBefore), std::string::npos);
}

TEST_F(JournalRestoreTest, AStagedRestoreIsSwappedInAndTheCapturesRepathed)
{
    const QString image = TradeStore::blackboxDir() + QStringLiteral("/shot.png");
    ASSERT_TRUE(writeAll(image, QByteArray(400, 's')));
    const JournalRestorePlan plan = plannedArchive(
        {image, QStringLiteral("/elsewhere/shot.png"), QStringLiteral("/other/machine/unknown.png")});
    ASSERT_TRUE(plan.ok);
    ASSERT_TRUE(plan.capturesIncluded);
    ASSERT_TRUE(stageJournalRestore(plan).ok);
    // The old capture folder still holds its image; the restore moves the folder aside.
    const QString db = standInDatabase("old book");
    ASSERT_TRUE(writeAll(db + QStringLiteral("-wal"), "old log"));

    EXPECT_TRUE(applyStagedRestore(db));
    EXPECT_FALSE(stagedRestoreStatus());
    EXPECT_FALSE(QFileInfo::exists(journalRestoreStagingDir()));
    EXPECT_FALSE(QFileInfo::exists(db + QStringLiteral("-wal")));
    const QStringList replaced =
        QDir(QFileInfo(db).absolutePath()).entryList({QStringLiteral("journal.db.replaced-*")}, QDir::Files);
    ASSERT_EQ(replaced.size(), 2) << "the old database and its log, kept together";
    EXPECT_TRUE(replaced.at(0).endsWith(QStringLiteral("-wal")) || replaced.at(1).endsWith(QStringLiteral("-wal")));
    EXPECT_TRUE(logged("Journal RESTORED from a staged archive: 1 closed trades, 1 capture images"));

    const QString restored = TradeStore::blackboxDir() + QStringLiteral("/shot.png");
    EXPECT_EQ(readAll(restored), QByteArray(400, 's'));
    EXPECT_EQ(stagedScreenshots(db), QStringList({restored, restored, QStringLiteral("/other/machine/unknown.png")})
                                         .join(QLatin1Char('\n')))
        << "by origin, by file name, and left alone";
}

TEST_F(JournalRestoreTest, AnAlteredOrInvalidStagingIsAbandonedAndTheLiveBookUntouched)
{
    const JournalRestorePlan plan = plannedArchive();
    const QString staged = journalRestoreStagingDir() + QStringLiteral("/trades.csv");
    const QString manifest = journalRestoreStagingDir() + QStringLiteral("/manifest.json");
    struct Case {
        const char* name;
        std::function<void()> damage;
        const char* reason;
    };
    const Case cases[] = {
        {"a staged file altered", [&] { ASSERT_TRUE(writeAll(staged, "edited")); }, "staged payload failed its checksum"},
        {"a manifest that is not JSON", [&] { ASSERT_TRUE(writeAll(manifest, "{oops")); }, "staged manifest invalid"},
        {"no staged database",
         [&] { ASSERT_TRUE(QFile::remove(journalRestoreStagingDir() + QStringLiteral("/journal.db"))); },
         "staged payload failed its checksum"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(stageJournalRestore(plan).ok) << c.name;
        c.damage();
        const QString db = standInDatabase("live book");
        EXPECT_FALSE(applyStagedRestore(db)) << c.name;
        EXPECT_EQ(readAll(db), QByteArray("live book")) << c.name;
        EXPECT_FALSE(stagedRestoreStatus()) << c.name;
        EXPECT_TRUE(logged(std::string("Journal restore ABANDONED (") + c.reason + ")")) << c.name;
    }
    EXPECT_EQ(failedStagings().size(), 3);
}

// The staged manifest names files the apply moves into the capture folder; a path that
// steps out of the staging folder is refused even when a file there proves its checksum.
TEST_F(JournalRestoreTest, AStagedManifestWithAPathOutsideTheFormatIsAbandoned)
{
    const JournalRestorePlan plan = plannedArchive();
    ASSERT_TRUE(stageJournalRestore(plan).ok);
    const QString outside = QFileInfo(journalRestoreStagingDir()).absolutePath() + QStringLiteral("/planted.png");
    ASSERT_TRUE(writeAll(outside, "planted"));
    JournalArchiveManifest m = plan.manifest;
    m.capturesIncluded = true;
    m.files.append({QStringLiteral("captures/../../planted.png"), 7, fileSha256Hex(outside), QString()});
    m.payloadSha256 = computePayloadSha256(m.files);
    ASSERT_TRUE(writeAll(journalRestoreStagingDir() + QStringLiteral("/manifest.json"), writeArchiveManifest(m)));

    const QString db = standInDatabase("live book");
    EXPECT_FALSE(applyStagedRestore(db));
    EXPECT_EQ(readAll(db), QByteArray("live book"));
    EXPECT_TRUE(logged("Journal restore ABANDONED (staged manifest invalid)"));
}

} // namespace
} // namespace veltrane
