#pragma once

// VELTRANE_JOURNALARCHIVETEST: archive export and proof, the restore plan, honest failures
// and backup retention, in the "journalarchive" harness sandbox.

#include <QString>

#include <cstdio>

class QCoreApplication;

namespace veltrane {

// Creates a one-byte file of that name in the backup folder; false when it could not.
bool touchBackupFile(const QString& name);

// Returns the failure count; 1 at once when the journal is not inside the sandbox.
int runJournalArchiveChecks(QCoreApplication* app, std::FILE* out);

} // namespace veltrane
