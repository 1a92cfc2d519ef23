// Where the walls and the zero-gamma level stood at one moment of the day.
#pragma once

namespace veltrane {

struct GexWallTrailPoint {
    double t = 0.0;  // ms since the epoch
    double callWall = 0.0;
    double putWall = 0.0;
    double zeroGamma = 0.0;
    double callWallVol = 0.0;
    double putWallVol = 0.0;

    friend bool operator==(const GexWallTrailPoint&, const GexWallTrailPoint&) = default;
};

} // namespace veltrane
