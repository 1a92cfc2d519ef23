#include "shell/WorkspaceBackup.h"
#include "shell/WorkspaceCommit.h"

#include "WorkspaceSettingsFixture.h"

#include <QDateTime>

namespace veltrane {
namespace {

using WorkspaceBackupTest = testing_support::WorkspaceSettingsTest;

const QString kGroup = QString::fromLatin1(kWorkspaceBackupGroup);

QVariantMap workspace(const char* dock)
{
    return {{"shell/dockState", QByteArray(dock)}, {"shell/workspaceVersion", 3}, {"link/groups", 2}};
}

void commit(SettingsBatch& store, const QVariantMap& keys)
{
    commitWorkspaceSettings(store, keys, serializeWorkspaceSnapshot(keys));
}

TEST_F(WorkspaceBackupTest, BackupThenResetThenRestoreBringsEveryKeyBackAsCleanCommit)
{
    commit(store(), workspace("dock-a"));
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(backupWorkspaceBeforeVersionChange(store(), kGroup, 3, 3));
    EXPECT_GE(store().value(kGroup + "/savedAtMs").toLongLong(), before);
    EXPECT_EQ(store().value(kGroup + "/fromVersion").toInt(), 3);

    for (const QString& key : workspaceKeysToReset())
        store().remove(key);
    store().remove(QStringLiteral("link/groups"));

    EXPECT_EQ(restoreWorkspaceBackup(store(), kGroup), 3);
    const auto next = reopen();
    EXPECT_EQ(next->value(kDockStateKey).toByteArray(), "dock-a");
    EXPECT_EQ(next->value(QStringLiteral("link/groups")).toInt(), 2);
    EXPECT_EQ(recoverTornWorkspaceWrite(*next), TornWriteOutcome::Clean);
    // The same backup restores again.
    EXPECT_EQ(restoreWorkspaceBackup(*next, kGroup), 3);
}

TEST_F(WorkspaceBackupTest, NoCommittedSnapshotWritesNothingAndKeepsEarlierBackup)
{
    commit(store(), workspace("dock-a"));
    ASSERT_TRUE(backupWorkspaceBeforeVersionChange(store(), kGroup, 2, 3));
    clearWorkspaceCommitMarkers(store());

    EXPECT_FALSE(backupWorkspaceBeforeVersionChange(store(), kGroup, 5, 5));
    EXPECT_EQ(store().value(kGroup + "/fromVersion").toInt(), 2);
    EXPECT_TRUE(hasWorkspaceBackup(store(), kGroup));
}

TEST_F(WorkspaceBackupTest, SecondBackupReplacesFirst)
{
    commit(store(), workspace("dock-a"));
    ASSERT_TRUE(backupWorkspaceBeforeVersionChange(store(), kGroup, 1, 3));
    commit(store(), workspace("dock-b"));
    ASSERT_TRUE(backupWorkspaceBeforeVersionChange(store(), kGroup, 3, 3));

    EXPECT_EQ(store().value(kGroup + "/fromVersion").toInt(), 3);
    bool ok = false;
    const QVariantMap saved = deserializeWorkspaceSnapshot(store().value(kGroup + "/blob").toByteArray(), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(saved.value(QStringLiteral("shell/dockState")).toByteArray(), "dock-b");
}

TEST_F(WorkspaceBackupTest, MissingEmptyOrUnreadableBackupRestoresNothing)
{
    EXPECT_FALSE(hasWorkspaceBackup(store(), kGroup));
    EXPECT_EQ(restoreWorkspaceBackup(store(), kGroup), 0);

    store().setValue(kGroup + "/blob", QByteArray());
    EXPECT_FALSE(hasWorkspaceBackup(store(), kGroup));

    store().setValue(kGroup + "/blob", QByteArray("garbage"));
    EXPECT_TRUE(hasWorkspaceBackup(store(), kGroup));
    EXPECT_EQ(restoreWorkspaceBackup(store(), kGroup), 0);
    EXPECT_FALSE(store().contains(kWsCommittedSnapshotKey));
}

} // namespace
} // namespace veltrane
