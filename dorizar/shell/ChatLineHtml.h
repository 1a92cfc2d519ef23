#pragma once

#include <QString>

namespace veltrane {

// One line of the chat transcript or the voice log: the display clock's "HH:mm:ss" and the
// text, HTML-escaped, in the ship's colour or, for what the user typed or said, after "> ".
QString chatLineHtml(const QString& text, bool assistant);

} // namespace veltrane
