/*
 * Turns pointer and wheel input into pan positions, price ranges, stretch factors and pane
 * weights, and returns them without touching the chart. A begin method stores what the press saw,
 * the move methods compute from that press and not from the previous move, and the matching end
 * method judges the release and frees the single drag slot. Scroll speed and the wheel remainder
 * are different: they build up from one event to the next.
 */
#include "charts/ChartGestureState.h"

#include "charts/ChartFrameLayout.h"

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

constexpr int kWheelStep = 120;
constexpr int kVerticalPanThreshold = 8;
constexpr int kClickSlop = 5;
constexpr int kMovedThreshold = 12;
constexpr double kAxisDragPixels = 200.0;
// The newest sample counts 45 % and the speed so far 55 %, which smooths uneven mouse events.
constexpr double kVelocityWeight = 0.45;
constexpr double kVelocitySampleMaxAgeMs = 70.0;
constexpr double kMaxKineticVelocity = 220.0;
constexpr double kMinKineticVelocity = 0.35;

double clampD(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

// Linear in the drag: 0 px gives 1, 200 px gives 2, -100 px gives 0.5. The lower bound matters
// because -300 px would otherwise give -0.5 and flip the scale.
double axisFactor(int pixels) { return clampD(pixels / kAxisDragPixels + 1, kMinPriceScaleFactor, kMaxPriceScaleFactor); }

} // namespace

// The begin methods call this before storing anything, so a refused press leaves the running
// drag's data intact.
bool ChartGestureState::enter(Drag drag)
{
    if (drag_ != Drag::None)
        return false;
    drag_ = drag;
    return true;
}

// Pan and axis press values stay behind until the next begin overwrites them; only the divider's
// lists are emptied.
void ChartGestureState::leave()
{
    drag_ = Drag::None;
    verticalPanEngaged_ = false;
    dividerIndex_ = -1;
    dividerStudyIds_.clear();
    dividerWeights_.clear();
}

// No PanEnd is produced, so neither a click nor a kinetic scroll follows, and moved_ keeps its
// earlier value.
void ChartGestureState::cancel()
{
    leave();
}

bool ChartGestureState::beginPan(int x, int y, double anchorBar, const ChartPriceRangeState& savedRange)
{
    if (!enter(Drag::Pan))
        return false;
    panPressX_ = x;
    panRefY_ = y;
    panAnchorBar_ = anchorBar;
    panSavedRange_ = savedRange;
    verticalPanEngaged_ = false;
    panVelocity_ = 0;
    velocitySampleValid_ = false;
    return true;
}

bool ChartGestureState::beginPriceAxisDrag(int y, double zoom, const ChartPriceRangeState& range)
{
    if (!enter(Drag::PriceAxis))
        return false;
    priceAxisPressY_ = y;
    priceAxisPressZoom_ = zoom;
    priceAxisPressRange_ = range;
    return true;
}

bool ChartGestureState::beginTimeAxisDrag(int x, float spacing)
{
    if (!enter(Drag::TimeAxis))
        return false;
    timeAxisPressX_ = x;
    timeAxisPressSpacing_ = spacing;
    return true;
}

bool ChartGestureState::beginDividerDrag(int index, int y, float unitHeight, float totalHeight,
                                         QList<quint64> studyIds, QList<double> weights)
{
    // enter() is tested last because it takes the drag slot; bad arguments must be turned down
    // before that.
    if (index < 0 || studyIds.size() != weights.size() || !enter(Drag::Divider))
        return false;
    dividerIndex_ = index;
    dividerPressY_ = y;
    dividerUnitHeight_ = unitHeight;
    dividerTotalHeight_ = totalHeight;
    dividerStudyIds_ = std::move(studyIds);
    dividerWeights_ = std::move(weights);
    return true;
}

double ChartGestureState::panPosition(int x, float barSpacing) const
{
    // Dragging right shows earlier bars: pressed at x 100 on bar 50 with spacing 10, the pointer
    // at 130 gives 47. Tiny spacings keep the anchor, which also rules out a division by zero.
    return barSpacing > 0.5f ? panAnchorBar_ - double(x - panPressX_) / barSpacing : panAnchorBar_;
}

bool ChartGestureState::engageVerticalPan(int x, int y, double low, double high)
{
    const int dy = y - panRefY_;
    // 10 px down with 4 px across engages, 10 px with 10 px does not. The negated comparison also
    // refuses a NaN bound.
    if (!panning() || verticalPanEngaged_ || std::abs(dy) <= kVerticalPanThreshold
        || std::abs(panPressX_ - x) >= std::abs(dy) || !(low < high))
        return false;
    verticalPanEngaged_ = true;
    // The origin is this move's pointer, not the press, so the range does not jump by the pixels
    // spent reaching the threshold.
    vpanOriginY_ = y;
    vpanOriginLow_ = low;
    vpanOriginHigh_ = high;
    return true;
}

std::optional<std::pair<double, double>> ChartGestureState::verticalPanRange(int y, double plotHeight, bool inverted,
                                                                             bool logScale) const
{
    if (!verticalPanEngaged_ || plotHeight <= 1 || !(vpanOriginLow_ < vpanOriginHigh_))
        return std::nullopt;
    const double t = double(y - vpanOriginY_) / plotHeight;
    const double sign = inverted ? -1.0 : 1.0;
    // An equal shift of the logarithms multiplies both bounds by one factor, so the range keeps
    // its look on a log axis. A low of zero or less has no logarithm and takes the linear path.
    if (logScale && vpanOriginLow_ > 0) {
        const double lo = std::log(vpanOriginLow_);
        const double hi = std::log(vpanOriginHigh_);
        const double delta = sign * t * (hi - lo);
        return std::pair{std::exp(lo + delta), std::exp(hi + delta)};
    }
    // 40 px down on a 400 px plot moves 100..200 to 110..210, or to 90..190 when inverted.
    const double delta = sign * t * (vpanOriginHigh_ - vpanOriginLow_);
    return std::pair{vpanOriginLow_ + delta, vpanOriginHigh_ + delta};
}

