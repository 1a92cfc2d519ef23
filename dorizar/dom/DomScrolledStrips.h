// The views beside the ladder rows that ride along with a scroll still animating, each
// drawn only while switched on: the fixed-volume delta buckets, the strip of the last
// prints, the multi-window profile, the footprint column, and the level lines. It keeps
// the footprint column's and the multi-window profile's caches from frame to frame.
#pragma once

#include "dom/DomFootprintColumn.h"
#include "dom/DomFrameLayout.h"
#include "dom/DomGammaLevels.h"
#include "dom/DomMtfWindows.h"
#include "dom/DomPaintSnapshot.h"
#include "dom/DomPalette.h"
#include "dom/DomPrintMemory.h"
#include "dom/DomRowGrid.h"
#include "dom/DomViewSwitches.h"

#include <cstdint>
#include <optional>

class QPainter;

namespace veltrane {

class DomFrameProfile;
class LadderTextImages;

class DomScrolledStrips {
public:
    struct Frame {
        const DomRowGrid& grid;
        const DomFrameLayout& layout;
        int surfaceWidth = 0;
        const DomViewSwitches& switches;
        const DomPaintSnapshot& snapshot;
        const DomPrintMemory& prints;
        // Where the prints strip centres before the grid has rows.
        double reference = 0;
        // What the footprint column shows (its width is the layout's panel).
        const DomFootprintSource& footprint;
        double visiblePoc = 0;
        const DomGammaLevels& gamma;
        bool lightTheme = false;
        int64_t nowMs = 0;
    };

    // Draws the strips; the frame's stage under way in `stage` ends once the strips
    // beside the rows are drawn, and the footprint band is timed on its own in `profile`.
    void paint(QPainter& painter, const Frame& frame, LadderTextImages& images, DomFrameProfile* profile,
               std::optional<ProfileScope>& stage);

    // The footprint column's paints as the last frame left them.
    const DomFootprintColumn& footprintColumn() const { return footprintColumn_; }
    // The multi-window profile's volume by row key, windows of 2, 5, 15 and 30 minutes.
    const DomMtfWindows& mtf() const { return mtf_; }

private:
    DomFootprintColumn footprintColumn_;
    DomMtfWindows mtf_;
};

} // namespace veltrane
