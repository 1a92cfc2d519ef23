// The chart's layer switches: which of its heavier layers the pictures record.
#pragma once

namespace veltrane {

// Each change drops the layer pictures.
struct ChartLayerSwitches {
    bool heatmap = true;
    bool volumeProfile = true;
    bool sessionVolumeProfile = false;
    bool nakedPoc = false;
    bool developingVa = false;
    bool clusterBubbles = true;
    bool sessionStats = true;
    bool priceLimits = false;
};

} // namespace veltrane
