/*
 * Builds one session's profile from a window of candles and their price levels. The levels are
 * folded into volume rows sorted by price, which yield the total, the busiest row and the value
 * area around it; the initial balance, bar periods and TPO profile come from the candles alone.
 * The helpers read first elements unchecked, so build_session_profile rules out an empty window
 * and empty rows before calling them.
 */
#include "veltrane/core/tpo_v2/SessionProfile.h"

#include "veltrane/core/tpo_v2/algorithms/ValueArea.h"

#include "tpo_v2/Saturating.h"

#include <algorithm>
#include <cmath>

namespace veltrane::core::tpo_v2 {

namespace {

constexpr int64_t kInitialBalanceSeconds = 3600;
constexpr int64_t kBarPeriodSeconds = 1800;

// One level's contribution as a row of its own; none when it adds nothing.
std::optional<VolumeRow> levelRow(const CandleLevel& level) {
    const uint64_t buy = roundToU64(level.buy);
    const uint64_t sell = roundToU64(level.sell);
    // A level that traded without a whole unit of volume still shows on the profile.
    const uint64_t tradedOnly = buy == 0 && sell == 0 && level.trades > 0 ? 1 : 0;
    if (buy == 0 && sell == 0 && tradedOnly == 0) return std::nullopt;
    const uint64_t volume = addSaturating(addSaturating(buy, sell), tradedOnly);
    // The initialiser is positional, with sell ahead of buy; the final 1 counts this level.
    return VolumeRow{level.row, volume, sell, buy, 1};
}

void foldInto(VolumeRow& into, const VolumeRow& from) {
    into.volume = addSaturating(into.volume, from.volume);
    into.buy = addSaturating(into.buy, from.buy);
    into.sell = addSaturating(into.sell, from.sell);
    into.levels = addSaturating(into.levels, from.levels);
}

// All contributions sorted once and folded by row: inserting rows one by one
// into the sorted array is quadratic in the number of distinct prices.
// Saturating sums of unsigned values do not depend on their order.
std::vector<VolumeRow> volumeRows(std::span<const std::vector<CandleLevel>> levels) {
    std::size_t levelCount = 0;
    for (const auto& list : levels) levelCount += list.size();
    std::vector<VolumeRow> rows;
    rows.reserve(levelCount);
    for (const auto& list : levels) {
        for (const CandleLevel& level : list) {
            if (const auto r = levelRow(level)) rows.push_back(*r);
        }
    }
    std::sort(rows.begin(), rows.end(), [](const VolumeRow& a, const VolumeRow& b) { return a.row < b.row; });
    // Equal rows are neighbours after the sort, so comparing with the last kept row is enough.
    // Rows 5, 5, 7 end as 5, 7 with kept = 2.
    std::size_t kept = 0;
    for (const VolumeRow& r : rows) {
        if (kept > 0 && rows[kept - 1].row == r.row) {
            foldInto(rows[kept - 1], r);
        } else {
            rows[kept++] = r;
        }
    }
    rows.resize(kept);
    // The profile outlives this call; keep it the size of its rows, not its levels.
    rows.shrink_to_fit();
    return rows;
}

// Needs at least one row, because front, back and the vpoc lookup are read without a check.
void fillVolumeStats(SessionProfile& p, double tick) {
    std::vector<uint64_t> volumes;
    volumes.reserve(p.volume_rows.size());
    for (std::size_t i = 0; i < p.volume_rows.size(); ++i) {
        const uint64_t v = p.volume_rows[i].volume;
        volumes.push_back(v);
        p.total_volume = addSaturating(p.total_volume, v);
        // Strictly greater keeps the lowest row on ties.
        if (v > p.max_row_volume) {
            p.max_row_volume = v;
            p.vpoc_index = i;
        }
    }
    const uint64_t target = roundToU64(static_cast<double>(p.total_volume) * kValueAreaShare);
    const ValueAreaRange va = expand_value_area(volumes, p.vpoc_index, target);
    // These are positions in volume_rows, not price rows; the prices below are looked up through
    // them.
    p.val_index = va.low;
    p.vah_index = va.high;

    // A row covers the prices from row * tick up to one tick more, so lows take the bottom edge,
    // highs the top edge and the vpoc the middle. With tick 0.5, row 200 spans 100.0 to 100.5 and
    // its vpoc is 100.25.
    const auto price = [tick](int64_t row) { return static_cast<double>(row) * tick; };
    p.price_low = price(p.volume_rows.front().row);
    p.price_high = price(p.volume_rows.back().row) + tick;
    p.vpoc = price(p.volume_rows[p.vpoc_index].row) + 0.5 * tick;
    p.vah = price(p.volume_rows[p.vah_index].row) + tick;
    p.val = price(p.volume_rows[p.val_index].row);
}

void fillInitialBalance(SessionProfile& p, std::span<const Candle> candles) {
    const int64_t t0 = candles.front().time;
    for (const Candle& c : candles) {
        // A candle 3599 seconds after the first one counts, one at 3600 does not. Skipping instead
        // of stopping means the candles need not be in time order.
        if (subSaturating(c.time, t0) >= kInitialBalanceSeconds) continue;
        // NaN is left out because std::max would give a result that depends on argument order; if
        // every high is NaN, ib_high stays unset.
        if (!std::isnan(c.high)) p.ib_high = p.ib_high ? std::max(*p.ib_high, c.high) : c.high;
        if (!std::isnan(c.low)) p.ib_low = p.ib_low ? std::min(*p.ib_low, c.low) : c.low;
    }
}

uint32_t distinctBarPeriods(std::span<const Candle> candles) {
    const int64_t t0 = candles.front().time;
    std::vector<int64_t> periods;
    periods.reserve(candles.size());
    // Offsets of 0, 600, 1800 and 5400 seconds give periods 0, 0, 1 and 3, so the result is 3:
    // gaps are not counted. Times before the first candle fall into period 0.
    for (const Candle& c : candles) periods.push_back(std::max<int64_t>(subSaturating(c.time, t0), 0) / kBarPeriodSeconds);
    // std::unique drops only adjacent duplicates, hence the sort.
    std::sort(periods.begin(), periods.end());
    return toU32Saturating(static_cast<std::size_t>(std::unique(periods.begin(), periods.end()) - periods.begin()));
}

void fillTpo(SessionProfile& p, std::span<const Candle> candles, double tick, int64_t period_s) {
    p.tpo = build_tpo_profile(candles, tick, period_s);
    // Without a TPO profile the three TPO prices are left as they were; the session profile is
    // still returned.
    if (!p.tpo) return;
    const auto price = [tick](const TpoRow& r) { return static_cast<double>(r.row) * tick; };
    p.tpoc = price(p.tpo->rows[p.tpo->tpoc_index]) + 0.5 * tick;
    p.tpo_vah = price(p.tpo->rows[p.tpo->vah_index]) + tick;
    p.tpo_val = price(p.tpo->rows[p.tpo->val_index]);
}

}  // namespace

std::optional<SessionProfile> build_session_profile(std::span<const Candle> candles,
                                                    std::span<const std::vector<CandleLevel>> levels,
                                                    const SessionWindow& window, double tick_size, int64_t period_s) {
    // The negated comparison turns away a NaN tick size too.
    if (!(tick_size > 0) || period_s < 1 || window.start >= window.end) return std::nullopt;
    // Candles and levels are matched by index, so the window must fit in both; together with start
    // < end this keeps the subspans in range and non-empty.
    if (window.end > candles.size() || window.end > levels.size()) return std::nullopt;
    const std::size_t count = window.end - window.start;
    const auto windowCandles = candles.subspan(window.start, count);

    SessionProfile p;
    p.volume_rows = volumeRows(levels.subspan(window.start, count));
    // A session in which no level adds volume has no profile.
    if (p.volume_rows.empty()) return std::nullopt;
    fillVolumeStats(p, tick_size);
    if (p.total_volume == 0) return std::nullopt;
    fillInitialBalance(p, windowCandles);
    p.bar_period_count = distinctBarPeriods(windowCandles);
    fillTpo(p, windowCandles, tick_size, period_s);
    p.day = window.day;
    p.label = window.label;
    p.tick_size = tick_size;
    return p;
}

}  // namespace veltrane::core::tpo_v2
