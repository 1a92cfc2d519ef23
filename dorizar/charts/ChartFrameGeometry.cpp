/*
 * Splits the chart widget into bands and panes from its size. regionAt sorts a point into plot or
 * axis, while panes works from the bottom up: the spread pane comes off first, the study layout
 * gets the remaining height, and the price pane keeps what the study block leaves. dividerAt then
 * searches such a study layout for a pane border.
 */
#include "charts/ChartFrameGeometry.h"

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr float kGeometryCompactInset = 28.0f;
constexpr float kGeometryFullInset = 50.0f;
constexpr int kGeometryCompactHeight = 300;
constexpr int kGeometryCompactWidth = 420;

constexpr float kGeometrySpreadMinRoom = 160.0f;
constexpr float kGeometrySpreadShare = 0.18f;
constexpr float kGeometrySpreadMin = 28.0f;
constexpr float kGeometrySpreadMax = 96.0f;
constexpr float kGeometryPaneGap = 4.0f;

constexpr float kGeometryDividerReach = 4.0f;
constexpr float kGeometryDividerAbovePane = 2.0f;

} // namespace

ChartFrameGeometry::ChartFrameGeometry(int width, int height)
    : width_(std::max(width, 0))
    , height_(std::max(height, 0))
{
}

float ChartFrameGeometry::headerInset() const
{
    return height_ < kGeometryCompactHeight || width_ < kGeometryCompactWidth ? kGeometryCompactInset
                                                                              : kGeometryFullInset;
}

int ChartFrameGeometry::plotWidth() const
{
    return width_ - kChartPlotLeft - kChartPriceAxisWidth;
}

ChartFrameGeometry::Region ChartFrameGeometry::regionAt(int x, int y) const
{
    // Tested first, so the corner where both axes meet belongs to the price axis.
    if (x >= width_ - kChartPriceAxisWidth)
        return Region::PriceAxis;
    if (y < height_ - kChartTimeAxisHeight || x < kChartPlotLeft)
        return Region::Plot;
    return Region::TimeAxis;
}

ChartPaneStack ChartFrameGeometry::panes(float plotTop, bool spreadShown, const QList<StudyPaneRequest>& studies) const
{
    ChartPaneStack out;
    float h = float(height_) - plotTop - kChartTimeAxisHeight;
    if (spreadShown && h > kGeometrySpreadMinRoom) {
        // A height of 400 gives a spread pane of 72, starting 328 under the plot top, and leaves
        // 400 - 72 - 4 = 324 for the rest; from about 534 on the limit of 96 holds.
        out.spreadHeight = std::clamp(h * kGeometrySpreadShare, kGeometrySpreadMin, kGeometrySpreadMax);
        out.spreadTop = plotTop + h - out.spreadHeight;
        h -= out.spreadHeight + kGeometryPaneGap;
    }
    out.studies = layoutStudyPanes(studies, plotTop, h);
    out.priceHeight = h - out.studies.blockHeight;
    return out;
}

int ChartFrameGeometry::dividerAt(const StudyPaneLayout& panes, const ChartPlotGeometry& plot, float x, float y)
{
    if (panes.rects.isEmpty() || x < plot.left || x > plot.left + plot.width)
        return -1;
    for (qsizetype i = 0; i < panes.rects.size(); ++i) {
        // The divider lies 2 above the pane, so a pane top of 300 is hit from y 294 to 302.
        if (std::abs(y - (panes.rects[i].top - kGeometryDividerAbovePane)) <= kGeometryDividerReach)
            return int(i);
    }
    return -1;
}

} // namespace veltrane
