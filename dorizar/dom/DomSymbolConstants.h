// What the ladder derives from its symbol's kind when the symbol changes: the cluster grid
// and thresholds and how many prints fade.
#pragma once

#include <QString>

namespace veltrane {

struct DomSymbolConstants {
    // ES and NQ have their own; a crypto market clusters every tick and never calls a size big.
    static DomSymbolConstants forSymbol(const QString& symbol);

    bool isCrypto = false;
    int clusterGridTicks = 1;
    int fadePrints = 100;
    int clusterStaleFactor = 10;
    double clusterBigVolume = 275;
    double clusterMinPrint = 0;
};

} // namespace veltrane
