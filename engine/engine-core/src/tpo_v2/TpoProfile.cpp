/*
 * Builds a price profile of one candle series: it records for each price row in which time periods
 * a candle touched it, then finds the busiest row, the value area around it and the single prints.
 * Rows gather in an ordered map, so the vector copied from it runs from the lowest row to the
 * highest, and the indexes in the profile point into that vector. The counts must be complete
 * before the value area and single prints are worked out.
 */
#include "veltrane/core/tpo_v2/TpoProfile.h"

#include "veltrane/core/PriceGrid.h"
#include "veltrane/core/tpo_v2/algorithms/ValueArea.h"

#include "tpo_v2/Saturating.h"

#include <algorithm>
#include <map>
#include <string>

namespace veltrane::core::tpo_v2 {

namespace {

using RowMap = std::map<int64_t, TpoRow>;

void markRows(RowMap& rows, int64_t from, int64_t to, int64_t period) {
    const uint64_t bit = uint64_t{1} << period;
    // Both ends are included, and the test at the bottom leaves before r steps past the end, so
    // even the largest int64_t row does not overflow.
    for (int64_t r = from;; ++r) {
        const auto [it, added] = rows.try_emplace(r, TpoRow{r});
        if (added && rows.size() > kMaxTpoRowsPerProfile) throw TpoRowLimitError();
        TpoRow& row = it->second;
        // Several candles of one period may touch a row; the bit lets the period count once.
        if (!(row.periods & bit)) {
            row.periods |= bit;
            row.count = addSaturating(row.count, 1u);
        }
        if (r == to) break;
    }
}

void markSinglePrints(std::vector<TpoRow>& rows) {
    for (std::size_t i = 1; i + 1 < rows.size(); ++i) {
        if (rows[i].count == 1 && rows[i - 1].count >= 2 && rows[i + 1].count >= 2) rows[i].single_print = 1;
    }
}

}  // namespace

TpoRowLimitError::TpoRowLimitError()
    : std::length_error("session TPO profile exceeds " + std::to_string(kMaxTpoRowsPerProfile) + " rows") {}

std::optional<TpoProfile> build_tpo_profile(std::span<const Candle> candles, double tick_size, int64_t period_s) {
    if (!(tick_size > 0) || candles.empty() || period_s < 1) return std::nullopt;
    const int64_t t0 = candles.front().time;
    RowMap rowMap;
    int64_t lastPeriod = -1;
    for (const Candle& c : candles) {
        // Times before the first candle fall into period 0. With 1800-second periods, a candle
        // 3700 seconds after the first is in period 2.
        const int64_t period = std::max<int64_t>(subSaturating(c.time, t0), 0) / period_s;
        // markRows shifts a 64-bit one by this number, so the limit has to stay below 64.
        if (period > kMaxTpoPeriod) continue;
        const int64_t r1 = priceToRow(c.high, tick_size);
        const int64_t r2 = priceToRow(c.low, tick_size);
        const int64_t from = std::min(r1, r2);
        const int64_t to = std::max(r1, r2);
        // Unsigned difference cannot overflow for to >= from.
        if (static_cast<uint64_t>(to) - static_cast<uint64_t>(from) >= kMaxTpoRowsPerCandle) continue;
        markRows(rowMap, from, to, period);
        lastPeriod = std::max(lastPeriod, period);
    }
    if (rowMap.empty()) return std::nullopt;

    TpoProfile profile;
    profile.rows.reserve(rowMap.size());
    for (const auto& [row, tpo] : rowMap) profile.rows.push_back(tpo);
    profile.period_count = static_cast<uint32_t>(lastPeriod + 1);

    std::vector<uint64_t> counts;
    counts.reserve(profile.rows.size());
    for (std::size_t i = 0; i < profile.rows.size(); ++i) {
        const uint32_t count = profile.rows[i].count;
        counts.push_back(count);
        profile.total = addSaturating<uint64_t>(profile.total, count);
        // Strictly greater keeps the lowest row on ties.
        if (count > profile.max_count) {
            profile.max_count = count;
            profile.tpoc_index = i;
        }
    }
    const uint64_t target = roundToU64(static_cast<double>(profile.total) * kValueAreaShare);
    const ValueAreaRange va = expand_value_area(counts, profile.tpoc_index, target);
    profile.val_index = va.low;
    profile.vah_index = va.high;
    markSinglePrints(profile.rows);
    return profile;
}

}  // namespace veltrane::core::tpo_v2
