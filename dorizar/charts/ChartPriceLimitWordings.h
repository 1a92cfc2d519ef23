// The chart's price-limit line in its four wordings, longest first, so a frame draws the
// longest that fits, and the key (language, symbol, minute) they were worded for.
#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>

namespace veltrane {

struct ChartPriceLimitWordings {
    std::array<QByteArray, 4> lines;
    // 0 forces a rebuild.
    uint64_t key = 0;
};

} // namespace veltrane
