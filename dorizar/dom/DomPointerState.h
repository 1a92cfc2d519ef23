// What the ladder's pointer holds between a press and its release: the view drag, the
// wheel's remainder and last scroll, and the hovered row.
#pragma once

#include "dom/DomClickTrading.h"
#include "dom/DomPressTargets.h"

#include <QPointF>

#include <cstdint>
#include <optional>

namespace veltrane {

class DomRowGrid;

// What the ladder knows of its surface and book at a press.
struct DomPressFacts {
    bool hasBook = false;
    int surfaceHeight = 0;
    bool surfaceInStep = false; // the surface has the widget's size, so the rows are where it drew them
    bool bookTooOld = false;
};

// The wheel's remainder stays within two steps; a drag of the view is one only past a few
// pixels, and scrolls at most kMaxScrollRows either way.
class DomPointerState {
public:
    static constexpr int kMaxScrollRows = 500;
    static constexpr int kRowsPerWheelStep = 3;
    static constexpr double kDragThresholdPx = 4;
    static constexpr int kWheelStep = 120;
    static constexpr int kMaxWheelAccum = 240;
    static constexpr int64_t kWheelPauseMs = 120;

    // What a press at `pos` hits: the last frame's columns, the rows, and the price of the
    // row under it as the rows hold (and the frame drew) it; no price off the rows or while
    // the surface is out of step.
    static DomRowPress rowPressAt(const QPointF& pos, const DomPressTargets& targets, const DomRowGrid& grid,
                                  const DomPressFacts& facts);

    // A press on the rows at y with the view scrolled so; on the price columns it is a
    // refused click unless it turns into a drag.
    void pressRows(float y, bool priceColumn, int scrollTicks, double scrollFrac);
    bool pressedOnRows() const { return pressed_; }
    // The scroll (rows, fraction included) a drag to y asks for with rows this high;
    // nothing until the drag has passed the threshold.
    std::optional<double> dragTo(float y, float rowHeight);
    // Ends the press; true when it was a click on the price columns that did not drag.
    bool release();
    // The view drag has moved the rows; rebuilds of the cached rows wait while it does.
    bool viewDragging() const { return viewDragging_; }

    // Whole wheel steps in this event: one per notch, else 120 units of a finer delta
    // each; the remainder is forgotten after a pause.
    int takeWheelSteps(int angleDelta, bool notched, int64_t nowMs);
    // The scroll `steps` whole wheel steps from scrollTicks ask for, kRowsPerWheelStep rows a
    // step and kMaxScrollRows at most either way; positive steps show higher prices.
    static int wheelScrollTarget(int scrollTicks, int steps);
    // When the wheel last scrolled the rows (not a wheel over the quantity or a bracket).
    void noteScroll(int64_t nowMs) { lastScrollMs_ = nowMs; }
    int64_t lastScrollMs() const { return lastScrollMs_; }

    // True when the hovered row or side changed.
    bool hover(int row, bool bid);
    // The pointer at `pos`: the row under it on the bid or ask column while a click there
    // trades, else none with the side kept. True when the hovered row or side changed.
    bool hoverAt(const QPointF& pos, const DomPressTargets& targets, const DomRowGrid& grid, bool clicksTrade);
    int hoverRow() const { return hoverRow_; }
    bool hoverIsBid() const { return hoverIsBid_; }

private:
    bool pressed_ = false;
    bool priceColumnPress_ = false;
    float dragStartY_ = 0;
    int dragStartScroll_ = 0;
    double dragStartFrac_ = 0;
    bool viewDragging_ = false;
    double wheelAccum_ = 0;
    int64_t lastWheelMs_ = 0;
    int64_t lastScrollMs_ = 0;
    int hoverRow_ = -1;
    bool hoverIsBid_ = false;
};

} // namespace veltrane
