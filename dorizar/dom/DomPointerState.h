// What the ladder's pointer holds between a press and its release: the view drag, the
// wheel's remainder and last scroll, and the hovered row.
#pragma once

#include <cstdint>

namespace veltrane {

struct DomPointerState {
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
