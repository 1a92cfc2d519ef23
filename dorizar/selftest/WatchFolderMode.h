#pragma once

// VELTRANE_WATCHFOLDER: the broker-export import behind the watched drop folder, its
// recognition, counting and de-duplication, in the "watchfolder" harness sandbox.

#include <QString>

#include <cstdio>

class QCoreApplication;

namespace veltrane {

// Writes `text` to `path` as text, truncating; false when it could not be written whole.
bool writeTextFile(const QString& path, const QString& text);

// Returns the failure count; 1 at once when the journal is not inside the sandbox.
int runWatchFolderChecks(QCoreApplication* app, std::FILE* out);

} // namespace veltrane
