#pragma once

#include <QFont>

namespace veltrane {

// The terminal's UI face list at a fractional point size; weight 700 bold, else 400.
QFont uiFont(double pointSize, bool bold);

} // namespace veltrane
