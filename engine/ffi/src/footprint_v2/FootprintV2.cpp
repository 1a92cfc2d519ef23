#include "veltrane/footprint_v2.h"

#include "Guard.h"
#include "Memory.h"
#include "ComputeInput.h"
#include "EngineArray.h"
#include "records/ChartJson.h"
#include "veltrane/core/PriceGrid.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace veltrane::ffi {

namespace {

constexpr std::string_view kFootprintV2Prefix = "footprint_v2: ";

// A level of the document with its tick row and position, sorted by row and
// then by position so that merging adds volumes in document order.
struct PlacedLevel {
    int64_t row;
    std::size_t position;
    bool operator<(const PlacedLevel& other) const {
        return row != other.row ? row < other.row : position < other.position;
    }
};

uint32_t saturatingAdd(uint32_t a, uint32_t b) {
    const uint32_t sum = a + b;
    return sum < a ? std::numeric_limits<uint32_t>::max() : sum;
}

std::size_t totalLevelCount(const std::vector<ChartJsonBar>& bars) {
    std::size_t total = 0;
    for (const ChartJsonBar& bar : bars) total += bar.levels.size();
    return total;
}

// Rows in ascending order, equal rows in document order. Feeds usually list
// levels already ascending or descending, so those skip the general sort.
void sortByRow(std::vector<PlacedLevel>& levels) {
    const auto byRow = [](const PlacedLevel& a, const PlacedLevel& b) { return a.row < b.row; };
    if (std::is_sorted(levels.begin(), levels.end(), byRow)) return;
    const auto byRowDescending = [](const PlacedLevel& a, const PlacedLevel& b) { return a.row > b.row; };
    if (!std::is_sorted(levels.begin(), levels.end(), byRowDescending)) {
        std::sort(levels.begin(), levels.end());
        return;
    }
    std::reverse(levels.begin(), levels.end());
    // Reversing also turned runs of one row around; put them back in document order.
    for (auto run = levels.begin(); run != levels.end();) {
        const auto end = std::find_if(run, levels.end(), [&](const PlacedLevel& l) { return l.row != run->row; });
        std::reverse(run, end);
        run = end;
    }
}

// Writes the bar's merged rows, lowest first, at `out`; returns how many.
std::size_t mergeRows(const ChartJsonBar& bar, double tickSize, std::vector<PlacedLevel>& scratch,
                      FootprintV2Level* out) {
    scratch.clear();
    for (std::size_t i = 0; i < bar.levels.size(); ++i) {
        scratch.push_back({core::priceToRow(bar.levels[i].price, tickSize), i});
    }
    sortByRow(scratch);
    std::size_t count = 0;
    for (std::size_t i = 0; i < scratch.size(); ++i) {
        const ChartJsonLevel& level = bar.levels[scratch[i].position];
        if (i == 0 || scratch[i].row != scratch[i - 1].row) {
            out[count++] = {core::rowToPrice(scratch[i].row, tickSize), 0.0, 0.0, 0};
        }
        FootprintV2Level& row = out[count - 1];
        row.buy_volume += level.buyVolume;
        row.sell_volume += level.sellVolume;
        row.trade_count = saturatingAdd(row.trade_count, level.tradeCount);
    }
    return count;
}

// Lowest-priced row among those with the largest total; 0 when none is above 0.
uint32_t pointOfControl(const FootprintV2Level* rows, std::size_t count) {
    double bestTotal = 0.0;
    uint32_t best = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double total = rows[i].buy_volume + rows[i].sell_volume;
        if (total > bestTotal) {
            bestTotal = total;
            best = static_cast<uint32_t>(i);
        }
    }
    return best;
}

