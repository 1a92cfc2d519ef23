// The ladder's view switches: which columns, strips and overlays it draws.
#pragma once

namespace veltrane {

struct DomViewSwitches {
    bool depthProfile = true;
    bool gex = true;
    bool volumeBuckets = false;
    bool tapeStrip = false;
    bool reconTape = false;
    bool cumDepth = false;
    bool footprint = true;
    bool clusterBubbles = false;
    bool mtfVa = false;
    bool mag7 = true;
};

} // namespace veltrane
