// The chart's price series and how it is drawn: the chart type (0 candles, 1 line, 2 area,
// 3 baseline), the candle style (0..3; 1 and 2 draw plain bars, 0 and 3 Heikin-Ashi) and
// the fading close line behind candles. Each style value stays in its range: a setter given
// one outside it changes nothing.
#pragma once

#include "charts/ChartViewport.h"

#include <QPainterPath>
#include <QPolygonF>

#include <cstdint>

class QPainter;
struct ChartV2Result;

namespace veltrane {

struct ChartLiveBar;
class ChartWorkspaceBuild;
struct ChartTheme;

class ChartSeriesPainter {
public:
    // What a paint reads besides the style.
    struct Inputs {
        const ChartTheme& theme;
        ChartPlotGeometry plot;
        // The workspace's bars; null: none.
        const ChartV2Result* bars = nullptr;
        // Bars in view: where the closes end.
        int64_t visibleBars = 0;
        // The forming bar; null: none.
        const ChartLiveBar* liveBar = nullptr;
        // The last trade that ends the line while the chart is live; 0: the bar's own close.
        double liveClose = 0;

        static Inputs of(const ChartTheme& theme, const ChartPlotGeometry& plot, const ChartWorkspaceBuild& build,
                         int64_t visibleBars, const ChartLiveBar& liveBar, double liveClose);
    };

    static constexpr int kLastChartType = 3;
    static constexpr int kLastCandleStyle = 3;

    int chartType() const { return chartType_; }
    int candleStyle() const { return candleStyle_; }
    bool areaFill() const { return areaFill_; }
    // Each true when the value changed; false for the same value or one out of range.
    bool setChartType(int type);
    bool setCandleStyle(int style);
    bool setAreaFill(bool on);
    // Styles 1 and 2 draw the plain prices, 0 and 3 the Heikin-Ashi ones.
    bool usesPlainPrices() const { return candleStyle_ == 1 || candleStyle_ == 2; }

    // What a click on chart-type chip `chip` asks for: its type, or on CANDLE of a candle
    // chart the next candle style (after the last, the first); -1 for what it leaves.
    struct ChipChoice {
        int chartType = -1;
        int candleStyle = -1;
    };
    ChipChoice chipChoice(int chip) const;

    // One candle, OHLC bar (under 3 px) or merged group of bars, centred on the bar's
    // whole slot: the scroll fraction is the caller's x translation.
    void paintCandle(QPainter& canvas, const ChartTheme& theme, const ChartViewport& viewport, int64_t barIndex,
                     double open, double high, double low, double close, bool up, int climaxTier,
                     float width) const;
    // The candle loop of a layer picture. count is the visible bar count (it sets how many
    // bars share a pixel column); the bars drawn are first .. min(last loaded bar,
    // first + count) exclusive, so the forming bar is always left to the live pass.
    void paintCandleRange(QPainter& canvas, const Inputs& in, const ChartViewport& viewport, int64_t first,
                          int64_t count) const;
    // The forming last bar, when it is valid, the chart draws candles and the bar is in
    // view (the caller clips and translates as for the pictures).
    void paintLiveCandle(QPainter& canvas, const Inputs& in, const ChartViewport& viewport) const;
    // Line, area or baseline series through the closes; nothing under 2 points.
    void paintLineSeries(QPainter& canvas, const Inputs& in, const ChartViewport& viewport) const;
    // The fading fill under the closes of a candle chart, without the forming bar.
    void paintAreaFill(QPainter& canvas, const Inputs& in, const ChartViewport& viewport) const;
    // From (first x, baseY) through the points to (last x, baseY), closed.
    static QPainterPath closedFillPath(const QPolygonF& points, float baseY);

private:
    // Whether the candles of [first, end), drawn in groups of `group` bars `width` pixels
    // wide, cover pixels no other one does.
    bool candlesDisjoint(const Inputs& in, int64_t first, int64_t end, int64_t group, float width) const;
    // The visible closes as points; `live` lets the last trade end the line.
    QPolygonF closePoints(const Inputs& in, const ChartViewport& viewport, bool live) const;

    int chartType_ = 0;
    int candleStyle_ = 1;
    bool areaFill_ = false;
};

} // namespace veltrane
