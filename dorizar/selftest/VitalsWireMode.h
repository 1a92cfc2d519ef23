#pragma once

// VELTRANE_VITALSWIRETEST: the cockpit vitals fed from the real journal store and the
// session film in the "vitalswire" harness sandbox. One "vitalswire:" line per check, then
// "VITALSWIRETEST fails=%d".

#include <cstdio>

class QCoreApplication;

namespace veltrane {

// Returns the failure count, or 1 at once when the journal is not inside the sandbox.
int runVitalsWireChecks(QCoreApplication* app, std::FILE* out);

} // namespace veltrane
