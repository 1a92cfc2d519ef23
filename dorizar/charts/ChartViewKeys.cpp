/*
 * Turns a key press into a scroll or zoom of the ChartTimeScale it refers to, or into an action
 * for the caller to carry out. When press returns Moved the time scale has already been called;
 * ToggleTrendPanel and ResetView leave it untouched.
 */
#include "charts/ChartViewKeys.h"

#include "charts/ChartViewport.h"

#include <Qt>

namespace veltrane {

namespace {

constexpr double kViewKeysScrollBars = 4.0;
constexpr double kViewKeysScrollFastBars = 25.0;
// Each zoom pair multiplies to about 1 (1.6 * 0.625 = 1), so one step in and one step out cancel.
constexpr float kViewKeysZoomIn = 1.2f;
constexpr float kViewKeysZoomOut = 0.8333333f;
constexpr float kViewKeysPageZoomIn = 1.6f;
constexpr float kViewKeysPageZoomOut = 0.625f;

} // namespace

ChartViewKeys::ChartViewKeys(ChartTimeScale& time)
    : time_(time)
{
}

ChartViewKeys::Action ChartViewKeys::press(int key, bool shift, float plotWidth, int64_t visibleBars, int64_t bars)
{
    if (bars <= 0)
        return Action::None;
    if (key == Qt::Key_I)
        return Action::ToggleTrendPanel;
    if (key == Qt::Key_Escape || key == Qt::Key_End)
        return Action::ResetView;
    // The zoom anchor counts from the chart's left edge, so the plot's own offset is added to half
    // its width.
    const float anchor = plotWidth / 2 + float(kChartPlotLeft);
    const auto fixSpacing = [&] { time_.fixSpacing(plotWidth, visibleBars); };
    const auto zoom = [&](float factor) { time_.zoomBy(factor, anchor, float(kChartPlotLeft), plotWidth, bars); };
    const double step = shift ? kViewKeysScrollFastBars : kViewKeysScrollBars;
    switch (key) {
    case Qt::Key_Home:
        fixSpacing();
        time_.scrollTo(0, bars);
        break;
    case Qt::Key_Left:
        fixSpacing();
        time_.scrollBy(-step, bars);
        break;
    case Qt::Key_Right:
        fixSpacing();
        time_.scrollBy(step, bars);
        break;
    case Qt::Key_Up:
        zoom(kViewKeysZoomIn);
        break;
    case Qt::Key_Down:
        zoom(kViewKeysZoomOut);
        break;
    case Qt::Key_PageUp:
        zoom(kViewKeysPageZoomIn);
        break;
    case Qt::Key_PageDown:
        zoom(kViewKeysPageZoomOut);
        break;
    // None tells the caller that the key was not used here.
    default:
        return Action::None;
    }
    return Action::Moved;
}

} // namespace veltrane