void ChartGestureState::samplePanVelocity(double nowMs, double position)
{
    if (velocitySampleValid_) {
        const double dt = (nowMs - velocitySampleMs_) / 1000.0;
        // Samples closer than 0.1 ms keep the old speed, since dividing by almost nothing would
        // blow it up. From rest, 2 bars in 20 ms give 100 * 0.45 = 45 bars/s.
        if (dt > 0.0001)
            panVelocity_ =
                (position - velocitySamplePos_) / dt * kVelocityWeight + panVelocity_ * (1 - kVelocityWeight);
    }
    velocitySampleValid_ = true;
    velocitySampleMs_ = nowMs;
    velocitySamplePos_ = position;
}

ChartGestureState::PanEnd ChartGestureState::endPan(int x, int y, double nowMs)
{
    if (!panning())
        return {};
    const int dx = std::abs(x - panPressX_);
    const int dy = std::abs(y - panRefY_);
    PanEnd end;
    // Measured between press and release only, so a drag that returns to its start still ends as a
    // click.
    end.click = dx <= kClickSlop && dy <= kClickSlop;
    end.savedRange = panSavedRange_;
    moved_ = dx > kMovedThreshold;
    // A stale last sample means the pointer stopped before the release.
    if (velocitySampleValid_ && nowMs - velocitySampleMs_ < kVelocitySampleMaxAgeMs && !end.click) {
        const double v = clampD(panVelocity_, -kMaxKineticVelocity, kMaxKineticVelocity);
        if (std::abs(v) >= kMinKineticVelocity)
            end.kineticVelocity = v;
    }
    velocitySampleValid_ = false;
    leave();
    return end;
}

double ChartGestureState::priceAxisFactor(int y) const
{
    return axisFactor(priceAxisPressY_ - y);
}

void ChartGestureState::endPriceAxisDrag(double zoomNow)
{
    if (!priceAxisDragging())
        return;
    moved_ = zoomNow != priceAxisPressZoom_;
    leave();
}

double ChartGestureState::timeAxisFactor(int x) const
{
    return axisFactor(x - timeAxisPressX_);
}

void ChartGestureState::endTimeAxisDrag(float spacingNow)
{
    if (!timeAxisDragging())
        return;
    moved_ = std::abs(spacingNow - timeAxisPressSpacing_) > 0.01f;
    leave();
}

QList<double> ChartGestureState::dividerWeightsAt(int y) const
{
    if (drag_ != Drag::Divider)
        return {};
    // The weights go in by value, so the stored press weights stay unchanged for the next move.
    return draggedPaneWeights(dividerIndex_, double(y - dividerPressY_), dividerUnitHeight_, dividerTotalHeight_,
                              dividerWeights_);
}

void ChartGestureState::endDividerDrag()
{
    if (drag_ == Drag::Divider)
        leave();
}

QList<double> ChartGestureState::draggedPaneWeights(int index, double dy, double unitHeight, double totalHeight,
                                                    QList<double> weights)
{
    if (index == 0) {
        // The top divider grows or shrinks every study pane in proportion.
        const double h = std::max(1.0, totalHeight);
        // With 400 px in total, pulling up 100 px gives 500 / 400 = 1.25 and pulling down 100 px
        // gives 0.75.
        const double f = clampD((h - dy) / h, 0.1, 10.0);
        for (double& w : weights)
            w = clampD(f * w, kMinStudyPaneWeight, kMaxStudyPaneWeight);
    } else if (index > 0 && index < weights.size() && unitHeight > 0) {
        // An inner divider moves weight between its two panes only.
        const double a = weights[index - 1];
        const double c = weights[index];
        // The shift must keep both panes within the limits. Weights 1 and 1 allow -0.65..0.65, so
        // 50 px at 100 px per unit gives 1.5 and 0.5, with their sum unchanged.
        const double lo = std::max(c - kMaxStudyPaneWeight, kMinStudyPaneWeight - a);
        const double hi = std::min(c - kMinStudyPaneWeight, kMaxStudyPaneWeight - a);
        const double b = clampD(dy / unitHeight, std::min(lo, hi), std::max(lo, hi));
        weights[index - 1] = a + b;
        weights[index] = c - b;
    }
    return weights;
}

int ChartGestureState::wheelSteps(int delta, bool notched)
{
    if (notched) {
        wheelRemainder_ = 0;
        return delta > 0 ? 1 : -1;
    }
    if ((wheelRemainder_ > 0 && delta < 0) || (wheelRemainder_ < 0 && delta > 0))
        wheelRemainder_ = 0;
    wheelRemainder_ += delta;
    // Division truncates toward zero, so both directions behave alike: 300 gives 2 steps and keeps
    // 60, -130 gives -1 and keeps -10.
    const int steps = wheelRemainder_ / kWheelStep;
    wheelRemainder_ -= steps * kWheelStep;
    return steps;
}

} // namespace veltrane
