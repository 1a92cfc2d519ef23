// Scheduled backup generations on a real journal.db, with the backup folder in the
// test's own home and a clock of the test's.

#include "JournalArchiveTestSupport.h"
#include "journal/JournalBackup.h"
#include "journal/TradeStore.h"
#include "services/SettingsBehind.h"
#include "ui/Translate.h"

#include "GuiThreadStatements.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::EmptyBookFixture;
using testing_support::writeAll;

// The fills and trades below are opened at this one fixed time. Closed trades pass a close 60000
// or 120000 ms later, so they last one or two minutes.
constexpr int64_t kTradeMs = 1767323045000;

TEST(JournalBackupSchedule, FirstGenerationWaitsForTheRestOfTheIntervalOrNinetySeconds)
{
    // Default policy. The cases below rest on its six-hour interval and its 90-second first delay.
    const JournalBackupPolicy policy;
    const qint64 now = 1767323045000;
    const qint64 hour = 3600000;
    struct Case {
        const char* name;
        qint64 last;
        int delay;
    };
    // The delay is what is left of the interval, but at least the first delay. Two hours after a
    // backup, 6 h - 2 h leaves 4 h. At 5 h 59 min only 60000 ms are left, so the 90000 ms floor
    // wins. A stamp in the future counts as due rather than as a wait of seven hours.
    const Case cases[] = {
        {"never backed up", 0, 90000},
        {"two hours ago", now - 2 * hour, int(4 * hour)},
        {"5 h 59 min ago", now - 6 * hour + 60000, 90000},
        {"six hours ago", now - 6 * hour, 90000},
        {"stamped in the future", now + hour, 90000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(firstGenerationDelayMs(c.last, now, policy), c.delay) << c.name;
    // The policy's own first delay has a floor too: 10 ms is raised to 1000 ms.
    JournalBackupPolicy quick;
    quick.firstDelayMs = 10;
    EXPECT_EQ(firstGenerationDelayMs(0, now, quick), 1000) << "never below a second";
}

// Fixture with an empty book, an existing backup folder and a clock that the tests move by hand.
// Each test gets a fresh JournalBackup that has not been armed.
class JournalBackupTest : public EmptyBookFixture {
protected:
    void SetUp() override
    {
        EmptyBookFixture::SetUp();
        // Several tests write files straight into this folder before any generation has run, so it
        // has to exist already. mkpath also succeeds when the folder is there.
        ASSERT_TRUE(QDir().mkpath(journalBackupDir()));
    }
    static QString inBackups(const char* name) { return journalBackupDir() + QLatin1Char('/') + QLatin1String(name); }
    // Names of the files in the backup folder, sorted, so that the comparisons do not depend on
    // the order in which the directory is read. Subfolders are left out.
    static QStringList backupNames()
    {
        QStringList names = QDir(journalBackupDir()).entryList(QDir::Files);
        names.sort();
        return names;
    }

    // Declared ahead of backup because members are initialised in that order, and backup is handed
    // a lambda that reads this one. The lambda captures this, not the value, so a later change to
    // clock is seen at the next call.
    qint64 clock = QDateTime::currentMSecsSinceEpoch();
    JournalBackup backup{[this] { return clock; }};
};

TEST_F(JournalBackupTest, RetentionKeepsTheNewestAutomaticGenerationsAndNeverTouchesOthers)
{
    for (const char* name : {"journal-backup-20260101-000001.veltranebak", "journal-backup-20260101-000002.veltranebak",
                             "journal-backup-20260101-000003.veltranebak",
                             "journal-before-restore-20250101-000000.veltranebak", "mine.zip"})
        ASSERT_TRUE(writeAll(inBackups(name), "x"));
    // A limit of zero is switched off, so here the count alone decides. Of three automatic
    // generations two may stay, and the one stamped 000001 goes. The pre-restore archive has an
    // older stamp than any of them and still stays, because it is not counted.
    JournalBackupPolicy policy;
    policy.keepCount = 2;
    policy.maxAgeDays = 0;
    policy.sizeBudgetBytes = 0;
    backup.setPolicy(policy);
    EXPECT_EQ(backup.applyRetention(), 1);
    EXPECT_EQ(backupNames(), (QStringList{QStringLiteral("journal-backup-20260101-000002.veltranebak"),
                                          QStringLiteral("journal-backup-20260101-000003.veltranebak"),
                                          QStringLiteral("journal-before-restore-20250101-000000.veltranebak"),
                                          QStringLiteral("mine.zip")}));

    // The listing covers every file in the folder, newest first, including those that retention
    // leaves alone.
    const QList<BackupGeneration> listed = listBackupGenerations();
    ASSERT_EQ(listed.size(), 4);
    EXPECT_EQ(QFileInfo(listed.first().path).fileName(), QStringLiteral("mine.zip"))
        << "the foreign file is dated by its modification time, today";
    EXPECT_EQ(QFileInfo(listed.at(1).path).fileName(), QStringLiteral("journal-backup-20260101-000003.veltranebak"));
    // The kind comes from the name's prefix. A name with neither prefix gets an empty kind and is
    // not automatic, which is what keeps retention away from it.
    for (const BackupGeneration& g : listed) {
        const QString name = QFileInfo(g.path).fileName();
        EXPECT_EQ(g.automatic, name.startsWith(QStringLiteral("journal-backup-"))) << name.toStdString();
        EXPECT_EQ(g.kind, name.startsWith(QStringLiteral("journal-backup-"))           ? QStringLiteral("backup")
                          : name.startsWith(QStringLiteral("journal-before-restore-")) ? QStringLiteral("pre-restore")
                                                                                       : QString());
    }
}

TEST_F(JournalBackupTest, ANewestGenerationOverTheBudgetStaysAndTheOlderOnesGo)
{
    // The newest file takes 100 bytes of a 50-byte budget by itself. It stays because the newest
    // generation is never given up for size. The two older ones would fit at 10 + 10 bytes, but
    // the budget is already spent, so both go.
    ASSERT_TRUE(writeAll(inBackups("journal-backup-20260101-000001.veltranebak"), QByteArray(10, 'a')));
    ASSERT_TRUE(writeAll(inBackups("journal-backup-20260101-000002.veltranebak"), QByteArray(10, 'b')));
    ASSERT_TRUE(writeAll(inBackups("journal-backup-20260101-000003.veltranebak"), QByteArray(100, 'c')));
    JournalBackupPolicy policy;
    policy.maxAgeDays = 0;
    policy.sizeBudgetBytes = 50;
    backup.setPolicy(policy);
    EXPECT_EQ(backup.applyRetention(), 2);
    EXPECT_EQ(backupNames(), QStringList{QStringLiteral("journal-backup-20260101-000003.veltranebak")});
    EXPECT_TRUE(logged("larger than the whole retention budget — kept anyway"));

    // Without a stamp a generation is dated by its modification time: now, the newest.
    ASSERT_TRUE(writeAll(inBackups("journal-backup-nostamp.veltranebak"), QByteArray(1, 'd')));
    // The budget is now off and the age limit on, so the 100-byte generation that survived the
    // size check goes because of its age.
    policy.sizeBudgetBytes = 0;
    policy.maxAgeDays = 30;
    backup.setPolicy(policy);
    EXPECT_EQ(backup.applyRetention(), 1) << "the 2026-01-01 generation is older than 30 days by the test's clock";
    EXPECT_EQ(backupNames(), QStringList{QStringLiteral("journal-backup-nostamp.veltranebak")});
}

TEST_F(JournalBackupTest, AForcedRunWritesAProvedGenerationAndAnUnchangedBookIsSkipped)
{
    storeClosedTrade(QStringLiteral("ES"), kTradeMs, kTradeMs + 60000);
    // runGeneration finishes before it returns and emits its signal on the way, so the spy has to
    // be connected first. The count below is read without running the event loop.
    QSignalSpy completed(&backup, &JournalBackup::backupCompleted);
    const JournalArchiveReport first = backup.runGeneration(true);
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    EXPECT_EQ(first.manifest.kind, QStringLiteral("backup"));
    // Checks the file on disk again, apart from what the report says about it.
    EXPECT_TRUE(verifyJournalArchive(first.path).ok);
    EXPECT_TRUE(QFileInfo(first.path).fileName().startsWith(QStringLiteral("journal-backup-")));
    ASSERT_EQ(completed.count(), 1);
    EXPECT_EQ(completed.at(0).at(0).toString(), first.path);
    // The remembered backup time is the manifest's own creation time, not a second reading of the
    // clock.
    EXPECT_EQ(JournalBackup::lastBackupUnixMs(), first.manifest.createdUnixMs);
    // The duration is at least 1 ms, even for a run on a tiny book.
    EXPECT_GE(JournalBackup::lastRunMs(), 1);
    EXPECT_FALSE(backup.isStopped());

    // Not forced and with no trade added since, so the run is skipped. The reason comes back in
    // the report's error, while lastStatus stays empty: a skip is not a state to show.
    const JournalArchiveReport skipped = backup.runGeneration(false);
    EXPECT_EQ(skipped.error, QStringLiteral("The journal has not changed since the last backup."));
    EXPECT_TRUE(backup.lastStatus.isEmpty());

    // Moves the test's clock on by a second, so the forced run does not share its moment with the
    // first generation.
    clock += 1000;
    const JournalArchiveReport forced = backup.runGeneration(true);
    EXPECT_TRUE(forced.ok) << "a forced run writes whatever the fingerprint says";
}

TEST_F(JournalBackupTest, OpenPositionsStandDownTwelveTimesAndTheThirteenthGoesAhead)
{
    // A single buy with no sell leaves one open round trip, the "1 position(s)" in the messages
    // below.
    store->recordFill(QStringLiteral("ES"), QStringLiteral("BUY"), 1, 100.0, 0.0, QStringLiteral("o1"), 0.0,
                      QStringLiteral("PAPER"), kTradeMs, QString(), QString(), 0, QString());
    ASSERT_EQ(openRoundTripCount(), 1);
    // The limit counts attempts, not time: the clock stands still through all twelve refusals.
    // With the five-minute retry that the timer uses after a stand-down, twelve of them come to
    // about an hour. The thirteenth run writes although the position is still open, so a position
    // held for days cannot put backups off for good.
    for (int i = 0; i < 12; ++i) {
        const JournalArchiveReport report = backup.runGeneration(false);
        EXPECT_EQ(report.error, QStringLiteral("Standing down while 1 position(s) are open — retrying shortly.")) << i;
    }
    EXPECT_TRUE(backup.runGeneration(false).ok);
}

// The refusals carry a reason or a count and are shown in the backup window; each reads in
// the language shown.
TEST_F(JournalBackupTest, TheRefusalsReadInTheLanguageShown)
{
    // The language is shared by the whole process. The guard sets it back even when an ASSERT
    // leaves the test early.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    store->recordFill(QStringLiteral("ES"), QStringLiteral("BUY"), 1, 100.0, 0.0, QStringLiteral("o1"), 0.0,
                      QStringLiteral("PAPER"), kTradeMs, QString(), QString(), 0, QString());
    ASSERT_EQ(openRoundTripCount(), 1);
    // With one position open, the texts must use the form for a single one, such as "1 Position"
    // in German.
    const struct {
        const char* language;
        const char* blocked;
        const char* standingDown;
    } cases[] = {
        {"de", "Wartet auf einen sicheren Moment — ein Journal-Schreibvorgang läuft.",
         "Pausiert, solange 1 Position offen ist — neuer Versuch in Kürze."},
        {"ja", "安全なタイミングを待っています — ジャーナルの書き込みが進行中です。",
         "ポジション 1 件を保有中のため見送り — まもなく再試行します。"},
        {"ar", "في انتظار لحظة آمنة — كتابة في اليوميات جارية.", "متوقف ما دام مركز واحد مفتوحًا — إعادة المحاولة قريبًا."},
    };
    JournalDb& db = JournalDb::instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        // An open transaction blocks even a forced run. It is ended right after the call so that
        // the next, unforced run gets past this check and meets the open position. The three
        // languages make three stand-downs, well under the twelve allowed.
        ASSERT_TRUE(db.beginTransaction());
        const JournalArchiveReport blocked = backup.runGeneration(true);
        db.endTransaction(false);
        EXPECT_EQ(blocked.error, QString::fromUtf8(c.blocked));
        EXPECT_EQ(backup.runGeneration(false).error, QString::fromUtf8(c.standingDown));
    }
}

