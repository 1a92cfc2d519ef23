// When a chart's paint gives its turn up and shows the frame it has instead: the window's
// paint pass is spent, the paint would render the scene whole without the pacer's grant,
// or a new surface has nothing on it yet.
#pragma once

#include <functional>

namespace veltrane {

// What a paint knows of itself when it decides whether to yield. The two questions that
// cost a key's fold or the pacer's estimate are asked only when the rules reach them.
struct ChartYieldView {
    // A frame of this surface reached the widget.
    bool presented = false;
    // Painted on screen, not grabbed into a pixmap or drawn off screen.
    bool onScreen = false;
    bool visible = false;
    // The trader interacted a moment ago, or the view moves under a drag or an animation.
    bool recentInteraction = false;
    bool inMotion = false;
    // Bars in view, or loaded and not laid out yet.
    bool hasBars = false;
    // False where a harness asks for deterministic, synchronous frames.
    bool pacesWholeRenders = true;
    // The pool is still making the new surface's spares or its layer image, and the frame
    // before the rebuild is there to show.
    bool sparesComing = false;
    // The window's paint pass has no room left for the frame this chart expects.
    std::function<bool()> passSpent;
    // The paint would render the scene whole or record its layers.
    std::function<bool()> wholeRender;
};

// Guarantees: a chart gives up at most one granted frame in a row to a spent pass, so a
// chart that paints late in its window's passes is never starved; what the trader does and
// what the frame tick asked for unclaimed never yields to the pacer.
class ChartFrameYields {
public:
    // A granted frame whose pass the frames before it have spent.
    bool spentPass(const ChartYieldView& view);
    // A paint the pacer did not grant that would render the scene whole (a layout, a
    // setting, a status line asking a desk's charts to paint at once).
    bool ungrantedWholeRender(const ChartYieldView& view, bool granted, bool tickUnpaced) const;
    // A new surface nothing was presented on yet, in a spent pass or before the pool
    // touched its images; its next turn is a frame the pacer grants.
    bool unpresentedSurface(const ChartYieldView& view, bool granted);

    // The last granted frame gave its turn up.
    bool yieldedLast() const { return yielded_; }

private:
    bool yielded_ = false;
};

} // namespace veltrane
