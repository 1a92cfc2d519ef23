// One economic event as the charts mark it on their time axis.
#pragma once

#include <QString>

#include <cstdint>

namespace veltrane {

struct ChartEconEvent {
    int64_t timeMs = 0;
    QString title;
    // The calendar's importance; 3 is high impact.
    uint8_t importance = 0;
    QString actual;
    QString expected;
    QString prior;

    // The calendar's highest importance.
    bool highImpact() const { return importance >= 3; }

    friend bool operator==(const ChartEconEvent&, const ChartEconEvent&) = default;
};

} // namespace veltrane
