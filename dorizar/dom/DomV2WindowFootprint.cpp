// The footprint column at the ladder's left: the bars it shows this frame (one-minute bars,
// aggregated ones or renko bricks); DomFootprintColumn paints them.
#include "dom/DomV2Window.h"

namespace veltrane {

void DomV2Window::paintFootprintColumn(QPainter& painter)
{
    if (!switches_.footprint || !DomFootprintColumn::hasRoom(grid_, frameLayout_.footprintPanel))
        return;
    DomFootprintFrame frame;
    frame.width = frameLayout_.footprintPanel;
    frame.waiting = prints_.footprintBars().empty();
    frame.drawBars = !frame.waiting || (settings_.fpBrick > 0 && !renko_.empty());
    frame.nodes = switches_.clusterBubbles;
    // Aggregated and renko bars are built for this frame; one-minute bars are read in place.
    std::vector<FootprintBar> built;
    if (frame.drawBars && (settings_.fpBrick > 0 || settings_.fpTimeframeMin >= 2)) {
        built = settings_.fpBrick > 0 ? renkoBricks() : prints_.footprintBarsOf(settings_.fpTimeframeMin);
        for (const FootprintBar& bar : built)
            frame.bars.push_back(&bar);
    } else if (frame.drawBars) {
        for (const FootprintBar& bar : prints_.footprintBars())
            frame.bars.push_back(&bar);
    }
    footprintColumn_.paint(painter, grid_, frame, textImages_);
}

} // namespace veltrane
