// How the chart draws its series: the chart type (0 candles, 1 line, 2 area, 3 baseline),
// the candle style (0..3; 1 and 2 draw plain bars, 0 and 3 Heikin-Ashi) and the fading
// close line behind candles.
#pragma once

namespace veltrane {

struct ChartSeriesStyle {
    int chartType = 0;
    int candleStyle = 1;
    bool areaFill = false;
};

} // namespace veltrane
