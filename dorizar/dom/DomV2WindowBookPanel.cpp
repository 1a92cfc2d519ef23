// The book panel beside the ladder: what it is drawn from this frame; DomBookPanel paints it.
#include "dom/DomV2Window.h"

namespace veltrane {

namespace {
// Gathers the visible price range, the mid and the detector's marks into an overlay and passes it
// to bookPanel_ with the depth memory. It paints nothing in basket mode or while both profile
// sides are empty.
constexpr int64_t kBookMarksFreshMs = 5000;
} // namespace

void DomV2Window::paintBookPanel(QPainter& painter, int64_t now)
{
    const DomColumnSpan& panel = frameLayout_.depthProfile;
    const float ladderH = float(grid_.visibleRows()) * grid_.rowHeight();
    if (switches_.mag7 || panel.w <= 4 || ladderH <= 0)
        return;
    if (bookMemory_.depthProfileBids().isEmpty() && bookMemory_.depthProfileAsks().isEmpty())
        return;
    const QRectF area(panel.x, grid_.rowsTop(), panel.w, ladderH);
    DomBookPanelOverlay overlay;
    overlay.hasRows = grid_.anchorPrice() > 0 && !grid_.rows().empty();
    if (overlay.hasRows) {
        overlay.topRowPrice = grid_.rows().front().price;
        overlay.bottomRowPrice = grid_.rows().back().price;
    }
    // Without both quotes the grid's anchor price stands in for the mid.
    overlay.mid = quote_.bid > 0 && quote_.ask > 0 ? (quote_.bid + quote_.ask) / 2 : grid_.anchorPrice();
    // The last book and the last detector feed must each be at most 5000 ms old; a time below 1
    // counts as never.
    const bool marksFresh = flowDetector_.hasMarks() && guards_.lastBookMs() >= 1
                            && now - guards_.lastBookMs() <= kBookMarksFreshMs && flowDetectorLastMs_ >= 1
                            && now - flowDetectorLastMs_ <= kBookMarksFreshMs;
    overlay.marks = marksFresh ? &flowDetector_ : nullptr;
    overlay.nowMs = now;
    // Falls back to the row step until a book has set a tick.
    const double priceUnit = grid_.bookTick() > 0 ? grid_.bookTick() : rowStep();
    bookPanel_.paint(painter, area, bookMemory_, priceUnit, !gl_.active(), overlay, textImages_);
}

} // namespace veltrane
