// What the ladder's pointer holds between a press and its release: the working order
// being dragged, the view drag, the wheel's remainder and last scroll, and the hovered row,
// with the order badges the last frame drew for the press to find.
#pragma once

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

struct DomPointerState {
    std::vector<DomOrderMarker> orderMarkers;
    uint64_t dragOrderId = 0;
    bool dragOrderMoved = false;
    QPointF dragStartPos;
    double dragPrice = 0;
    double dragOrigPrice = 0;
    bool dragOrderIsBuy = false;
    bool mouseDownOnLadder = false;
    bool priceColumnPress = false;
    float dragStartY = 0;
    int dragStartScroll = 0;
    double dragStartFrac = 0;
    // The view drag has moved the rows; rebuilds of the cached rows wait while it does.
    bool viewDragging = false;
    double wheelAccum = 0;
    int64_t lastWheelMs = 0;
    // When the wheel last scrolled the rows (not a wheel over the quantity or a bracket).
    int64_t lastScrollMs = 0;
    int hoverRow = -1;
    bool hoverIsBid = false;
};

} // namespace veltrane
