// The chart's theme and its price series' style.
#include "charts/ChartCanvasV3.h"

namespace veltrane {

void ChartCanvasV3::setTheme(const ChartTheme& theme)
{
    const uint64_t fingerprint = chartThemeFingerprint(theme);
    if (fingerprint == look_.fingerprint)
        return;
    look_.theme = theme;
    look_.fingerprint = fingerprint;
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

ChartSeriesPainter::Inputs ChartCanvasV3::seriesInputs() const
{
    return {look_.theme, plot_, build_.result(), visibleBarCount(), &live_.liveBar,
            flags_.live ? live_.lastPrice : 0.0};
}

} // namespace veltrane
