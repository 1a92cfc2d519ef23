// The multi-window profile's volume by row key over the last 2, 5, 15 and 30 minutes of
// prints, and the clock and row step it was last summed at: it is summed again only once
// the step changed or enough time passed.
#pragma once

#include <QHash>

#include <array>
#include <cstdint>

namespace veltrane {

struct DomMtfWindows {
    std::array<QHash<int64_t, double>, 4> volume;
    int64_t builtMs = 0;
    double builtStep = 0;
};

} // namespace veltrane
