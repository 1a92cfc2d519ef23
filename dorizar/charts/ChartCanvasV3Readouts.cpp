// Where the written readouts open from: the price under the pointer; the chart menu's
// entries for them are ChartReadoutEntries'.
#include "charts/ChartCanvasV3.h"

namespace veltrane {

double ChartCanvasV3::readoutPriceAtY(float y) const
{
    if (!chartBarsOf(build_.workspace().get()) || frame_.visibleBarCount <= 0)
        return 0;
    return priceAtY(y);
}

} // namespace veltrane