TEST_F(JournalBackupTest, BlockedRunsWaitAndTheStoppedLatchHoldsUntilItIsDue)
{
    JournalDb& db = JournalDb::instance();
    ASSERT_TRUE(db.beginTransaction());
    const JournalArchiveReport blocked = backup.runGeneration(true);
    db.endTransaction(false);
    EXPECT_EQ(blocked.error, QStringLiteral("Waiting for a safe moment — a journal write is in flight."));
    // Unlike a skip for an unchanged book, a blocked run leaves its reason in lastStatus.
    EXPECT_EQ(backup.lastStatus, blocked.error);

    const qint64 size = QFileInfo(liveJournalDbPath()).size();
    // Sets the stopped latch by hand, as of an hour ago and at the journal's present size. Neither
    // has moved on far enough for a new try, so the unforced run only repeats the stopped message
    // with that size in it.
    backup.stoppedAtBytes = size;
    backup.stoppedAtMs = clock - 3600000;
    const JournalArchiveReport latched = backup.runGeneration(false);
    EXPECT_TRUE(latched.error.startsWith(QStringLiteral("Automatic backups are STOPPED: your journal is %1 and")
                                             .arg(formatByteSize(size))));
    EXPECT_TRUE(latched.error.contains(QStringLiteral("Left alone I try again in a day")));
    EXPECT_TRUE(backup.isStopped());

    store->recordFill(QStringLiteral("ES"), QStringLiteral("BUY"), 1, 100.0, 0.0, QStringLiteral("o2"), 0.0,
                      QStringLiteral("PAPER"), kTradeMs, QString(), QString(), 0, QString());
    // The latch is now 25 hours old, so the daily retry is due. The position opened just above
    // holds it back, and the latch stays set because nothing has been written.
    clock += 86400000;
    const JournalArchiveReport due = backup.runGeneration(false);
    EXPECT_TRUE(due.error.contains(QStringLiteral("you have 1 position(s) open — so I am waiting until you are flat")));
    EXPECT_TRUE(backup.isStopped());

    // Forcing overrides both the latch and the open position; of the obstacles in this test, only
    // the open transaction stopped a forced run.
    const JournalArchiveReport forced = backup.runGeneration(true);
    EXPECT_TRUE(forced.ok) << forced.error.toStdString();
    EXPECT_FALSE(backup.isStopped()) << "a proved generation lifts the latch";
}

