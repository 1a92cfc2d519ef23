// The chart response document read by the chart, footprint and TPO
// computations: the bars of one symbol, each optionally with its footprint.
#pragma once

#include "veltrane/core/json/Reader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace veltrane::ffi {

// One footprint row as the feed sent it (not yet snapped to the tick grid).
struct ChartJsonLevel {
    double price = 0.0;
    double buyVolume = 0.0;
    double sellVolume = 0.0;
    uint32_t tradeCount = 0;
    bool operator==(const ChartJsonLevel&) const = default;

    static constexpr std::string_view kJsonName = "ChartJsonLevel";
    static constexpr auto jsonFields() {
        return std::tuple{json::required("p", &ChartJsonLevel::price),
                          json::field("bv", &ChartJsonLevel::buyVolume),
                          json::field("sv", &ChartJsonLevel::sellVolume),
                          json::field("tc", &ChartJsonLevel::tradeCount)};
    }
};

struct ChartJsonBar {
    int64_t time = 0;
    double open = 0.0;
    double high = 0.0;
    double low = 0.0;
    double close = 0.0;
    double volume = 0.0;
    double buyVolume = 0.0;
    double sellVolume = 0.0;
    std::vector<ChartJsonLevel> levels;
    bool operator==(const ChartJsonBar&) const = default;

    static constexpr std::string_view kJsonName = "ChartJsonBar";
    static constexpr auto jsonFields() {
        return std::tuple{json::required("time", &ChartJsonBar::time),
                          json::required("open", &ChartJsonBar::open),
                          json::required("high", &ChartJsonBar::high),
                          json::required("low", &ChartJsonBar::low),
                          json::required("close", &ChartJsonBar::close),
                          json::required("volume", &ChartJsonBar::volume),
                          json::field("buy_volume", &ChartJsonBar::buyVolume),
                          json::field("sell_volume", &ChartJsonBar::sellVolume),
                          json::field("levels", &ChartJsonBar::levels)};
    }
};

// The document's own "symbol" is read (it must be text or null) but every
// computation labels its result with the symbol argument instead.
struct ChartJsonRoot {
    std::optional<std::string> symbol;
    std::vector<ChartJsonBar> ohlc;
    bool operator==(const ChartJsonRoot&) const = default;

    static constexpr std::string_view kJsonName = "ChartJsonRoot";
    static constexpr auto jsonFields() {
        return std::tuple{json::nullable("symbol", &ChartJsonRoot::symbol),
                          json::required("ohlc", &ChartJsonRoot::ohlc)};
    }
};

// Argument checks shared by the chart, footprint and TPO computations, in the
// order they run. Every failure text begins with `prefix` ("chart_v2: ").

// A tick size must be a finite number above 0.
void requireTickSize(std::string_view prefix, double tickSize);
// Reads the document of the "chart_json" argument (NUL-terminated UTF-8) and refuses a
// response without bars: the read every computation of a chart document runs.
ChartJsonRoot readChartResponse(std::string_view prefix, const char* chartJson);

}  // namespace veltrane::ffi
