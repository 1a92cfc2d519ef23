// The delayed estimate of customer positioning of a market, per strike.
#pragma once

#include "panels/gamma/GexPositioningStrike.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace veltrane {

struct GexPositioning {
    // The estimate is published this many minutes late unless the answer says otherwise.
    static constexpr int32_t kDefaultDelayedMin = 15;

    int64_t asOfMs = 0;
    int32_t delayedMin = kDefaultDelayedMin;
    QList<GexPositioningStrike> strikes;
    QString source;           // the instrument the estimate was measured on
    double scaleRatio = 0.0;  // 0: not scaled

    friend bool operator==(const GexPositioning&, const GexPositioning&) = default;
};

} // namespace veltrane
