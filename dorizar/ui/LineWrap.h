// Lines of a painted text, broken where the language allows: at spaces in languages that
// write them, between characters in Chinese and Japanese, inside a word only when the word
// alone is wider than the line. GUI thread or any thread with its own measure.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace veltrane {

// `advance` measures a text as the painter will draw it.
QStringList wrapLines(const QString& text, qreal width, const std::function<qreal(const QString&)>& advance);

} // namespace veltrane
