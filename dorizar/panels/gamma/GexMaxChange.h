// One of the largest recent per-strike gamma changes of a market, over a window of minutes.
#pragma once

#include <QString>

#include <cstdint>

namespace veltrane {

struct GexMaxChange {
    int32_t windowMin = 0;
    double strike = 0.0;
    double delta = 0.0;
    QString basis;  // the backend's word for what changed, as sent

    friend bool operator==(const GexMaxChange&, const GexMaxChange&) = default;
};

} // namespace veltrane
