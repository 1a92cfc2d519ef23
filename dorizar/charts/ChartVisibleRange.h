// The low and high of the bars in view, the price scale's automatic range before padding.
#pragma once

#include "charts/ChartFrameLayout.h"

#include <cstdint>

namespace veltrane {

class ChartWorkspaceBuild;

// Guarantees: a range read again is the one last computed only while the workspace (its
// generation), the window of bars and the choice of plain or secondary prices are the
// same; any change reads the bars anew.
class ChartVisibleRange {
public:
    // The lowest low and highest high of `count` bars from `first` (the plain prices'
    // slots when `secondary`); an empty window gives the inverted sentinel range.
    PriceRange of(const ChartWorkspaceBuild& build, uint64_t first, int64_t count, bool secondary);

private:
    uint64_t workspaceGeneration_ = 0;
    uint64_t first_ = 0;
    int64_t count_ = 0;
    bool secondary_ = false;
    bool valid_ = false;
    PriceRange range_;
};

} // namespace veltrane
