/*
 * Turns pointer and wheel input into changes of the time scale, the price scale and the study pane
 * weights. A begin call hands the values at the press to the shared gesture state, a move asks
 * that state what the current pointer means and writes the answer to a scale, and release ends the
 * drag that runs. Axis moves are worked out from the press values, so they don't compound from one
 * move to the next. The gesture state and both scales are held by reference and must outlive this
 * object.
 */
#include "charts/ChartNavigationDrags.h"

#include <algorithm>
#include <utility>

namespace veltrane {

namespace {

// A wheel delta of 120 gives a price zoom factor of 1 + 120 / 400 = 1.3, and -120 gives 0.7.
constexpr double kNavWheelZoomDivisor = 400.0;
constexpr float kNavWheelZoomIn = 1.2f;
// The reciprocal of the zoom-in step, so a notch in and a notch out return to the same spacing
// unless the clamp cut one short.
constexpr float kNavWheelZoomOut = 0.8333333f;

} // namespace

ChartNavigationDrags::ChartNavigationDrags(ChartGestureState& gesture, ChartTimeScale& time, ChartPriceScale& price)
    : gesture_(gesture)
    , time_(time)
    , price_(price)
{
}

bool ChartNavigationDrags::viewInMotion(const ChartGestureState& gesture, const ChartTimeScale& time)
{
    return gesture.panning() || gesture.priceAxisDragging() || time.isMoving();
}

bool ChartNavigationDrags::beginPan(int x, int y, int64_t bars, float plotWidth)
{
    // Must come before the position is read below, so the press stores the pinned position.
    time_.pin(bars, plotWidth);
    return gesture_.beginPan(x, y, time_.position(), price_.state());
}

void ChartNavigationDrags::movePan(int x, int y, int64_t bars, float plotWidth, const ChartPlotGeometry& plot,
                                   double nowMs)
{
    if (!gesture_.panning())
        return;
    time_.scrollTo(gesture_.panPosition(x, time_.barWidth(plotWidth)), bars);
    // Engaging answers with the range still on the scale, which is then held before a panned range
    // replaces it.
    if (gesture_.engageVerticalPan(x, y, price_.low(), price_.high()))
        price_.hold();
    if (const auto range = gesture_.verticalPanRange(y, plot.height, plot.inverted, plot.scaleMode == 1))
        price_.holdRange(range->first, range->second);
    // Sampled after the scroll, so the speed comes from the position the scale reports, not the
    // one asked for.
    gesture_.samplePanVelocity(nowMs, time_.position());
}

double ChartNavigationDrags::endPan(int x, int y, double nowMs)
{
    const ChartGestureState::PanEnd end = gesture_.endPan(x, y, nowMs);
    if (end.click)
        price_.restore(end.savedRange);
    return end.kineticVelocity;
}

bool ChartNavigationDrags::beginPriceAxisDrag(int y)
{
    return gesture_.beginPriceAxisDrag(y, price_.scaleFactor(), price_.state());
}

void ChartNavigationDrags::movePriceAxisDrag(int y, bool logScale)
{
    if (!gesture_.priceAxisDragging())
        return;
    // The factor applies to the zoom and range saved at the press; using the current ones would
    // multiply the zoom on each move.
    price_.zoomFromPress(gesture_.priceAxisFactor(y), gesture_.priceAxisPressZoom(), gesture_.priceAxisPressRange(),
                         logScale);
}

bool ChartNavigationDrags::beginTimeAxisDrag(int x, int64_t bars, float plotWidth)
{
    time_.pin(bars, plotWidth);
    return gesture_.beginTimeAxisDrag(x, time_.barWidth(plotWidth));
}

void ChartNavigationDrags::moveTimeAxisDrag(int x, int64_t bars, int plotWidth)
{
    if (!gesture_.timeAxisDragging())
        return;
    const double f = gesture_.timeAxisFactor(x);
    if (bars > 0 && plotWidth > 1)
        time_.zoomTo(float(f) * gesture_.timeAxisPressSpacing(), float(plotWidth + kChartPlotLeft),
                     float(kChartPlotLeft), float(plotWidth), bars);
}

bool ChartNavigationDrags::beginDividerDrag(int index, int y, const StudyPaneLayout& panes,
                                            const ChartPaneWeights& weights)
{
    // The two lists run in parallel: entry i of both belongs to the same pane, which
    // moveDividerDrag relies on when it writes weights back by index.
    QList<quint64> ids;
    QList<double> pressWeights;
    for (const StudyPaneRect& pane : panes.rects) {
        ids.append(pane.studyId);
        pressWeights.append(weights.weightOf(pane.studyId));
    }
    return gesture_.beginDividerDrag(index, y, panes.heightEach, panes.blockHeight, std::move(ids),
                                     std::move(pressWeights));
}

bool ChartNavigationDrags::moveDividerDrag(int y, ChartPaneWeights& weights)
{
    if (gesture_.dividerIndex() < 0)
        return false;
    const QList<double> dragged = gesture_.dividerWeightsAt(y);
    for (qsizetype i = 0; i < dragged.size(); ++i)
        weights.setWeightOf(gesture_.dividerStudyIds()[i], dragged[i]);
    return true;
}

void ChartNavigationDrags::wheelStep(int delta, bool ctrl, float anchorX, bool logScale, const WheelView& view)
{
    if (ctrl) {
        price_.zoomBy(1.0 + delta / kNavWheelZoomDivisor, logScale);
        return;
    }
    // Successive notches compound from the pending target, not from the spacing on screen.
    const float base = time_.zoomBase(view.plotWidth);
    // Only the sign of delta counts here. From a pending target of 10 px, two notches in give 12
    // and then 14.4, within the clamp.
    const float target = clampBarWidth(base * (delta > 0 ? kNavWheelZoomIn : kNavWheelZoomOut), view.plotWidth, view.bars);
    // Judged on the bars the view was laid out with: a bar opened since then is followed in
    // by the next layout, so the view still holds the live edge.
    const int64_t last = (view.knownBars > 0 ? std::min(view.knownBars, view.bars) : view.bars) - 1;
    const int64_t first = int64_t(view.firstVisibleBar);
    // With 500 known bars, 501 loaded and 100 visible from bar 400, last is 499 and lies below
    // 500, so the live edge is kept; judged on 501 bars it would be lost. With no bars last is -1
    // and the test fails.
    const bool keepLast = view.visibleBarCount != 0 && last >= first && last < first + view.visibleBarCount;
    time_.startSpacingAnimation(target, anchorX, keepLast);
}

void ChartNavigationDrags::resetView(int64_t bars)
{
    time_.reset(bars);
    price_.resetFit();
    gesture_.disengageVerticalPan();
}

bool ChartNavigationDrags::endForMenu(ChartDrawingGesture& drawing)
{
    const bool dragging = gesture_.panning() || gesture_.priceAxisDragging();
    if (!dragging && !gesture_.verticalPanEngaged() && !drawing.active())
        return false;
    if (dragging)
        gesture_.cancel();
    drawing.cancel();
    return true;
}

void ChartNavigationDrags::abandon(ChartDrawingGesture& drawing)
{
    gesture_.cancel();
    drawing.cancel();
    stopMotion();
}

ChartNavigationDrags::Release ChartNavigationDrags::release(int x, int y, double nowMs, float plotWidth)
{
    Release out;
    if (gesture_.dividerIndex() >= 0) {
        gesture_.endDividerDrag();
        out.ended = true;
        // Leaves parked false, unlike the pan and axis drags below.
        return out;
    }
    if (gesture_.panning()) {
        const double velocity = endPan(x, y, nowMs);
        // The pan has already ended here, so the kinetic scroll starts with no drag holding the
        // view.
        if (velocity != 0)
            time_.startKinetic(velocity);
        else
            stopKinetic();
        out.pan = true;
        out.kinetic = velocity != 0;
    } else if (gesture_.priceAxisDragging()) {
        gesture_.endPriceAxisDrag(price_.scaleFactor());
    } else if (gesture_.timeAxisDragging()) {
        gesture_.endTimeAxisDrag(time_.barWidth(plotWidth));
    } else {
        return out;
    }
    out.ended = true;
    out.parked = true;
    return out;
}

void ChartNavigationDrags::stopKinetic()
{
    gesture_.dropVelocitySample();
    time_.stopKinetic();
}

void ChartNavigationDrags::stopMotion()
{
    stopKinetic();
    time_.stopAnimations();
}

} // namespace veltrane
