/*
 * Coarsens price rows so that they stay readable at the available height. aggregation_factor works
 * out how many ticks a displayed row must cover; merge_levels applies a factor to each list and
 * scales the tick size with it, so row times tick size still gives a price.
 */
#include "veltrane/core/tpo_v2/RowAggregation.h"

#include "tpo_v2/DayArithmetic.h"
#include "tpo_v2/Saturating.h"

#include <algorithm>
#include <cmath>

namespace veltrane::core::tpo_v2 {

uint32_t aggregation_factor(double tick_size, double price_range, double profile_height_px,
                            double min_row_height_px) noexcept {
    // Written as "not above 0" so NaN falls through to 1 as well.
    if (!(tick_size > 0) || !(price_range > 0) || !(profile_height_px > 0) || !(min_row_height_px > 0)) return 1;
    // A range of 100 with tick 0.5 makes 200 rows; in 400 px each gets 2 px, so a minimum of 5 px
    // needs a factor of ceil(2.5) = 3.
    const double ticks = price_range / tick_size;
    const double rows = ticks > 1.0 ? ticks : 1.0;
    const double pixelsPerRow = profile_height_px / rows;
    if (pixelsPerRow >= min_row_height_px) return 1;
    const double factor = std::ceil(min_row_height_px / pixelsPerRow);
    // Also catches infinity and NaN, whose cast to an integer would be undefined.
    if (!(factor < kMaxAggregation)) return kMaxAggregation;
    return factor > 1.0 ? static_cast<uint32_t>(factor) : 1;
}

std::vector<CandleLevel> merge_level_list(std::span<const CandleLevel> levels, uint32_t factor) {
    std::vector<CandleLevel> out(levels.begin(), levels.end());
    if (factor <= 1) return out;
    // With factor 4, rows 4 to 7 become row 1 and rows -4 to -1 become row -1.
    for (CandleLevel& level : out) level.row = floorDiv(level.row, factor);
    // Stable so the sides are summed in the document's order.
    std::stable_sort(out.begin(), out.end(), [](const CandleLevel& a, const CandleLevel& b) { return a.row < b.row; });
    // Compacts in place: kept never passes i, so no unread level is overwritten.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (kept > 0 && out[kept - 1].row == out[i].row) {
            CandleLevel& into = out[kept - 1];
            into.buy += out[i].buy;
            into.sell += out[i].sell;
            into.trades = addSaturating(into.trades, out[i].trades);
        } else {
            out[kept++] = out[i];
        }
    }
    out.resize(kept);
    return out;
}

MergedLevels merge_levels(std::span<const std::vector<CandleLevel>> lists, double tick_size, uint32_t factor) {
    MergedLevels merged;
    merged.levels.reserve(lists.size());
    for (const auto& list : lists) merged.levels.push_back(merge_level_list(list, factor));
    merged.tick_size = factor >= 2 ? tick_size * factor : tick_size;
    return merged;
}

}  // namespace veltrane::core::tpo_v2
