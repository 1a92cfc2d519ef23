// Where the written readouts open from: the bar and price under the pointer, the chart
// menu's entries for them, and the touch summaries the dossier grades levels by.
#include "charts/ChartCanvasV3.h"

#include "marketdata/PriceFormat.h"
#include "ui/Translate.h"

#include <QAction>
#include <QMenu>

namespace veltrane {

namespace {

constexpr char kAutopsyEntryText[] = "Autopsy This Bar…";
constexpr char kDossierEntryText[] = "Price Dossier at %1…";

} // namespace

double ChartCanvasV3::readoutPriceAtY(float y) const
{
    if (!chartBarsOf(build_.workspace().get()) || frame_.visibleBarCount <= 0)
        return 0;
    return priceAtY(y);
}

void ChartCanvasV3::addReadoutEntries(QMenu* menu, const QPoint& pos)
{
    if (!menu)
        return;
    const int64_t bar = ChartCrosshairReadout::barAtX(axesFrame(), float(pos.x()));
    const double price = readoutPriceAtY(float(pos.y()));
    if (bar >= 0)
        menu->addAction(QString::fromUtf8(kAutopsyEntryText), this, [this, bar] { openCandleAutopsy(bar); });
    if (price > 0)
        menu->addAction(translate(QString::fromUtf8(kDossierEntryText)).arg(formatPriceForSymbol(price, identity_.symbol)), this,
                        [this, price] { openPriceDossier(price); });
}

} // namespace veltrane
