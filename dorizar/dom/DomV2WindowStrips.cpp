// Views beside the ladder rows, each switched on its own, riding along with a scroll still
// animating: the fixed-volume delta buckets, the strip of the last prints, the
// multi-window volume profile, the footprint column and the level lines.
#include "dom/DomV2Window.h"

#include "dom/DomLevelLines.h"
#include "dom/DomPrintsStrip.h"
#include "dom/DomVolumeBuckets.h"
#include "ui/UiPalette.h"

#include <QPainter>

#include <cmath>

namespace veltrane {

void DomV2Window::paintScrolledStrips(QPainter& painter)
{
    const float ladderH = float(grid_.visibleRows()) * grid_.rowHeight();
    painter.save();
    const double scrollPx = grid_.scrollFrac() * grid_.rowHeight();
    if (std::abs(scrollPx) > 0.01) {
        painter.setClipRect(QRectF(0, grid_.rowsTop(), surface_.width, ladderH));
        painter.translate(0, scrollPx);
    }
    if (switches_.volumeBuckets)
        DomVolumeBuckets::paint(painter, grid_, frameLayout_.volumeBuckets, paintSnapshot_);
    if (switches_.tapeStrip)
        DomPrintsStrip::paint(painter, grid_, frameLayout_.tapeStrip, prints_.recentSignedPrints(), quote_.reference);
    blitProfile_.reset();
    // Beside the footprint panel when both are shown.
    if (switches_.mtfVa)
        mtf_.paint(painter, grid_, prints_.mtfPrints(), depthClockMs(),
                   6 + (switches_.footprint ? frameLayout_.footprintPanel : 0), frameLayout_.mtfVaPanel);
    {
        const ProfileScope fpBand(&frameProfile_, ProfileFpBand);
        if (switches_.footprint && DomFootprintColumn::hasRoom(grid_, frameLayout_.footprintPanel)) {
            const DomFootprintSource source{frameLayout_.footprintPanel, settings_.fpBrick,
                                            settings_.fpTimeframeMin,    switches_.clusterBubbles,
                                            !renko_.empty(),             [this] { return renkoBricks(); }};
            std::vector<FootprintBar> built;
            footprintColumn_.paint(painter, grid_, DomFootprintColumn::frameOf(prints_, source, built), textImages_);
        }
        const DomLevelLines::Levels levels{paintSnapshot_.vwap, paintSnapshot_.seedState, paintSnapshot_.seedCoveredMs,
                                           scales_.visiblePoc(), switches_.gex ? &gamma_ : nullptr, isLightTheme()};
        DomLevelLines::paint(painter, {grid_, frameLayout_, surface_.width}, levels);
    }
    painter.restore();
}

} // namespace veltrane
