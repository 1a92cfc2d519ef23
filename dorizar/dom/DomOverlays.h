// What is drawn over the ladder's rows every frame: flow marks, the last click's echo, the
// stale book's dimming, working orders with their badges (the mouse's drag and cancel
// targets), bracket connectors, the armed hover, move and fill animations, the position
// and the banner that answers a refused click.
#pragma once

#include "dom/DomFlowDetector.h"
#include "dom/DomFrameLayout.h"
#include "dom/DomOrderDrag.h"
#include "dom/DomOrderMarks.h"
#include "dom/DomPointerState.h"
#include "dom/DomPressTargets.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class QPainter;

namespace veltrane {

class DomRowGrid;

// An order badge's distance from its reference in the instrument's format, "+" or "-" in
// front unless it rounds to nothing ("0.00", never "-0.00").
QString orderDistanceText(double price, double reference, const QString& symbol);

class DomOverlays {
public:
    // How long a move or a fill is animated.
    static constexpr int64_t kAnimationMs = 650;

    // What the overlays are drawn from, read during one paint and kept by none.
    struct Inputs {
        const DomFrameLayout& layout;
        const DomRowGrid& grid;
        const DomFlowDetector& detector;
        const DomOrderMarks& orders;
        const DomOrderDrag& drag;
        const DomPointerState& pointer;
        const DomPressTargets& targets;
        const QString& symbol;
        int64_t now = 0;
        int64_t detectorLastMs = 0;
        int64_t lastBookMs = 0;
        bool hasBook = false;
        bool armed = false;
        double lastTradePrice = 0;
        double refPrice = 0;
        int surfaceWidth = 0;
        QString banner; // the refused click's answer; empty for none
    };

    // Everything over the rows, the refusal banner last; each working order's badge as a
    // drag and cancel target into `markers`, in order.
    static void paint(QPainter& painter, const Inputs& in, std::vector<DomOrderMarker>& markers);
    // The banner centred under the header, or under the rows' top once rows are laid out.
    static void paintRefusalBanner(QPainter& painter, const QString& text, float rowsTop, int surfaceWidth);
    // A row for a marker label on one side: the row itself when free, else the nearest free
    // row away from the ladder's middle; with none free, the row itself, unclaimed. Rows
    // outside 0..rows - 1 come back unchanged.
    static int claimMarkerRow(std::array<bool, kDomMaxRows>& taken, int row, int rows);
};

} // namespace veltrane
