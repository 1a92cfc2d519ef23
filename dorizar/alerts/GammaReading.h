// One dealer-gamma reading of one symbol, as the gamma feed hands it to the book rules.
#pragma once

#include <QJsonObject>
#include <QString>

#include <cstdint>

namespace veltrane {

struct GammaReading {
    QString symbol;        // the armed rule's symbol text
    int64_t asOfMs = 0;    // when the backend computed the book; 0 when not stamped
    int64_t receivedMs = 0;
    QString regime;
    double netGamma = 0.0;
    bool hasNetGamma = false;
    double callWall = 0.0;
    double putWall = 0.0;
    double zeroGamma = 0.0;
    double zeroDteShare = -1.0;  // percent; below 0 when not given
};

// The reading of a decoded gamma payload for `symbol`: "updatedAt" (ISO, with or without
// milliseconds) as UTC ms, "regime", "totalGex", and the "callWall", "putWall" and
// "gexFlip" levels when above 0, "zeroDtePct". Numbers that are not finite are absent.
GammaReading gammaReadingFromPayload(const QJsonObject& payload, const QString& symbol, int64_t receivedMs);

} // namespace veltrane