FootprintV2Bar footprintBarOf(const ChartJsonBar& in, const FootprintV2Level* rows, std::size_t count) {
    double rowsBuy = 0.0;
    double rowsSell = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        rowsBuy += rows[i].buy_volume;
        rowsSell += rows[i].sell_volume;
    }
    FootprintV2Bar out{};
    out.time = in.time;
    out.open = in.open;
    out.high = in.high;
    out.low = in.low;
    out.close = in.close;
    out.volume = in.volume;
    // Each side falls back to its rows on its own.
    out.buy_volume = in.buyVolume > 0.0 ? in.buyVolume : rowsBuy;
    out.sell_volume = in.sellVolume > 0.0 ? in.sellVolume : rowsSell;
    out.delta = out.buy_volume - out.sell_volume;
    out.poc_index = pointOfControl(rows, count);
    out.levels = count ? rows : nullptr;
    out.level_count = count;
    return out;
}

struct FootprintBuild {
    EngineArray<FootprintV2Bar> bars;
    EngineArray<FootprintV2Level> levels;  // every bar's rows, one after another
    std::size_t levelsUsed = 0;
    double totalVolume = 0.0;
    double cumulativeDelta = 0.0;
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
};

FootprintBuild buildFootprint(const std::vector<ChartJsonBar>& bars, double tickSize, std::size_t levelCapacity) {
    FootprintBuild build{EngineArray<FootprintV2Bar>(bars.size()), EngineArray<FootprintV2Level>(levelCapacity)};
    std::vector<PlacedLevel> scratch;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const ChartJsonBar& bar = bars[i];
        FootprintV2Level* rows = build.levels.data() + build.levelsUsed;
        const std::size_t count = bar.levels.empty() ? 0 : mergeRows(bar, tickSize, scratch, rows);
        build.levelsUsed += count;
        build.bars[i] = footprintBarOf(bar, rows, count);
        build.totalVolume += bar.volume;
        build.cumulativeDelta += build.bars[i].delta;
        if (bar.low < build.low) build.low = bar.low;
        if (bar.high > build.high) build.high = bar.high;
    }
    return build;
}

FootprintV2Result* compute(const char* symbolArg, const char* chartJson, double tickSize) {
    requireTickSize(kFootprintV2Prefix, tickSize);
    const std::string_view symbol = requireText(kFootprintV2Prefix, symbolArg, "symbol");
    const ChartJsonRoot root = readChartResponse(kFootprintV2Prefix, chartJson);
    const std::size_t levelCapacity = totalLevelCount(root.ohlc);
    if (levelCapacity == 0) {
        fail(kInvalidArgument, std::string(kFootprintV2Prefix) + "no bar had any per-level VAP rows — feed lacks footprint data");
    }

    FootprintBuild build = buildFootprint(root.ohlc, tickSize, levelCapacity);
    EngineArray<char> symbolCopy = copyToEngine(symbol);
    auto* result = newRecord<FootprintV2Result>();

    result->tick_size = tickSize;
    result->price_low = build.low;
    result->price_high = build.high;
    result->cumulative_delta = build.cumulativeDelta;
    result->total_volume = build.totalVolume;
    result->bar_count = build.bars.size();
    FootprintV2Owned& owned = result->engine_private;
    owned.bars_capacity = owned.bars_length = build.bars.size();
    owned.levels_capacity = build.levels.size();
    owned.levels_length = build.levelsUsed;
    owned.symbol_length = symbolCopy.size();
    result->bars = owned.bars_start = build.bars.release();
    owned.levels_start = build.levels.release();
    result->symbol = owned.symbol_start = symbolCopy.release();
    return result;
}

}  // namespace

}  // namespace veltrane::ffi

using namespace veltrane;

extern "C" {

FootprintV2Result* veltrane_footprint_v2_compute(const char* symbol, const char* chart_json, double tick_size) {
    return ffi::guarded<FootprintV2Result*>(
        nullptr, [&] { return ffi::compute(symbol, chart_json, tick_size); }, ffi::kFootprintV2Prefix);
}

void veltrane_footprint_v2_free(FootprintV2Result* result) {
    if (!result) return;
    const FootprintV2Owned& owned = result->engine_private;
    ffi::engineFree(owned.bars_start);
    ffi::engineFree(owned.levels_start);
    ffi::engineFree(owned.symbol_start);
    ffi::destroyRecord(result);
}

}  // extern "C"
