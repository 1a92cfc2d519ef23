// The chart's price axis: the range on screen, the automatic fit's zoom and offset, and
// whether the trader holds a range of their own.
#pragma once

namespace veltrane {

struct ChartPriceScale {
    // The automatic range's zoom, 0.2..8, and how far its centre was moved.
    double scaleFactor = 1.0;
    double centerOffset = 0.0;
    // A held range the wheel, drag and automatic fit leave alone.
    bool manual = false;
    bool manualRangeSet = false;
    double low = 0.0;
    double high = 1.0;
    // The base of a percent or indexed scale: the close of the first bar in view when the
    // scale first needs one.
    double percentBase = 0.0;
};

} // namespace veltrane
