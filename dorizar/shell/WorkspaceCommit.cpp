/*
 * Saves the workspace as a numbered commit and repairs a save that did not finish. A commit stores
 * its keys, a serialized copy of them and two generation numbers in one batch. At start-up the two
 * numbers are compared; if they differ, the copy is written back, or the layout keys are removed
 * when the copy cannot be used.
 */
#include "shell/WorkspaceCommit.h"

#include "services/Logger.h"

#include <QDataStream>
#include <QIODevice>
#include <QSettings>

namespace veltrane {

namespace {

// Writer and reader must share this version, or stored snapshots stop decoding.
constexpr QDataStream::Version kSnapshotStreamVersion = QDataStream::Qt_6_0;

void writeKeys(SettingsBatch& settings, const QVariantMap& keys)
{
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        settings.setValue(it.key(), it.value());
}

} // namespace

QByteArray serializeWorkspaceSnapshot(const QVariantMap& map)
{
    QByteArray blob;
    QDataStream stream(&blob, QIODevice::WriteOnly);
    stream.setVersion(kSnapshotStreamVersion);
    stream << map;
    return blob;
}

QVariantMap deserializeWorkspaceSnapshot(const QByteArray& blob, bool* ok)
{
    QVariantMap map;
    QDataStream stream(blob);
    stream.setVersion(kSnapshotStreamVersion);
    stream >> map;
    const bool read = stream.status() == QDataStream::Ok;
    if (ok)
        *ok = read;
    // A failed read can leave some entries in the map, so the partial result is dropped.
    return read ? map : QVariantMap();
}

bool commitWorkspaceSettings(SettingsBatch& settings, const QVariantMap& keys, const QByteArray& snapshotBlob)
{
    const int generation = settings.value(kWsWriteGenKey, 0).toInt() + 1;
    settings.setValue(kWsWriteGenKey, generation);
    writeKeys(settings, keys);
    settings.setValue(kWsCommittedSnapshotKey, snapshotBlob);
    settings.setValue(kWsCommitGenKey, generation);
    // One batch, one whole-file write: the file never holds the keys without their marks.
    if (settings.syncNow())
        return true;
    logFormat(LogLevel::Error, "workspace: commit failed — the settings store {} could not be written",
              settings.fileName().toStdString());
    return false;
}

TornWriteOutcome recoverTornWorkspaceWrite(SettingsBatch& settings)
{
    const int written = settings.value(kWsWriteGenKey, 0).toInt();
    // A write generation of 8 beside a commit generation of 7 marks an unfinished save; a store
    // with neither mark compares 0 with 0 and is clean.
    if (written == settings.value(kWsCommitGenKey, 0).toInt())
        return TornWriteOutcome::Clean;

    const QByteArray blob = settings.value(kWsCommittedSnapshotKey).toByteArray();
    bool ok = false;
    const QVariantMap snapshot = blob.isEmpty() ? QVariantMap() : deserializeWorkspaceSnapshot(blob, &ok);
    const bool usable = ok && !snapshot.isEmpty();
    if (usable) {
        writeKeys(settings, snapshot);
    } else {
        for (const QString& key : workspaceKeysToReset())
            settings.remove(key);
    }
    // Closes the gap, 7 up to 8 in that case, so the next start does not repeat the repair.
    settings.setValue(kWsCommitGenKey, written);
    settings.sync();
    return usable ? TornWriteOutcome::Healed : TornWriteOutcome::ResetToDefault;
}

const QStringList& workspaceKeysToReset()
{
    static const QStringList keys{QStringLiteral("shell/mainGeometry"), QStringLiteral("shell/mainState"),
                                  QString::fromLatin1(kDockStateKey), QString::fromLatin1(kWorkspaceVersionKey)};
    return keys;
}

void clearWorkspaceCommitMarkers(SettingsBatch& settings)
{
    settings.remove(kWsWriteGenKey);
    settings.remove(kWsCommitGenKey);
    settings.remove(kWsCommittedSnapshotKey);
}

} // namespace veltrane
