// The per-chart theme overrides, stored under each chart dock's key: a preset id as a
// string, or a whole theme object for a chart with colours of its own.
#pragma once

#include <QJsonObject>

namespace veltrane {

inline constexpr char kChartThemeOverridesKey[] = "chartV3/themeOverrides";

// Anything but a stored JSON object reads as no overrides.
QJsonObject readChartThemeOverrides();
// An empty object removes the key.
void writeChartThemeOverrides(const QJsonObject& overrides);

} // namespace veltrane
