// Sizes and quantities as traders read them: whole futures sizes as integers, fractional
// crypto sizes with their digits. Pure, safe on any thread.
#pragma once

#include <QString>

namespace veltrane {

// Empty for NaN or an infinity; the integer text within 1e-9 of a whole number; else
// fixed notation with 6 decimals, trailing zeros and a trailing point removed.
QString formatCompactNumber(double value);

} // namespace veltrane
