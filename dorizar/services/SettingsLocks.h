#pragma once

// Settings files are rewritten under a lock file beside them ("<file>.lock"). A run killed
// between creating that lock and writing its owner into it leaves an empty file, which Qt
// only calls stale after 30 s: the next start would stall that long on its first settings
// write. Only a process that knows no other terminal runs may clear them.

#include <QString>
#include <QStringList>

namespace veltrane {

// The folders of the terminal's settings files: the two settings stores and the data
// folder of the credential fallback store.
QStringList settingsFolders();

// Removes every empty "<name>.conf.lock" and "<name>.ini.lock" directly in `folders`, logs
// each one and returns their paths. Locks with an owner in them are left to Qt, which
// clears those of dead owners itself.
QStringList removeEmptySettingsLocks(const QStringList& folders);

} // namespace veltrane
