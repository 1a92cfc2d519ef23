#pragma once

// The table copy and export text builders over a small fixed model: selections, hidden
// columns, quoting of commas and quotes, and the view fallbacks.

#include <QChar>
#include <QString>

#include <cstdio>
#include <functional>

class QAbstractItemModel;

namespace veltrane {

// Check lines and the summary go to `out`; when `selectorValue` names a file (it holds a "/"
// or a backslash), each check line is appended to it too. Returns the number of failed checks.
int tableCopySelfTest(const QString& selectorValue, std::FILE* out = stderr);
// The same checks with another whole-model writer (modelToDelimitedText's signature) for the
// export cases: one that leaves a comma or a quote bare fails the case of that cell.
using ModelTextWriter =
    std::function<QString(const QAbstractItemModel*, QChar, bool, const std::function<bool(int)>&)>;
int tableCopySelfTest(const QString& selectorValue, const ModelTextWriter& writer, std::FILE* out = stderr);

} // namespace veltrane
