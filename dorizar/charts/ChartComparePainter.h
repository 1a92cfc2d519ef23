// A second symbol drawn against the chart's own: its closes rebased onto the chart's price
// at the first shared bar in view, and the chart's price less the compare close in its
// pane under the price pane, each with a notice while there is nothing to draw.
#pragma once

#include "charts/ChartCompareState.h"
#include "charts/ChartViewport.h"
#include "ui/ChartTheme.h"

#include <QString>

#include <cstdint>
#include <functional>

class QPainter;

namespace veltrane {

class ChartComparePainter {
public:
    // What a paint needs of the chart: the mapping, the plot, the colours, the bars in view
    // with their traded closes (0 or less: none) and raw times, the displayed range, the
    // chart's symbol, the widget's width and the spread pane's rows.
    struct Frame {
        const ChartViewport& viewport;
        const ChartPlotGeometry& plot;
        const ChartTheme& theme;
        int64_t loadedBars = 0;
        int64_t firstVisible = 0;
        int64_t visibleCount = 0;
        std::function<double(int64_t bar)> ownClose;
        std::function<double(int64_t bar)> rawTime;
        double low = 0;
        double high = 0;
        QString chartSymbol;
        float widgetWidth = 0;
        float spreadTop = 0;
        float spreadHeight = 0;
    };
    ChartComparePainter(const ChartCompareState& compare, const Frame& frame) : compare_(compare), frame_(frame) {}

    // The compare closes rebased at the first bar in view both have; a notice while the
    // table is not in or no bar in view is shared.
    void paintOverlay(QPainter& painter) const;
    // The spread pane: its title, the zero line when the range spans it and the spread of
    // the bars in view; a notice while either side has nothing.
    void paintSpreadPane(QPainter& painter) const;

private:
    void paintNotice(QPainter& painter, const QString& text) const;
    void paintSpreadNotice(QPainter& painter, const QString& text) const;

    const ChartCompareState& compare_;
    Frame frame_;
};

} // namespace veltrane
