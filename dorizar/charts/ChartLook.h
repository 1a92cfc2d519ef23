// The chart's colours: the theme it paints with, its fingerprint (what every cache key folds
// in, so a theme that looks the same changes nothing) and the override the trader picked in
// place of the shell's theme (empty: follow the shell).
#pragma once

#include "ui/ChartTheme.h"

#include <QString>

#include <cstdint>

namespace veltrane {

struct ChartLook {
    ChartTheme theme;
    uint64_t fingerprint = chartThemeFingerprint(theme);
    QString overrideId;
};

} // namespace veltrane