TEST_F(JournalBackupTest, TheTimersRoadRunsTheExportOffTheGuiThreadAndReportsBack)
{
    storeClosedTrade(QStringLiteral("NQ"), kTradeMs, kTradeMs + 60000);
    QSignalSpy completed(&backup, &JournalBackup::backupCompleted);
    bool delivered = false;
    JournalArchiveReport report;
    backup.startGeneration(false, [&](const JournalArchiveReport& r) {
        report = r;
        delivered = true;
    });
    // The result is delivered through the event loop, which has not run since the call, so the
    // callback cannot have fired yet.
    EXPECT_FALSE(delivered);
    EXPECT_TRUE(backup.isRunning());
    // Only one generation runs at a time, and forcing does not change that.
    EXPECT_EQ(backup.runGeneration(true).error, QStringLiteral("A backup is already running."));
    // Runs the event loop until the callback arrives, for at most 30 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered; }, 30000));
    EXPECT_TRUE(report.ok) << report.error.toStdString();
    EXPECT_FALSE(backup.isRunning());
    EXPECT_EQ(completed.count(), 1);
    // The stored fingerprint matches the journal as it is now, so making the backup did not itself
    // change the journal's fingerprint. Otherwise the next unforced run would never find the book
    // unchanged.
    EXPECT_EQ(settingValue(QLatin1String(kBackupLastFingerprintKey)).toString(), journalChangeFingerprint());
}

