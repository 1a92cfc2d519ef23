/*
 * Reduces each footprint bar to one summary in input order, summing buy and sell over its levels
 * and copying the POC and largest level volume as already stored.
 */
#include "dom/DomBarSummaries.h"

namespace veltrane {

std::vector<FootprintBarSummary> summarizeFootprintBars(const std::vector<FootprintBar>& bars, bool keepFlags)
{
    std::vector<FootprintBarSummary> summaries;
    summaries.reserve(bars.size());
    for (const FootprintBar& bar : bars) {
        FootprintBarSummary summary;
        summary.timeKey = bar.timeKey;
        for (const DomBuySell& cell : bar.levels) {
            summary.buy += cell.buy;
            summary.sell += cell.sell;
        }
        summary.levels = int(bar.levels.size());
        summary.pocKey = bar.pocKey;
        summary.maxLevelVolume = bar.maxLevelVolume;
        summary.high = bar.high;
        summary.low = bar.low;
        // With keepFlags off the flag is false for every bar, whatever the source holds.
        summary.flag = keepFlags && bar.flag;
        summaries.push_back(summary);
    }
    return summaries;
}

} // namespace veltrane
