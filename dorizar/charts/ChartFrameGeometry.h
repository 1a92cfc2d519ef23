// What the chart's widget size decides before any bar is laid out: the header's height,
// the plot's width, which band a point falls in, and how the spread and study panes share
// the height under the plot top.
#pragma once

#include "charts/ChartFrameLayout.h"
#include "charts/ChartViewport.h"

#include <QList>

namespace veltrane {

// The spread pane (zero height when not shown), the study panes, and the height left to
// the price pane.
struct ChartPaneStack {
    float spreadTop = 0;
    float spreadHeight = 0;
    StudyPaneLayout studies;
    float priceHeight = 0;
};

class ChartFrameGeometry {
public:
    // Where a press lands: the plot (with the left margin), the time axis under the plot,
    // or the price axis on the right.
    enum class Region { Plot, TimeAxis, PriceAxis };

    // A negative size counts as zero.
    ChartFrameGeometry(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    // 28 for a small widget (under 300 high or 420 wide), else 50.
    float headerInset() const;
    // The widget width less the left margin and the price axis (negative when narrower).
    int plotWidth() const;
    Region regionAt(int x, int y) const;
    // The spread pane takes its share of the bottom when shown and there is room; the study
    // panes stack above it, and the price pane keeps what is left.
    ChartPaneStack panes(float plotTop, bool spreadShown, const QList<StudyPaneRequest>& studies) const;
    // Index into panes.rects of the pane whose top divider is under the point, or -1;
    // only inside the plot's width.
    static int dividerAt(const StudyPaneLayout& panes, const ChartPlotGeometry& plot, float x, float y);

private:
    int width_ = 0;
    int height_ = 0;
};

} // namespace veltrane
