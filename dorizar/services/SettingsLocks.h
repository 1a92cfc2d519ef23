#pragma once

// The settings writer writes a store into "<file>.writing" through a QSettings, which takes
// "<file>.writing.lock" and writes through a temporary "<file>.writing.XXXXXX" where the file
// system has no unnamed files; then renames it over "<file>". A run killed meanwhile leaves
// them. The lock is the costly one: killed between creating it and writing its owner into
// it, it is an empty file, which Qt only calls stale after 30 s, so the next start's first
// settings write would stall that long. ("<file>.lock" is what earlier builds took.) Only a
// process that knows no other terminal runs may clear them.

#include <QString>
#include <QStringList>

namespace veltrane {

// The folders of the terminal's settings files: the two settings stores and the data
// folder of the credential fallback store.
QStringList settingsFolders();

// Removes, directly in `folders`, what killed writes of "<name>.conf" and "<name>.ini" files
// left: their locks ("<file>.lock", "<file>.writing.lock") when empty, naming this process
// (a new run given the dead one's number) or naming a process of this machine that is gone;
// the unfinished "<file>.writing" and its temporaries. Logs each one and returns their
// paths. A lock of a live process, or of another machine, is left to Qt.
QStringList sweepSettingsLeftovers(const QStringList& folders);

} // namespace veltrane
