#pragma once

// VELTRANE_JOURNALTEST: a round trip whose close cannot be written stays in memory and
// waits for a retry. Runs in the "journaltest" harness sandbox: emptying the retry queue
// of the user's own journal would lose held closes.

#include <cstdio>

class QCoreApplication;

namespace veltrane {

// Returns the failure count; 1 at once when the journal is not inside the sandbox.
int runJournalStoreChecks(QCoreApplication* app, std::FILE* out);

} // namespace veltrane
