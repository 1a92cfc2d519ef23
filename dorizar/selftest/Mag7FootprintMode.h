#pragma once

// VELTRANE_MAG7FP: the mega-cap basket's composite footprint (its price step, candle count
// and repeatable rebuild) and the per-stock buy/sell pressure legs. When the selector's
// value holds a "/" or "\", each check line is also appended to that file. Exit code: the
// failure count.

#include <QString>

#include <cstdio>

namespace veltrane {

class Mag7Tracker;

inline constexpr char kMag7FootprintSelector[] = "VELTRANE_MAG7FP";

// The pressure leg of `symbol`, or -99 when the tracker has no leg of that name.
double mag7PressureOf(const Mag7Tracker& tracker, const QString& symbol);

int runMag7FootprintMode(const QString& selectorValue, std::FILE* out = stderr);

} // namespace veltrane
