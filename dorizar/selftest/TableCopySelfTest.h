#pragma once

// The table copy and export text builders over a small fixed model: selections, hidden
// columns, quoting of commas and quotes, and the view fallbacks.

#include <QString>

#include <cstdio>

namespace veltrane {

// Check lines and the summary go to `out`; when `selectorValue` names a file (it holds a "/"
// or a backslash), each check line is appended to it too. Returns the number of failed checks.
int tableCopySelfTest(const QString& selectorValue, std::FILE* out = stderr);

} // namespace veltrane
