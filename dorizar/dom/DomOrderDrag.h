// A working order's badge pressed on the ladder: a press that does not move cancels the
// order, a drag past a few pixels moves it to the row it is let go over.
#pragma once

#include "paper/PaperOrder.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <vector>

namespace veltrane {

// A working order's badge as last drawn: the mouse presses it to drag or cancel.
struct DomOrderMarker {
    QRectF rect;
    uint64_t orderId = 0;
};

// What letting go of a badge asks for.
struct DomOrderDragEnd {
    enum Kind : uint8_t { None, Cancel, Modify };
    Kind kind = None;
    uint64_t orderId = 0;
    double price = 0;
};

// Holds one order at most; letting go modifies it only at a row's price other than its own.
class DomOrderDrag {
public:
    static constexpr double kThresholdPx = 4;

    // The frame refills them as it draws the badges, the last drawn on top.
    std::vector<DomOrderMarker>& markers() { return markers_; }
    const std::vector<DomOrderMarker>& markers() const { return markers_; }

    // A press on a badge takes its order (the last drawn wins); false off every badge.
    bool press(const QPointF& pos, const QList<PaperOrder>& orders);
    // The pointer at `pos` over a row at `rowPrice` (0 off the rows); true when the shown
    // price changed.
    bool moveTo(const QPointF& pos, double rowPrice);
    DomOrderDragEnd release();
    // Escape: true when it dropped a drag.
    bool drop();

    bool active() const { return orderId_ != 0; }
    uint64_t orderId() const { return orderId_; }
    bool moved() const { return moved_; }
    double price() const { return price_; }
    bool isBuy() const { return isBuy_; }

private:
    std::vector<DomOrderMarker> markers_;
    uint64_t orderId_ = 0;
    bool moved_ = false;
    QPointF startPos_;
    double price_ = 0;
    double origPrice_ = 0;
    bool isBuy_ = false;
};

} // namespace veltrane
