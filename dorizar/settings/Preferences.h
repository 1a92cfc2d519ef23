// Typed readers of the preferences that the shell and the panels use outside the
// Preferences dialog. Each call reads the store afresh; nothing is cached.
#pragma once

#include "ui/ChartTheme.h"

namespace veltrane {

inline constexpr char kChartThemeKey[] = "chartV3/theme";
inline constexpr char kChartThemeCustomKey[] = "chartV3/themeCustom";
// The stored id of a user's own theme, whose JSON lives under kChartThemeCustomKey.
inline constexpr char kCustomChartThemeId[] = "custom";

// The chart theme the user chose: a preset by id, the light house theme under the light
// interface, or the custom theme from its stored JSON; the house theme when the stored
// choice names nothing readable.
ChartTheme loadChartTheme();

} // namespace veltrane
