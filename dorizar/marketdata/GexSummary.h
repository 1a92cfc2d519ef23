// The regime, spot and totals of a market's dealer-gamma picture.
#pragma once

#include <QString>

namespace veltrane {

struct GexSummary {
    QString regime;            // "positive" or "negative"; other texts are carried as sent
    double zeroDtePct = -1.0;  // below 0: not given
    double spot = 0.0;         // 0: not given
    QString updatedAt;         // ISO 8601, with or without milliseconds
    double totalGex = 0.0;
    bool hasTotalGex = false;

    friend bool operator==(const GexSummary&, const GexSummary&) = default;
};

} // namespace veltrane
