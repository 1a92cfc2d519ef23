// The estimated customer positioning at one strike, signed per side.
#pragma once

namespace veltrane {

struct GexPositioningStrike {
    double strike = 0.0;
    double callSigned = 0.0;
    double putSigned = 0.0;
    double netSigned = 0.0;
    double vol = 0.0;

    friend bool operator==(const GexPositioningStrike&, const GexPositioningStrike&) = default;
};

} // namespace veltrane
