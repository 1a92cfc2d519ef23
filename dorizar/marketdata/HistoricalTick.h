// One recorded trade of a past window, as the backend's replay service returns it.
#pragma once

#include <QMetaType>

#include <cstdint>

namespace veltrane {

struct HistoricalTick {
    int64_t tsMs = 0; // trade time, ms since the epoch
    double price = 0;
    double size = 0;
    bool isBuy = false; // buyer-initiated

    friend bool operator==(const HistoricalTick&, const HistoricalTick&) = default;
};

} // namespace veltrane

Q_DECLARE_METATYPE(veltrane::HistoricalTick)
