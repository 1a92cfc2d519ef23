// One new fill taken from a broker's cumulative report of an order.
#pragma once

namespace veltrane {

struct FillClip {
    // 0: the report added no fill.
    int quantity = 0;
    double price = 0.0;
};

} // namespace veltrane
