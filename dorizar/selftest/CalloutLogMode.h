#pragma once

// VELTRANE_CALLOUTLOGTEST: the call-out log window over the process's log — an echo kept
// once, the newest line on top, a session mark logged with no voice to say it. A collected
// report ending "CALLOUTLOGTEST fails=%1", to standard error and to the file the
// selector's value names.

#include <QString>

#include <cstdio>

namespace veltrane {

// Returns the failure count.
int runCalloutLogChecks(const QString& selectorValue, std::FILE* out);

} // namespace veltrane
