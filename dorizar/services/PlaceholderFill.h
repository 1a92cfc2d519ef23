#pragma once

#include <QString>
#include <QStringList>

namespace veltrane {

// Each %N of `text` filled with values[N - 1], in one pass, whichever of them the text holds: a
// form that leaves a placeholder out (a dual that says its count in the word) still gets every
// other value in its own place, and a value holding "%1" is never filled again. A placeholder
// past the values stays as it is written.
QString fillPlaceholders(const QString& text, const QStringList& values);

} // namespace veltrane
