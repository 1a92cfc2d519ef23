// The chart's grid and axes: the out-of-session shading, the price and bar grid with the
// previous-close line, the price axis labels, the last-price line with its tags and the
// time labels. It owns the laid-out labels every painted chart text is drawn through, the
// shading's colour for the theme in use and the time labels' painted patch.
#pragma once

#include "charts/ChartBuildJob.h"
#include "charts/ChartLabelCache.h"
#include "charts/ChartLook.h"
#include "charts/ChartPriceScale.h"
#include "charts/ChartViewport.h"
#include "ui/PaintedPatch.h"

#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class QPainter;

namespace veltrane {

struct ChartCanvasParts;
struct ChartLiveBar;
struct SessionTemplate;

// The loaded bars as the axes read them: how many, and each as its slots (all zero outside).
struct ChartAxesBars {
    int64_t count = 0;
    std::function<std::array<double, kChartBarSlots>(int64_t)> at;
};

// One frame of the axes: the look, where the plot sits in the widget, the displayed
// mapping, the loaded bars and those in view.
struct ChartAxesFrame {
    const ChartLook& look;
    ChartPlotGeometry plot;
    ChartViewport viewport;
    QRect widget;
    double tickSize = 0;
    uint64_t firstVisibleBar = 0;
    int64_t visibleBarCount = 0;
    ChartAxesBars bars;
    // What the crosshair's readouts word the bars with: the percent scales' base, the bars'
    // length, the plain prices where the candle style draws them and the forming bar (null
    // or invalid: the last stored bar).
    double percentBase = 0;
    int64_t timeframeMs = 0;
    bool plainPrices = false;
    const ChartLiveBar* live = nullptr;

    // This frame of the chart whose objects `chart` holds, in a widget of `widget`.
    static ChartAxesFrame of(const ChartCanvasParts& chart, const QRect& widget);
};

// Guarantees: the shading colour is computed once per theme fingerprint and is opaque;
// nothing is painted without bars in view; the time labels stay between the plot's edges.
class ChartAxesPainter {
public:
    // Every painted label is drawn through this cache; the reference lives until the next call.
    const ChartLabelBlob& label(const SkFont& font, int variant, const QString& text)
    {
        return labels_.blob(font, variant, text);
    }
    qsizetype labelCount() const { return labels_.size(); }
    ChartLabelCache& labels() { return labels_; }

    // fgDimmed at ethShadeAlpha over bg, opaque; recomputed only for a new theme.
    uint32_t sessionShadeColor(const ChartLook& look);
    // The plain close where the bar has one, else the Heikin-Ashi close.
    static double tradedClose(const ChartAxesBars& bars, int64_t index);

    // Out-of-session shading (intraday bars only), price grid, bar grid and previous-close line.
    void paintGrid(QPainter& painter, const ChartAxesFrame& frame, const ChartPriceScale& price, const SessionTemplate* session);
    // The price labels along the right edge.
    void paintPriceLabels(QPainter& painter, const ChartAxesFrame& frame, const ChartPriceScale& price);
    // The dashed last-price line and the tags of the last price (coloured against the
    // previous close) and of `extraTag` when above 0; `livePrice` 0 reads the last close.
    void paintLastPriceAndTags(QPainter& painter, const ChartAxesFrame& frame, double livePrice, double extraTag);
    // The time labels under the plot, daily or intraday, in `language`.
    void paintTimeLabels(QPainter& painter, const ChartAxesFrame& frame, bool daily, const QString& language);

private:
    void paintSessionShading(QPainter& painter, const ChartAxesFrame& frame, const SessionTemplate* session);

    ChartLabelCache labels_;
    uint32_t sessionShade_ = 0;
    uint64_t sessionShadeFingerprint_ = 0;
    bool sessionShadeValid_ = false;
    PaintedPatch timeLabelsPatch_;
};

} // namespace veltrane
