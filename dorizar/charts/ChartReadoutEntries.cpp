/*
 * Builds up to two menu actions, each holding its own copy of the callback and of the index or
 * price it will pass on.
 */
#include "charts/ChartReadoutEntries.h"

#include "marketdata/PriceFormat.h"
#include "ui/Translate.h"

#include <QAction>
#include <QMenu>

namespace veltrane {

namespace {

constexpr char kAutopsyEntryText[] = "Autopsy This Bar…";
constexpr char kDossierEntryText[] = "Price Dossier at %1…";

} // namespace

void ChartReadoutEntries::add(QMenu* menu, int64_t barIndex, double price, const QString& symbol, QObject* context,
                              const Opens& opens)
{
    if (!menu)
        return;
    // Index 0 is a real bar, so a negative one means none; a NaN price fails its test below as
    // well.
    if (barIndex >= 0)
        menu->addAction(QString::fromUtf8(kAutopsyEntryText), context,
                        [open = opens.autopsy, barIndex] { open(barIndex); });
    if (price > 0)
        menu->addAction(translate(QString::fromUtf8(kDossierEntryText)).arg(formatPriceForSymbol(price, symbol)),
                        context, [open = opens.dossier, price] { open(price); });
}

} // namespace veltrane
