// The Price Dossier, read once from what the chart holds when it opens.
#include "charts/ChartCanvasV3.h"

#include "charts/ChartReadoutDialog.h"
#include "charts/ChartReadouts.h"
#include "ui/ParentedModal.h"

namespace veltrane {

void ChartCanvasV3::openPriceDossier(double price)
{
    const PriceDossierInputs inputs = priceDossierInputs(build_, identity_, live_.lastPrice, live_.prints(), inputs_.levels,
                                                         drawingPainter_.summaries(), market_);
    if (std::unique_ptr<ChartReadoutDialog> dialog = makePriceDossier(inputs, price, this))
        execParentedDialog(dialog.release());
}

} // namespace veltrane
