/*
 * Seeds the settings store with what an earlier launch left behind, runs the crash-loop guard and
 * checks the returned streak, the stored keys and the log. An in-progress flag that is still set
 * raises the streak by one. The first interruption costs the window state, and from the second on
 * the dock layout goes too, after being backed up. The guard sets the flag again for the present
 * launch, and markCleanBoot is what takes flag and streak away. One test drives the same marking
 * through the writer thread and reads the file itself.
 */
#include "app/BootSentinel.h"

#include "shell/WorkspaceBackup.h"
#include "shell/WorkspaceCommit.h"

#include "AppTestSupport.h"
#include "GuiThreadWorkRecorder.h"

#include <QElapsedTimer>
#include <QFile>

#include <optional>

namespace veltrane {
namespace {

using BootSentinelTest = testing_support::AppFixture;

// Store contents before the guard runs, and what must hold after it.
struct SentinelCase {
    const char* name;
    // Empty means the key is never written, which is a different start from a stored false.
    std::optional<bool> inProgress;
    // A QVariant, so that a row can store text where a number belongs: "junk" counts as 0, and the
    // interrupted boot makes it 1.
    std::optional<QVariant> streak;
    int expectedStreak;
    bool layoutKept;
    bool windowStateKept;
};

TEST_F(BootSentinelTest, StreakAndRepairFollowInterruptedBoots)
{
    const SentinelCase cases[] = {
        {"fresh store", std::nullopt, std::nullopt, 0, true, true},
        {"clean previous launch", false, std::nullopt, 0, true, true},
        {"one interrupted boot", true, std::nullopt, 1, true, false},
        {"second interrupted boot", true, 1, 2, false, false},
        {"still crashing", true, 4, 5, false, false},
        {"unreadable streak reads 0", true, QStringLiteral("junk"), 1, true, false},
    };
    for (const SentinelCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TestSettings store;
        // The rows share one settings file, so a streak or backup from the row before would
        // otherwise carry over.
        store.clear();
        const QVariantMap workspace{
            {kDockStateKey, QByteArray("dock")}, {kMainStateKey, QByteArray("window")}, {kWorkspaceVersionKey, 3}};
        // Committed first, so the guard has a snapshot to back up in the rows that lose the
        // layout.
        commitWorkspaceSettings(store, workspace, serializeWorkspaceSnapshot(workspace));
        if (c.inProgress)
            store.setValue(kBootInProgressKey, *c.inProgress);
        if (c.streak)
            store.setValue(kBootDirtyStreakKey, *c.streak);

        EXPECT_EQ(guardAgainstCrashLoop(store), c.expectedStreak);
        // Holds after a clean previous launch as well: the flag now stands for the launch under
        // way.
        EXPECT_TRUE(store.value(kBootInProgressKey).toBool());
        EXPECT_EQ(store.contains(kDockStateKey), c.layoutKept);
        EXPECT_EQ(store.contains(kMainStateKey), c.windowStateKept);
        // A backup exists exactly when the layout was removed; a first interruption makes none.
        EXPECT_EQ(hasWorkspaceBackup(store, kWorkspaceBackupGroup), !c.layoutKept);
        if (c.expectedStreak > 0) {
            EXPECT_EQ(store.value(kBootDirtyStreakKey).toInt(), c.expectedStreak);
        }
    }
}

// The terminal's start-up marks the launch through the settings writer: no file call on the
// GUI thread, and the go-ahead comes once the marking is in the file.
TEST_F(BootSentinelTest, TheStartUpMarksTheLaunchInTheFileWithoutAFileCallOnTheGuiThread)
{
    const struct {
        const char* name;
        bool previousInterrupted;
        int expectedStreak;
    } cases[] = {{"clean previous launch", false, 0}, {"one interrupted boot", true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = testing_support::TestSettings().fileName();
        {
            // This store goes out of scope before the recorder exists, so the seeding's own file
            // access is not counted.
            testing_support::TestSettings store;
            store.clear();
            store.setValue(kBootInProgressKey, c.previousInterrupted);
            store.setValue(kMainStateKey, QByteArray("window"));
        }
        QObject context;
        bool marked = false;
        testing_support::FileCallRecorder recorder;
        EXPECT_EQ(guardAgainstCrashLoopBehind(&context, [&] { marked = true; }), c.expectedStreak);
        QElapsedTimer deadline;
        deadline.start();
        // The deadline turns a go-ahead that never comes into a failed assertion below.
        while (!marked && deadline.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

        ASSERT_TRUE(marked);
        // Checked before the test opens the same file on this thread to read it.
        EXPECT_EQ(recorder.callsOn(file.toUtf8()), 0) << "the settings file is written by the writer thread";
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray text = written.readAll();
        EXPECT_TRUE(text.contains("in_progress=true")) << text.toStdString();
        EXPECT_EQ(text.contains("dirty_streak=1"), c.expectedStreak == 1) << text.toStdString();
        // A restore that did not finish may have been held up by the window's own state.
        EXPECT_EQ(text.contains("mainState="), c.expectedStreak == 0) << text.toStdString();
    }
}

TEST_F(BootSentinelTest, RepairBacksUpCommittedSnapshotWithItsVersion)
{
    testing_support::TestSettings store;
    const QVariantMap workspace{{kDockStateKey, QByteArray("dock-committed")}, {kWorkspaceVersionKey, 3}};
    commitWorkspaceSettings(store, workspace, serializeWorkspaceSnapshot(workspace));
    store.setValue(kBootInProgressKey, true);
    store.setValue(kBootDirtyStreakKey, 1);

    // The stored streak of 1 plus this interrupted boot gives 2, the lowest streak that triggers
    // the repair.
    EXPECT_EQ(guardAgainstCrashLoop(store), 2);
    EXPECT_EQ(store.value("workspacebak/fromVersion").toInt(), 3);
    EXPECT_EQ(store.value("workspacebak/toVersion").toInt(), 3);
    // The backup holds the committed snapshot byte for byte, not a new one built from the loose
    // keys.
    EXPECT_EQ(store.value("workspacebak/blob").toByteArray(), store.value(kWsCommittedSnapshotKey).toByteArray());
    EXPECT_EQ(store.value(kWorkspaceVersionKey).toInt(), 3); // only the dock layout goes
    EXPECT_TRUE(logged("DIRTY BOOT detected (consecutive streak 2)"));
    EXPECT_TRUE(logged("DIRTY BOOT self-heal: crash loop confirmed"));
}

TEST_F(BootSentinelTest, WithoutCommittedSnapshotTheRawLayoutIsBackedUpBeforeRemoval)
{
    testing_support::TestSettings store;
    store.setValue(kDockStateKey, QByteArray("only-copy"));
    store.setValue(kBootInProgressKey, true);
    store.setValue(kBootDirtyStreakKey, 1);

    ASSERT_EQ(guardAgainstCrashLoop(store), 2);
    // The layout was never committed, so after the removal the backup is its sole source;
    // restoring must return the same bytes.
    EXPECT_FALSE(store.contains(kDockStateKey));
    EXPECT_EQ(restoreWorkspaceBackup(store, kWorkspaceBackupGroup), 1);
    EXPECT_EQ(store.value(kDockStateKey).toByteArray(), "only-copy");
}

TEST_F(BootSentinelTest, SingleInterruptedBootKeepsLayoutAndSaysSo)
{
    testing_support::TestSettings store;
    store.setValue(kBootInProgressKey, true);
    // With no streak stored this counts as the first interruption, one short of the repair.
    guardAgainstCrashLoop(store);
    EXPECT_TRUE(logged("DIRTY BOOT: single interrupted boot — KEEPING the saved layout"));
    EXPECT_FALSE(logged("self-heal"));
}

TEST_F(BootSentinelTest, CleanBootClearsBothKeysAndMarksLive)
{
    testing_support::TestSettings store;
    store.setValue(kBootInProgressKey, true);
    store.setValue(kBootDirtyStreakKey, 2);
    markCleanBoot(store);
    // Both keys are removed rather than set to false and 0, and the sentinel then reads as 0.
    EXPECT_FALSE(store.contains(kBootInProgressKey));
    EXPECT_FALSE(store.contains(kBootDirtyStreakKey));
    EXPECT_EQ(store.value("boot/lastPhase").toString(), QStringLiteral("live"));
    EXPECT_TRUE(logged("clean boot: dirty-boot sentinel cleared"));
    EXPECT_EQ(readBootSentinel(store), 0);
}

} // namespace
} // namespace veltrane
