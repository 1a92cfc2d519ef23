// A dated mark or period on the chart's time axis, handed in per data source.
#pragma once

#include <QtGlobal>

#include <cstdint>

namespace veltrane {

struct TimeBand {
    qint64 fromMs = 0;
    // At or before `fromMs`: a single date at `fromMs`.
    qint64 toMs = 0;
    // 0 insider purchase, 1 insider sale, 2 buyback, 3 holdings added, 4 holdings cut.
    uint32_t kind = 0;

    bool isSpan() const { return toMs > fromMs; }
    bool operator==(const TimeBand& other) const
    {
        return fromMs == other.fromMs && toMs == other.toMs && kind == other.kind;
    }
};

} // namespace veltrane
