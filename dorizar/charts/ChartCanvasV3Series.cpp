// The chart's theme and its price series' style.
#include "charts/ChartCanvasV3.h"

namespace veltrane {

void ChartCanvasV3::setTheme(const ChartTheme& theme)
{
    const uint64_t fingerprint = chartThemeFingerprint(theme);
    // A theme with an unchanged fingerprint returns here, so setting the same theme again keeps
    // the recorded layers.
    if (fingerprint == look_.fingerprint)
        return;
    look_.theme = theme;
    look_.fingerprint = fingerprint;
    // Layers recorded before the change still hold the old colours, so a repaint alone would not
    // show the new theme.
    invalidateLayers();
    markFrameDirty();
}

void ChartCanvasV3::setChartType(int type)
{
    if (series_.setChartType(type))
        invalidateLayers();
}

void ChartCanvasV3::setAreaFillEnabled(bool on)
{
    if (!series_.setAreaFill(on))
        return;
    invalidateLayers();
    update();
}

void ChartCanvasV3::paintLineSeries(QPainter& canvas, const ChartViewport& viewport) const
{
    // Outside live mode the painter gets 0.0, not the last price still held in live_.
    // paintAreaFill builds its inputs the same way, so the fill's edge follows the line.
    const double liveClose = flags_.live ? live_.lastPrice : 0.0;
    series_.paintLineSeries(
        canvas, ChartSeriesPainter::Inputs::of(look_.theme, plot_, build_, frame_.visibleBarCount, live_.liveBar, liveClose),
        viewport);
}

void ChartCanvasV3::paintAreaFill(QPainter& canvas, const ChartViewport& viewport) const
{
    const double liveClose = flags_.live ? live_.lastPrice : 0.0;
    series_.paintAreaFill(
        canvas, ChartSeriesPainter::Inputs::of(look_.theme, plot_, build_, frame_.visibleBarCount, live_.liveBar, liveClose),
        viewport);
}

} // namespace veltrane
