// One strike row of a market's dealer-gamma picture, as the gamma feed decodes it.
#pragma once

namespace veltrane {

struct GexStrike {
    double strike = 0.0;
    double netGex = 0.0;
    double callGex = 0.0;
    double putGex = 0.0;
    double callGexVol = 0.0;
    double putGexVol = 0.0;
    double netGexVol = 0.0;
    double zeroDteGex = 0.0;
    double callDex = 0.0;
    double putDex = 0.0;
    double netDex = 0.0;
    double callDexVol = 0.0;
    double putDexVol = 0.0;
    double netDexVol = 0.0;
    // Filled by the gamma views' own history fetch; 0 from the live feed.
    double callOi = 0.0;
    double putOi = 0.0;
    double vanna = 0.0;
    double charm = 0.0;

    friend bool operator==(const GexStrike&, const GexStrike&) = default;
};

} // namespace veltrane
