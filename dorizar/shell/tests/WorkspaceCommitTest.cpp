/*
 * Checks how a workspace save survives being cut short. A commit stores the layout keys, a
 * snapshot of them and two generation numbers, and recovery is run on the next open. With equal
 * generations it answers Clean; with the write generation ahead it writes the snapshot back, or
 * drops the layout keys when no snapshot can be read. The tests build the torn states by hand with
 * setValue, after or instead of a finished commit.
 */
#include "shell/WorkspaceCommit.h"

#include "WorkspaceSettingsFixture.h"

#include <QDataStream>

namespace veltrane {
namespace {

using WorkspaceCommitTest = testing_support::WorkspaceSettingsTest;

// Three entries of three value types, so the round trip covers bytes, an int and a string list.
const QVariantMap kFirstSave{{"shell/dockState", QByteArray("dock-v1")},
                             {"shell/workspaceVersion", 3},
                             {"shell/openPanels", QStringList{"domV2", "journal"}}};

TEST(WorkspaceSnapshotTest, BlobIsQt6MapStreamAndRoundTrips)
{
    const QByteArray blob = serializeWorkspaceSnapshot(kFirstSave);
    ASSERT_GE(blob.size(), 4);
    EXPECT_EQ(blob.left(4), QByteArray::fromHex("00000003")); // big-endian entry count

    bool ok = false;
    const QVariantMap back = deserializeWorkspaceSnapshot(blob, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(back, kFirstSave);
}

TEST(WorkspaceSnapshotTest, TruncatedBlobIsNotOk)
{
    const QByteArray blob = serializeWorkspaceSnapshot(kFirstSave);
    // Starts out true, so the false checked below must come from the call.
    bool ok = true;
    // The header still promises three entries, but the last one is cut short. Entries read before
    // the cut must not be handed back as a partial map.
    EXPECT_TRUE(deserializeWorkspaceSnapshot(blob.left(blob.size() - 3), &ok).isEmpty());
    EXPECT_FALSE(ok);
}

TEST_F(WorkspaceCommitTest, EmptyStoreIsCleanAndUntouched)
{
    EXPECT_EQ(recoverTornWorkspaceWrite(store()), TornWriteOutcome::Clean);
    EXPECT_TRUE(store().allKeys().isEmpty());
}

TEST_F(WorkspaceCommitTest, CompleteCommitReadsCleanTwice)
{
    commitWorkspaceSettings(store(), kFirstSave, serializeWorkspaceSnapshot(kFirstSave));
    const auto next = reopen();
    EXPECT_EQ(next->value(kWsWriteGenKey).toInt(), 1);
    EXPECT_EQ(next->value(kWsCommitGenKey).toInt(), 1);
    EXPECT_EQ(recoverTornWorkspaceWrite(*next), TornWriteOutcome::Clean);
    EXPECT_EQ(recoverTornWorkspaceWrite(*next), TornWriteOutcome::Clean);
    EXPECT_EQ(next->value(kDockStateKey).toByteArray(), "dock-v1");
}

TEST_F(WorkspaceCommitTest, InterruptedSecondCommitRollsBackToSnapshot)
{
    commitWorkspaceSettings(store(), kFirstSave, serializeWorkspaceSnapshot(kFirstSave));
    // The second save dies after writing its keys: generation raised, no new snapshot.
    store().setValue(kWsWriteGenKey, 2);
    store().setValue(kDockStateKey, QByteArray("dock-v2-half"));
    store().setValue(QStringLiteral("chart/onlyInNewSave"), 7);

    const auto next = reopen();
    EXPECT_EQ(recoverTornWorkspaceWrite(*next), TornWriteOutcome::Healed);
    EXPECT_EQ(next->value(kDockStateKey).toByteArray(), "dock-v1");
    // Healing writes the snapshot's keys back and leaves other keys alone, so a key known just to
    // the torn save stays.
    EXPECT_EQ(next->value(QStringLiteral("chart/onlyInNewSave")).toInt(), 7);
    // The commit generation moves up to the torn write's 2, which makes the pair equal and the
    // next recovery Clean.
    EXPECT_EQ(next->value(kWsCommitGenKey).toInt(), 2);
    EXPECT_EQ(recoverTornWorkspaceWrite(*next), TornWriteOutcome::Clean);
}

TEST_F(WorkspaceCommitTest, InterruptedFirstCommitOrUnreadableSnapshotResetsLayoutKeysOnly)
{
    struct Case {
        const char* name;
        QByteArray snapshot;
    };
    // The length 8 is needed because the leading zero byte would otherwise end the string at once.
    // The header claims nine entries with four bytes behind it.
    const Case cases[] = {{"no snapshot", {}}, {"unreadable snapshot", QByteArray("\x00\x00\x00\x09junk", 8)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store().clear();
        store().setValue(kWsWriteGenKey, 1);
        for (const QString& key : workspaceKeysToReset())
            store().setValue(key, QByteArray("x"));
        store().setValue(QStringLiteral("shell/openPanels"), QStringList{"domV2"});
        if (!c.snapshot.isEmpty())
            store().setValue(kWsCommittedSnapshotKey, c.snapshot);

        EXPECT_EQ(recoverTornWorkspaceWrite(store()), TornWriteOutcome::ResetToDefault);
        for (const QString& key : workspaceKeysToReset())
            EXPECT_FALSE(store().contains(key)) << key.toStdString();
        EXPECT_TRUE(store().contains(QStringLiteral("shell/openPanels")));
        EXPECT_EQ(store().value(kWsCommitGenKey).toInt(), 1);
    }
}

TEST_F(WorkspaceCommitTest, ClearedMarkersThenInterruptedCommitResets)
{
    commitWorkspaceSettings(store(), kFirstSave, serializeWorkspaceSnapshot(kFirstSave));
    clearWorkspaceCommitMarkers(store());
    store().setValue(kWsWriteGenKey, 1);
    // A snapshot left behind would have led to Healed, so clearing must remove it together with
    // the generations.
    EXPECT_EQ(recoverTornWorkspaceWrite(store()), TornWriteOutcome::ResetToDefault);
}

} // namespace
} // namespace veltrane
