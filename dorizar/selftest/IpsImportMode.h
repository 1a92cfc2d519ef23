#pragma once

// VELTRANE_IPSIMPORTTEST: macOS crash reports of this program converted into its own crash
// logs, another program's left alone, a second import of the same report a no-op. All in a
// private temporary folder. A collected report ending "IPSIMPORTTEST fails=%1", to
// standard error and to the file the selector's value names.

#include <QString>

#include <cstdio>

namespace veltrane {

// Returns the failure count.
int runIpsImportChecks(const QString& selectorValue, std::FILE* out);

} // namespace veltrane