// The generation's completion, delivered on the GUI thread, records the backup in the
// settings through the settings writer: no write of the settings file there.
TEST_F(JournalBackupTest, AGenerationsCompletionWritesNothingInTheSettingsFolderOnTheGuiThread)
{
    storeClosedTrade(QStringLiteral("NQ"), kTradeMs, kTradeMs + 60000);
    // The closing slash keeps a neighbouring folder whose name merely begins the same from
    // matching.
    const QString settingsFolder = QFileInfo(testing_support::TestSettings().fileName()).absolutePath() + QLatin1Char('/');
    bool delivered = false;
    // Has to exist before the generation starts, or file accesses made during the start would be
    // missed.
    testing_support::GuiThreadStatements watched;
    backup.startGeneration(false, [&](const JournalArchiveReport&) { delivered = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered; }, 30000));

    for (const QByteArray& path : std::as_const(watched.filePaths))
        EXPECT_FALSE(path.startsWith(settingsFolder.toUtf8())) << path.toStdString();
    // The settings are written behind the GUI thread. Only after this wait can a separate settings
    // object be sure to find the new values.
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(kBackupLastFingerprintKey)).toString(), journalChangeFingerprint());
    EXPECT_GT(testing_support::TestSettings().value(QLatin1String(kBackupLastUnixMsKey)).toLongLong(), 0);
}

