// What the ladder derives from its symbol's kind when the symbol changes: the cluster grid
// and thresholds and how many prints fade.
#pragma once

namespace veltrane {

struct DomSymbolConstants {
    bool isCrypto = false;
    int clusterGridTicks = 1;
    int fadePrints = 100;
    int clusterStaleFactor = 10;
    double clusterBigVolume = 275;
    double clusterMinPrint = 0;
};

} // namespace veltrane
