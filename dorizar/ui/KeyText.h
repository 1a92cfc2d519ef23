// Key sequences as the terminal stores and compares them: typed (native) text in,
// portable text out.
#pragma once

#include <QString>

namespace veltrane {

// The portable form of typed key text ("ctrl+shift+x" gives "Ctrl+Shift+X"); empty when
// the text is blank or names no key.
QString portableKeyText(const QString& typed);

} // namespace veltrane
