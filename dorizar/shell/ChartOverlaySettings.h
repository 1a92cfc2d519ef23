#pragma once

// The stored overlay switches every chart dock starts with.

class QSettings;

namespace veltrane {

class ChartCanvasV3;

// Heatmap, volume profiles, naked POC, developing value area, bubbles, GEX and the gamma
// ladder with its position, each from its "overlays/" key or its default.
void applyChartOverlaySettings(const QSettings& settings, ChartCanvasV3* chart);

} // namespace veltrane
