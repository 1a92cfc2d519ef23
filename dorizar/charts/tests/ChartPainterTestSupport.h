// What the painter tests draw through: 20 px bar slots over a plot 200 px tall for the
// prices 110 down to 90 (10 px a unit).
#pragma once

#include "charts/ChartViewport.h"

namespace veltrane::testing_support {

inline ChartViewport painterTestViewport()
{
    ChartViewport vp;
    vp.height = 200;
    vp.priceTop = 110;
    vp.priceRange = 20;
    vp.barWidth = 20;
    return vp;
}

} // namespace veltrane::testing_support
