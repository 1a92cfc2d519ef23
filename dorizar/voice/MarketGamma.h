// A market's dealer-gamma picture as studies read it: immutable once published and
// shared by pointer, so a reader never needs a lock to walk it.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>

namespace veltrane::studies {

struct MarketGammaStrike {
    double strike = 0.0;
    double netGex = 0.0;
    double callGex = 0.0;
    double putGex = 0.0;
    double netGexVol = 0.0;
    double zeroDteGex = 0.0;
};

struct MarketGammaLevel {
    double price = 0.0;
    int32_t kind = 0;  // the DorizarGexLevel type
    QString label;
};

struct MarketGamma {
    QList<MarketGammaStrike> strikes;  // ascending by strike, at most 512
    QList<MarketGammaLevel> levels;    // publisher's order, at most 64
    int32_t droppedStrikes = 0;
    int32_t droppedLevels = 0;
    double totalGex = 0.0;
    bool hasTotalGex = false;
    double zeroDtePct = -1.0;  // below 0: not given
    double spot = 0.0;         // 0: not given
    int32_t regime = 0;        // 0 not stated, 1 positive, 2 negative
    bool hasCallPutGex = false;
    bool hasVolumeGex = false;
    bool hasZeroDteGex = false;
    int64_t asOfMs = 0;  // the server's computation time; 0 when unknown
    int64_t publishedMs = 0;
};

} // namespace veltrane::studies
