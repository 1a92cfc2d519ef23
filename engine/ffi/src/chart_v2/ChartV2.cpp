#include "veltrane/chart_v2.h"

#include "Guard.h"
#include "Memory.h"
#include "ComputeInput.h"
#include "EngineArray.h"
#include "records/ChartJson.h"
#include "veltrane/core/PriceGrid.h"
#include "veltrane/core/chart_v2/algorithms/ClimaxTiers.h"
#include "veltrane/core/chart_v2/algorithms/SwingLevels.h"

#include <cmath>
#include <limits>
#include <span>
#include <vector>

namespace veltrane::ffi {

namespace {

namespace chart = core::chart_v2;

constexpr std::string_view kChartV2Prefix = "chart_v2: ";

ChartV2Bar candleOf(const ChartJsonBar& in, double haOpen, uint8_t tier) {
    const double haClose = (in.open + in.high + in.low + in.close) * 0.25;
    ChartV2Bar out{};
    out.time = in.time;
    out.ha_open = haOpen;
    // fmax/fmin take the other side when one is NaN; ha_close takes no part.
    out.ha_high = std::fmax(in.high, haOpen);
    out.ha_low = std::fmin(in.low, haOpen);
    out.ha_close = haClose;
    out.close = in.close;
    out.open = in.open;
    out.high = in.high;
    out.low = in.low;
    out.volume = in.volume;
    out.buy_volume = in.buyVolume;
    out.sell_volume = in.sellVolume;
    out.climax_tier = tier;
    return out;
}

EngineArray<ChartV2Bar> buildCandles(const std::vector<ChartJsonBar>& bars) {
    EngineArray<ChartV2Bar> out(bars.size());
    chart::CvdRsi rsi;
    double haOpen = bars.front().open;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const ChartJsonBar& bar = bars[i];
        out[i] = candleOf(bar, haOpen, chart::climaxTier(rsi.next(bar.buyVolume, bar.sellVolume)));
        haOpen = (out[i].ha_open + out[i].ha_close) * 0.5;
    }
    return out;
}

void setPriceRange(std::span<const ChartV2Bar> bars, ChartV2Result& result) {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    for (const ChartV2Bar& bar : bars) {
        low = std::fmin(low, bar.ha_low);
        high = std::fmax(high, bar.ha_high);
    }
    result.price_low = low;
    result.price_high = high;
}

std::vector<chart::SwingPoint> swingPointsOf(const std::vector<ChartJsonBar>& bars) {
    std::vector<double> highs;
    std::vector<double> lows;
    highs.reserve(bars.size());
    lows.reserve(bars.size());
    for (const ChartJsonBar& bar : bars) {
        highs.push_back(bar.high);
        lows.push_back(bar.low);
    }
    return chart::findSwingPoints(highs, lows);
}

EngineArray<ChartV2SwingLevel> buildSwingLevels(const std::vector<ChartJsonBar>& bars, double tickSize) {
    std::vector<chart::SwingLevel> found;
    std::vector<chart::FootprintLevel> rows;
    for (const chart::SwingPoint& point : swingPointsOf(bars)) {
        rows.clear();
        for (const ChartJsonLevel& level : bars[point.barIndex].levels) {
            rows.push_back({core::priceToRow(level.price, tickSize), level.buyVolume, level.sellVolume,
                            level.tradeCount});
        }
        const auto barIndex = static_cast<uint32_t>(point.barIndex);
        if (auto swing = chart::swingLevelAt(barIndex, rows, tickSize)) found.push_back(*swing);
    }
    EngineArray<ChartV2SwingLevel> out(found.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        out[i] = {found[i].barIndex, found[i].price, found[i].buyVolume, found[i].sellVolume,
                  static_cast<uint8_t>(found[i].sellDominant ? 1 : 0)};
    }
    return out;
}

ChartV2Result* compute(const char* symbolArg, const char* chartJson, double tickSize) {
    requireTickSize(kChartV2Prefix, tickSize);
    const std::string_view symbol = requireText(kChartV2Prefix, symbolArg, "symbol");
    const ChartJsonRoot root = readChartResponse(kChartV2Prefix, chartJson);

    EngineArray<ChartV2Bar> bars = buildCandles(root.ohlc);
    EngineArray<ChartV2SwingLevel> swings = buildSwingLevels(root.ohlc, tickSize);
    EngineArray<char> symbolCopy = copyToEngine(symbol);
    auto* result = newRecord<ChartV2Result>();

    result->tick_size = tickSize;
    setPriceRange(std::span(bars.data(), bars.size()), *result);
    result->bar_count = bars.size();
    result->swing_level_count = swings.size();
    ChartV2Owned& owned = result->engine_private;
    owned.bars_capacity = owned.bars_length = bars.size();
    owned.swing_levels_capacity = owned.swing_levels_length = swings.size();
    owned.symbol_length = symbolCopy.size();
    result->bars = owned.bars_start = bars.release();
    result->swing_levels = owned.swing_levels_start = swings.release();
    result->symbol = owned.symbol_start = symbolCopy.release();
    return result;
}

}  // namespace

}  // namespace veltrane::ffi

using namespace veltrane;

extern "C" {

ChartV2Result* veltrane_chart_v2_compute(const char* symbol, const char* chart_json, double tick_size) {
    return ffi::guarded<ChartV2Result*>(
        nullptr, [&] { return ffi::compute(symbol, chart_json, tick_size); }, ffi::kChartV2Prefix);
}

void veltrane_chart_v2_free(ChartV2Result* result) {
    if (!result) return;
    const ChartV2Owned& owned = result->engine_private;
    ffi::engineFree(owned.bars_start);
    ffi::engineFree(owned.swing_levels_start);
    ffi::engineFree(owned.symbol_start);
    ffi::destroyRecord(result);
}

}  // extern "C"
