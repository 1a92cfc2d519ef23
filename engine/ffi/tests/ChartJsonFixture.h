// Seeded chart response documents for the chart, footprint and TPO tests and
// benchmarks: a random walk of bars on a tick grid, optionally with buy/sell
// volume and footprint levels. Bars can be edited before writing, so a test
// can shape exactly the highs, lows or levels it is about.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace veltrane::testing {

struct FixtureLevel {
    double price = 0.0;
    double buyVolume = 0.0;
    double sellVolume = 0.0;
    uint32_t tradeCount = 0;
};

struct FixtureBar {
    int64_t time = 0;
    double open = 0.0;
    double high = 0.0;
    double low = 0.0;
    double close = 0.0;
    double volume = 0.0;
    // Written only when set, so documents without flow volume can be made.
    std::optional<double> buyVolume;
    std::optional<double> sellVolume;
    // Written as "levels" only when present (an empty list is written as []).
    std::optional<std::vector<FixtureLevel>> levels;
};

struct ChartFixtureOptions {
    uint64_t seed = 1;
    std::size_t barCount = 100;
    std::size_t levelsPerBar = 0;  // 0: bars carry no "levels" key
    double tickSize = 0.25;
    double startPrice = 4500.0;
    int64_t startTime = 1'700'000'000;
    int64_t barSeconds = 60;
    bool withFlowVolume = true;  // "buy_volume" and "sell_volume"
};

// SplitMix64: the same sequence on every platform and standard library.
class FixtureRandom {
public:
    explicit FixtureRandom(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform integer in [lo, hi].
    int64_t between(int64_t lo, int64_t hi) {
        return lo + static_cast<int64_t>(next() % static_cast<uint64_t>(hi - lo + 1));
    }

private:
    uint64_t state_;
};

inline std::vector<FixtureBar> generateBars(const ChartFixtureOptions& options) {
    FixtureRandom random(options.seed);
    const double tick = options.tickSize;
    int64_t closeRow = std::llround(options.startPrice / tick);
    std::vector<FixtureBar> bars;
    bars.reserve(options.barCount);
    for (std::size_t i = 0; i < options.barCount; ++i) {
        const int64_t openRow = closeRow;
        closeRow = openRow + random.between(-8, 8);
        const int64_t lowRow = std::min(openRow, closeRow) - random.between(0, 4);
        const int64_t minSpan = static_cast<int64_t>(options.levelsPerBar) - 1;
        const int64_t highRow = std::max({std::max(openRow, closeRow) + random.between(0, 4), lowRow + minSpan});

        FixtureBar bar;
        bar.time = options.startTime + static_cast<int64_t>(i) * options.barSeconds;
        bar.open = static_cast<double>(openRow) * tick;
        bar.high = static_cast<double>(highRow) * tick;
        bar.low = static_cast<double>(lowRow) * tick;
        bar.close = static_cast<double>(closeRow) * tick;
        double buy = 0.0;
        double sell = 0.0;
        if (options.levelsPerBar > 0) {
            bar.levels.emplace();
            for (std::size_t k = 0; k < options.levelsPerBar; ++k) {
                const int64_t row = lowRow + static_cast<int64_t>(k) * (highRow - lowRow + 1) /
                                                 static_cast<int64_t>(options.levelsPerBar);
                FixtureLevel level{static_cast<double>(row) * tick, static_cast<double>(random.between(0, 400)),
                                   static_cast<double>(random.between(0, 400)),
                                   static_cast<uint32_t>(random.between(0, 60))};
                buy += level.buyVolume;
                sell += level.sellVolume;
                bar.levels->push_back(level);
            }
        } else {
            buy = static_cast<double>(random.between(0, 5000));
            sell = static_cast<double>(random.between(0, 5000));
        }
        bar.volume = buy + sell;
        if (options.withFlowVolume) {
            bar.buyVolume = buy;
            bar.sellVolume = sell;
        }
        bars.push_back(std::move(bar));
    }
    return bars;
}

namespace detail {

// Shortest text that reads back as the same double.
inline void appendNumber(std::string& out, double value) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

inline void appendNumber(std::string& out, int64_t value) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

inline void appendMember(std::string& out, const char* key, double value) {
    out.append(",\"").append(key).append("\":");
    appendNumber(out, value);
}

}  // namespace detail

inline std::string toChartJson(std::span<const FixtureBar> bars, std::optional<std::string> symbol = "ES") {
    std::string out;
    out.reserve(64 + bars.size() * 160);
    out.append("{");
    if (symbol) out.append("\"symbol\":\"").append(*symbol).append("\",");
    out.append("\"ohlc\":[");
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const FixtureBar& bar = bars[i];
        if (i) out.push_back(',');
        out.append("{\"time\":");
        detail::appendNumber(out, bar.time);
        detail::appendMember(out, "open", bar.open);
        detail::appendMember(out, "high", bar.high);
        detail::appendMember(out, "low", bar.low);
        detail::appendMember(out, "close", bar.close);
        detail::appendMember(out, "volume", bar.volume);
        if (bar.buyVolume) detail::appendMember(out, "buy_volume", *bar.buyVolume);
        if (bar.sellVolume) detail::appendMember(out, "sell_volume", *bar.sellVolume);
        if (bar.levels) {
            out.append(",\"levels\":[");
            for (std::size_t k = 0; k < bar.levels->size(); ++k) {
                const FixtureLevel& level = (*bar.levels)[k];
                if (k) out.push_back(',');
                out.append("{\"p\":");
                detail::appendNumber(out, level.price);
                detail::appendMember(out, "bv", level.buyVolume);
                detail::appendMember(out, "sv", level.sellVolume);
                out.append(",\"tc\":");
                detail::appendNumber(out, static_cast<int64_t>(level.tradeCount));
                out.push_back('}');
            }
            out.push_back(']');
        }
        out.push_back('}');
    }
    out.append("]}");
    return out;
}

inline std::string generateChartJson(const ChartFixtureOptions& options) {
    return toChartJson(generateBars(options));
}

// Flat bars: every open, high, low and close at `price`, volume 10, no flow
// volume, no levels. A base for tests that shape a few bars by hand.
inline std::vector<FixtureBar> flatBars(std::size_t count, double price = 100.0, int64_t startTime = 1'700'000'000) {
    std::vector<FixtureBar> bars(count);
    for (std::size_t i = 0; i < count; ++i) {
        bars[i].time = startTime + static_cast<int64_t>(i) * 60;
        bars[i].open = bars[i].high = bars[i].low = bars[i].close = price;
        bars[i].volume = 10.0;
    }
    return bars;
}

}  // namespace veltrane::testing
