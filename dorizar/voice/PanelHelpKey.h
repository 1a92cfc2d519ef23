// The knowledge databank key that explains a docked panel, from the dock's object name.
#pragma once

#include <QString>

namespace veltrane {

// Exact names first, then a name ending in "-panel" without that suffix, then the
// prefixes of multi-instance docks; empty when none applies.
QString panelHelpKey(const QString& objectName);

} // namespace veltrane
