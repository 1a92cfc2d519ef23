// The cumulative depth column of one frame: each row's running size outward from the
// touch, the largest of them, and the rows of the best bid and the best ask.
#pragma once

#include <vector>

namespace veltrane {

struct DomCumulativeDepth {
    std::vector<double> values;
    double max = 0;
    int firstBidRow = -1;
    int lastAskRow = -1;
};

} // namespace veltrane
