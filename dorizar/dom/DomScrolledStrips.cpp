/*
 * Paints the switched-on side views and the level lines in one pass over the grid, all under a
 * single clip and translation so that they move together with the rows. Painter state is saved at
 * the start and restored at the end, so neither leaks into what is drawn afterwards.
 */
#include "dom/DomScrolledStrips.h"

#include "dom/DomLevelLines.h"
#include "dom/DomPrintsStrip.h"
#include "dom/DomVolumeBuckets.h"

#include <QPainter>

#include <cmath>

namespace veltrane {

void DomScrolledStrips::paint(QPainter& painter, const Frame& frame, LadderTextImages& images,
                              DomFrameProfile* profile, std::optional<ProfileScope>& stage)
{
    const DomRowGrid& grid = frame.grid;
    const DomFrameLayout& layout = frame.layout;
    const float ladderH = float(grid.visibleRows()) * grid.rowHeight();
    painter.save();
    const double scrollPx = grid.scrollFrac() * grid.rowHeight();
    if (std::abs(scrollPx) > 0.01) {
        // The clip is set before the translation, so it stays on the rows' resting area while the
        // content slides beneath it. A scrollFrac of 0.25 with rows 20 px high moves the content
        // by 5 px.
        painter.setClipRect(QRectF(0, grid.rowsTop(), frame.surfaceWidth, ladderH));
        painter.translate(0, scrollPx);
    }
    if (frame.switches.volumeBuckets)
        DomVolumeBuckets::paint(painter, grid, layout.volumeBuckets, frame.snapshot);
    if (frame.switches.tapeStrip)
        DomPrintsStrip::paint(painter, grid, layout.tapeStrip, frame.prints.recentSignedPrints(), frame.reference);
    // Ending the caller's stage here keeps the multi-window profile and the footprint band out of
    // its time.
    stage.reset();
    // Beside the footprint panel when both are shown.
    if (frame.switches.mtfVa)
        mtf_.paint(painter, grid, frame.prints.mtfPrints(), frame.nowMs,
                   6 + (frame.switches.footprint ? layout.footprintPanel : 0), layout.mtfVaPanel);
    {
        const ProfileScope fpBand(profile, ProfileFpBand);
        if (frame.switches.footprint && DomFootprintColumn::hasRoom(grid, layout.footprintPanel)) {
            // Declared outside the paint call so that bars built for this frame live until the
            // column has been drawn.
            std::vector<FootprintBar> built;
            footprintColumn_.paint(painter, grid, DomFootprintColumn::frameOf(frame.prints, frame.footprint, built),
                                   images);
        }
        const DomLevelLines::Levels levels{frame.snapshot.vwap,
                                           frame.snapshot.seedState,
                                           frame.snapshot.seedCoveredMs,
                                           frame.visiblePoc,
                                           frame.switches.gex ? &frame.gamma : nullptr,
                                           frame.lightTheme};
        DomLevelLines::paint(painter, {grid, layout, frame.surfaceWidth}, levels);
    }
    painter.restore();
}

} // namespace veltrane
