// What the ladder's statistics box states: the symbol's session figures the shell hands
// over, and the edge hint looked up for them, with when and for how many trades it was.
#pragma once

#include "journal/TradeStats.h"
#include "zorevav/EdgeHint.h"

#include <cstdint>

namespace veltrane {

struct DomStatsSource {
    SymbolSessionStats sessionStats;
    EdgeHint edge;
    int64_t edgeMs = 0;
    // The session trades the edge was looked up for; -1 for none.
    int edgeTrades = -1;
};

} // namespace veltrane
