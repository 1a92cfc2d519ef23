#pragma once

// VELTRANE_FREDSHOT: the single-series indicator panel fed a fixture file, optionally
// zoomed and hovered, saved to the selector's path ("fredshot: saved -> <path>"). 0 when
// saved, else 1.

#include <QString>

#include <cstdio>
#include <optional>
#include <utility>

class QApplication;

namespace veltrane {

// "a:b" with two integers; anything else is no zoom.
std::optional<std::pair<int, int>> fredShotZoom(const QString& text);
// "x,y" with two numbers; anything else is no hover.
std::optional<std::pair<double, double>> fredShotHover(const QString& text);

int runFredShotMode(QApplication* app, const QString& path, std::FILE* out = stderr);

} // namespace veltrane
