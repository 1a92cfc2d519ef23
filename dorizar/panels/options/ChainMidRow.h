// One strike of the last chain built, scaled into the builder symbol's price units.
#pragma once

namespace veltrane {

struct ChainMidRow {
    double listedStrike = 0.0;
    double scaledStrike = 0.0;
    double callMid = 0.0;  // 0 unless both call bid and ask are above 0
    double putMid = 0.0;
};

} // namespace veltrane
