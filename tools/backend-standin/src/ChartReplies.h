// GET /api/chart: time bars ("resolution", with "days" or a "from"/"to" page), volume bars
// with footprint levels ("bar=volume"), and tick, second, renko, point-and-figure and range
// bars ("bar=..."). Bars before a tape began come from its price walks, later ones from its
// prints, so the last bar's close is the latest print.
#pragma once

#include "HttpMessage.h"
#include "MarketData.h"

#include <optional>

namespace veltrane::standin {

class Market;
class MarketTape;

HttpReply chartReply(Market& market, const HttpRequest& request);
// GET /api/chart/levels: last and this week's point of control and value area
// ("pw", "cw": {"poc", "vah", "val"}) and this week's open ("weekOpen"); weeks begin on
// Monday 00:00 UTC. A week without volume is left out.
HttpReply periodLevelsReply(Market& market, const HttpRequest& request);

// Bars of one resolution opening in [fromS, toS): the walk before the tape, the prints after.
std::vector<Bar> timeBars(const MarketTape& tape, qint64 resolutionS, qint64 fromS, qint64 toS, bool withLevels);

// The highest high and the lowest low of the daily chart's last year, today's bar included,
// as rows: the one 52-week range every reply shows.
struct YearRange {
    int64_t high = 0;
    int64_t low = 0;
};
YearRange yearRangeOf(const MarketTape& tape, qint64 nowS);

// "1m", "15m", "4h", "1D", "1W" in seconds; nothing for any other id.
std::optional<qint64> resolutionSeconds(const QString& id);

}  // namespace veltrane::standin
