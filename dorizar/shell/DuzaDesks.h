#pragma once

// The nine numbered desks: each names one saved layout under "desks/<n>".

#include <QString>

namespace veltrane {

// The layout on duza 1..9; empty for an empty duza or a number outside the range.
QString duzaLayoutName(int duza);
// The first duza holding exactly this layout, 0 for none or an empty name.
int duzaIndexForLayout(const QString& name);

} // namespace veltrane
