// The ladder's overlays wired to what they are drawn from.
#include "dom/DomV2Window.h"

namespace veltrane {

// Gathers the ladder's current state into one bundle and hands it to the overlay painter, after
// dropping order animations that have run their time. The dropping is skipped while the layout has
// no rows, but the painter is called regardless.
void DomV2Window::paintOverlays(QPainter& painter, const DomFrameLayout& layout, int64_t now)
{
    if (layout.rows > 0 && layout.rowH > 0)
        orders_.dropFinished(now, DomOverlays::kAnimationMs);
    // Filled by position, so the order must match the fields of Inputs; two neighbouring times or
    // prices swapped would still compile.
    const DomOverlays::Inputs in{layout,
                                 grid_,
                                 flowDetector_,
                                 orders_,
                                 orderDrag_,
                                 pointer_,
                                 targets_,
                                 identity_.symbol,
                                 now,
                                 flowDetectorLastMs_,
                                 guards_.lastBookMs(),
                                 quote_.hasBook,
                                 trading_.armed(),
                                 prints_.lastTradePrice(),
                                 quote_.reference,
                                 surface_.width,
                                 trading_.bannerText(now)};
    DomOverlays::paint(painter, in, orderDrag_.markers());
}

} // namespace veltrane
