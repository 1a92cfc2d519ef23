#pragma once

// One backup group ("workspacebak") holds the last committed workspace before something
// replaces it (a version change, an opening layout, a crash-loop repair), so the
// "Restore Previous Workspace" command can bring it back.

#include <QByteArray>
#include <QString>

#include "services/SettingsBehind.h"

namespace veltrane {

inline constexpr char kWorkspaceBackupGroup[] = "workspacebak";

// Copies the committed snapshot into the group; false (group untouched) without one.
bool backupWorkspaceBeforeVersionChange(SettingsBatch& settings, const QString& group, int fromVersion, int toVersion);

// Writes "blob", "fromVersion", "toVersion" and "savedAtMs" (now) into the group; syncs.
void writeWorkspaceBackup(SettingsBatch& settings, const QString& group, const QByteArray& blob, int fromVersion,
                          int toVersion);

// The group holds a non-empty blob.
bool hasWorkspaceBackup(SettingsBatch& settings, const QString& group);

// Writes the backed-up keys back as a clean commit; the number of keys, 0 when nothing
// was written.
int restoreWorkspaceBackup(SettingsBatch& settings, const QString& group);

} // namespace veltrane
