/*
 * Keeps one committed workspace snapshot in a settings group and puts it back on request. Saving
 * copies the serialized snapshot, not the live keys. Restoring decodes that blob, writes its keys
 * over the current ones and marks the result as a finished commit, so the torn-write check finds
 * matching generations.
 */
#include "shell/WorkspaceBackup.h"

#include "shell/WorkspaceCommit.h"

#include <QDateTime>
#include <QSettings>

namespace veltrane {

namespace {

QString entryKey(const QString& group, const char* entry)
{
    return group + QLatin1Char('/') + QLatin1String(entry);
}

} // namespace

void writeWorkspaceBackup(SettingsBatch& settings, const QString& group, const QByteArray& blob, int fromVersion,
                          int toVersion)
{
    settings.beginGroup(group);
    settings.setValue(QStringLiteral("blob"), blob);
    settings.setValue(QStringLiteral("fromVersion"), fromVersion);
    settings.setValue(QStringLiteral("toVersion"), toVersion);
    settings.setValue(QStringLiteral("savedAtMs"), QDateTime::currentMSecsSinceEpoch());
    settings.endGroup();
    settings.sync();
}

bool backupWorkspaceBeforeVersionChange(SettingsBatch& settings, const QString& group, int fromVersion, int toVersion)
{
    // Without a committed snapshot nothing is written, and an earlier backup in the group stays.
    const QByteArray snapshot = settings.value(kWsCommittedSnapshotKey).toByteArray();
    if (snapshot.isEmpty())
        return false;
    writeWorkspaceBackup(settings, group, snapshot, fromVersion, toVersion);
    return true;
}

bool hasWorkspaceBackup(SettingsBatch& settings, const QString& group)
{
    return !settings.value(entryKey(group, "blob")).toByteArray().isEmpty();
}

int restoreWorkspaceBackup(SettingsBatch& settings, const QString& group)
{
    const QByteArray blob = settings.value(entryKey(group, "blob")).toByteArray();
    if (blob.isEmpty())
        return 0;
    bool ok = false;
    const QVariantMap keys = deserializeWorkspaceSnapshot(blob, &ok);
    // Checked before the first write, so a damaged or empty blob leaves the live workspace as it
    // was.
    if (!ok || keys.isEmpty())
        return 0;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        settings.setValue(it.key(), it.value());
    settings.setValue(kWsCommittedSnapshotKey, blob);
    // Both marks get the same new number: a stored write generation of 7 becomes 8 and 8, which
    // the start-up check reads as clean.
    const int generation = settings.value(kWsWriteGenKey, 0).toInt() + 1;
    settings.setValue(kWsWriteGenKey, generation);
    settings.setValue(kWsCommitGenKey, generation);
    settings.sync();
    return static_cast<int>(keys.size());
}

} // namespace veltrane