// The timer's generation makes the backup folder and prunes the old generations beside its
// write; the completion on the GUI thread only tells what was pruned.
TEST_F(JournalBackupTest, ATimedGenerationMakesItsFolderAndPrunesOffTheGuiThread)
{
    storeClosedTrade(QStringLiteral("NQ"), kTradeMs, kTradeMs + 60000);
    // Takes away the folder that SetUp made, so the generation has to create it.
    ASSERT_TRUE(QDir(journalBackupDir()).removeRecursively());
    JournalBackupPolicy policy;
    policy.keepCount = 1;
    policy.maxAgeDays = 0;
    policy.sizeBudgetBytes = 0;
    backup.setPolicy(policy);
    bool delivered = false;
    JournalArchiveReport report;
    {
        // Watches only to the end of this block, since backupNames below reads the backup folder
        // on the GUI thread itself.
        testing_support::GuiThreadStatements watched;
        backup.startGeneration(false, [&](const JournalArchiveReport& r) {
            report = r;
            delivered = true;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return delivered; }, 30000));
        ASSERT_TRUE(report.ok) << report.error.toStdString();
        for (const QByteArray& path : std::as_const(watched.filePaths))
            EXPECT_FALSE(path.contains("journal-backup")) << path.toStdString();

        // An older generation, then a change and a later run, which keeps only itself.
        ASSERT_TRUE(writeAll(inBackups("journal-backup-20260101-000001.veltranebak"), "x"));
        // Changes the journal, because an unforced run on an unchanged book would be skipped and
        // prune nothing.
        storeClosedTrade(QStringLiteral("ES"), kTradeMs, kTradeMs + 120000);
        clock += 3600000;
        delivered = false;
        // Writing the older file above touched the backup folder from this thread. Clearing the
        // list leaves only what the second run does.
        watched.filePaths.clear();
        backup.startGeneration(false, [&](const JournalArchiveReport& r) {
            report = r;
            delivered = true;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return delivered; }, 30000));
        ASSERT_TRUE(report.ok) << report.error.toStdString();
        for (const QByteArray& path : std::as_const(watched.filePaths))
            EXPECT_FALSE(path.contains("journal-backup")) << path.toStdString();
    }
    // With keepCount at 1, the second run's own file is the only one left of three.
    EXPECT_EQ(backupNames(), QStringList{QFileInfo(report.path).fileName()});
    EXPECT_TRUE(logged("2 old generation(s) pruned")) << "the first run's and the older one";
}

// Test mode keeps the process's backups quiet; this one instance is armed outside it.
TEST_F(JournalBackupTest, ArmingSchedulesFromTheLastProvedGenerationAndRetriesSoonAfterAStandDown)
{
    // Two hours of the six have passed, which leaves 4 h, the 14400 s in the log line.
    testing_support::TestSettings().setValue(QLatin1String(kBackupLastUnixMsKey), clock - 2 * 3600000);
    // Test mode is off only for the call to arm, and goes back on before any check can leave the
    // test.
    QStandardPaths::setTestModeEnabled(false);
    backup.arm();
    QStandardPaths::setTestModeEnabled(true);
    ASSERT_TRUE(backup.isArmed());
    const QTimer* timer = backup.scheduleTimer();
    ASSERT_TRUE(timer);
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 4 * 3600000);
    EXPECT_TRUE(logged("Journal backup armed — first generation due in 14400s"));

    store->recordFill(QStringLiteral("ES"), QStringLiteral("BUY"), 1, 100.0, 0.0, QStringLiteral("o3"), 0.0,
                      QStringLiteral("PAPER"), kTradeMs, QString(), QString(), 0, QString());
    // Calls the timer's slot directly instead of waiting hours. A stand-down is settled before any
    // export starts, so the new interval can be read at once.
    backup.onTimer();
    EXPECT_EQ(timer->interval(), JournalBackupPolicy().retryMs) << "a stand-down retries in five minutes";

    store->clearTradesForTests();
    // The fingerprint is taken after the trades are cleared. Taken earlier, it would not match the
    // empty book, and the run would export instead of finding nothing new.
    testing_support::TestSettings().setValue(QLatin1String(kBackupLastFingerprintKey), journalChangeFingerprint());
    backup.onTimer();
    EXPECT_EQ(timer->interval(), JournalBackupPolicy().intervalMs) << "an unchanged book waits the full interval";
}

TEST_F(JournalBackupTest, OptedOutArmingSchedulesNothingYetAForcedRunStillWrites)
{
    QStandardPaths::setTestModeEnabled(false);
    // The variable opts out by being set at all: even the value "0" keeps the backup from arming.
    qputenv("VELTRANE_NO_JOURNAL_BACKUP", "0");
    backup.arm();
    // The environment belongs to the process, so the variable is removed before later tests can
    // see it.
    qunsetenv("VELTRANE_NO_JOURNAL_BACKUP");
    QStandardPaths::setTestModeEnabled(true);
    EXPECT_FALSE(backup.isArmed());
    EXPECT_FALSE(backup.scheduleTimer());
    // Writing does not depend on arming: an instance without a timer still makes a generation when
    // forced.
    EXPECT_TRUE(backup.runGeneration(true).ok);
}

} // namespace
} // namespace veltrane
