// The drawings computed from the loaded bars rather than from their anchors alone: the
// zigzag, the anchored VWAP and the fixed-range volume profile. Pure functions over the
// workspace's bars (oldest first); outputs keep their capacity between frames.
#pragma once

#include "engine/ChartV2Workspace.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace veltrane {

// "reversalPct" (at most 0 means 3) and "depth" (at least 1) of a ZIGZAG's params_json.
struct ZigZagParams {
    double reversalPct = 3.0;
    int depth = 3;
};
ZigZagParams zigZagParams(const QString& paramsJson);

struct ZigZagPivot {
    int64_t bar = 0;
    double price = 0;
};
// Alternating highs and lows, oldest first; none under three bars.
void zigZagPivots(const ChartV2Bar* bars, int64_t count, const ZigZagParams& params, std::vector<ZigZagPivot>& out);

// The bar an anchor time lands on: the first at or after it (the last bar when none is),
// or the bar before that one when it is at least as close in time. -1 without bars.
int64_t anchorBarForTime(const ChartV2Bar* bars, int64_t count, int64_t timeMs);

struct AnchoredVwapPoint {
    int64_t bar = 0;
    double vwap = 0;
};
struct AnchoredVwapSeries {
    int64_t anchorBar = -1;
    bool anchorInView = false;
    // The VWAP of the last bar accumulated; 0 when none was.
    double lastVwap = 0;
    // The bars from the first in view onwards.
    std::vector<AnchoredVwapPoint> points;
};
// Accumulates from the anchor bar to the last bar in view.
void anchoredVwapSeries(const ChartV2Bar* bars, int64_t count, int64_t anchorMs, int64_t firstInView,
                        int64_t visibleCount, AnchoredVwapSeries& out);

// "rows" (6..120, default 24) and "va" (30..100 percent, default 70) of a VPVR.
struct RangeProfileParams {
    int rows = 24;
    double valueArea = 0.70;
};
RangeProfileParams rangeProfileParams(const QString& paramsJson);

struct RangeProfile {
    double low = 0;
    double high = 0;
    double rowHeight = 0;
    // Volume per row, lowest row first.
    std::vector<double> rows;
    int pocRow = -1;
    int valueAreaTopRow = -1;
    int valueAreaBottomRow = -1;
    double valueAreaTop = 0;
    double valueAreaBottom = 0;
    double pocPrice = 0;
};
// The bars whose times lie between the two anchors (inclusive, either order); false when
// they span no price range or hold no volume.
bool rangeVolumeProfile(const ChartV2Bar* bars, int64_t count, int64_t t1Ms, int64_t t2Ms,
                        const RangeProfileParams& params, RangeProfile& out);

} // namespace veltrane
