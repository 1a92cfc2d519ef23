// The overlay objects a chart wires, handed out together to be read: the market context
// it is pushed, the trading lines, the film's marks, the Session Stats box, the price-limit
// wordings, the shelf cache, the gamma labels and the naked POCs the last paint drew. Each
// owns its data; the chart alone writes to them.
#pragma once

#include "charts/ChartGammaLabels.h"
#include "charts/ChartMarketLevels.h"
#include "charts/ChartPriceLimitWordings.h"
#include "charts/ChartReplayMarks.h"
#include "charts/ChartSessionStatsBox.h"
#include "charts/ChartShelfCache.h"
#include "charts/ChartTradingLayer.h"
#include "charts/ChartVolumeProfiles.h"

#include <QList>

namespace veltrane {

struct ChartOverlayObjects {
    const ChartMarketLevels& market;
    const ChartTradingLayer& trading;
    const ChartReplayMarks& film;
    const ChartSessionStatsBox& sessionStats;
    const ChartPriceLimitWordings& priceLimits;
    const ChartShelfCache& shelves;
    const ChartGammaLabels& gammaLabels;
    const QList<ChartNakedPocLine>& nakedPocs;
};

} // namespace veltrane
