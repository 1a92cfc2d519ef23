// The Price Dossier, read once from what the chart holds when it opens.
#include "charts/ChartCanvasV3.h"

#include "charts/ChartReadoutDialog.h"
#include "charts/ChartReadouts.h"
#include "ui/ParentedModal.h"

#include <limits>

namespace veltrane {

std::unique_ptr<ChartReadoutDialog> ChartCanvasV3::buildPriceDossier(double price)
{
    const ChartV2Result* bars = chartBarsOf(build_.workspace().get());
    if (!bars)
        return nullptr;
    PriceDossierInputs inputs;
    inputs.symbol = identity_.symbol;
    inputs.tickSize = identity_.tickSize;
    inputs.lastPrice = live_.lastPrice;
    inputs.bars = std::span<const ChartV2Bar>(bars->bars, size_t(bars->bar_count));
    if (bars->swing_levels && bars->swing_level_count > 0)
        inputs.clusters = std::span<const ChartV2SwingLevel>(bars->swing_levels, size_t(bars->swing_level_count));
    inputs.levels = inputs_.levels;
    inputs.touchSummaries = drawingPainter_.summaries();
    inputs.periodLevels = market_.periodLevels();
    inputs.gexLevels = market_.gexLevels();
    inputs.sessionTemplate = identity_.sessionTemplate;
    inputs.prints =
        live_.printsBetween(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
    return makePriceDossier(inputs, price, this);
}

void ChartCanvasV3::openPriceDossier(double price)
{
    if (std::unique_ptr<ChartReadoutDialog> dialog = buildPriceDossier(price))
        execParentedDialog(dialog.release());
}

} // namespace veltrane
