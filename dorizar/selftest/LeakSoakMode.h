#pragma once

// Repeated panel work against the process's anonymous memory: repaint and resize, construct
// and destroy, a deliberate leak that the probe must see, and the snapshot store's
// eviction. The result lines go to "leaksoak_result.txt" in the working folder.

#include <QString>
#include <QStringList>

#include <cstdio>

namespace veltrane {

// The round count a selector value gives: an integer of at least 50, else 400.
int leakSoakRounds(const QString& selectorValue);

// Runs the soak with the selector's value and writes the result file; the summary line
// also goes to `out`, so a result file that cannot be written leaves more than the status.
// Returns the number of failed checks.
int runLeakSoak(const QString& selectorValue, std::FILE* out = stderr);

} // namespace veltrane
