#pragma once

// Bars, contexts and comparisons the built-in study tests share: bars from close lists
// or from whole OHLC rows, a study created through the registry with some inputs set,
// and a value list compared entry by entry with NaN standing for "no value".

#include "studies/Study.h"
#include "studies/StudyRegistry.h"

#include "TestNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace veltrane::testing_support {

inline constexpr int64_t kBuiltinBarStart = 1'700'006'400; // a whole UTC day, 00:00

// One bar a minute from a whole UTC day; open = high = low = close.
inline std::vector<studies::Bar> closeBars(const std::vector<double>& closes)
{
    std::vector<studies::Bar> bars(closes.size());
    for (size_t i = 0; i < closes.size(); ++i) {
        const double c = closes[i];
        bars[i] = {.time = kBuiltinBarStart + 60 * int64_t(i), .open = c, .high = c, .low = c, .close = c,
                   .altClose = c, .volume = 100};
    }
    return bars;
}

struct OhlcRow {
    double open, high, low, close, volume;
};

inline std::vector<studies::Bar> ohlcBars(const std::vector<OhlcRow>& rows)
{
    std::vector<studies::Bar> bars(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const OhlcRow& r = rows[i];
        bars[i] = {.time = kBuiltinBarStart + 60 * int64_t(i), .open = r.open, .high = r.high, .low = r.low,
                   .close = r.close, .altClose = r.close, .volume = r.volume};
    }
    return bars;
}

inline studies::StudyContext builtinContext(const std::vector<studies::Bar>& bars, int32_t sessionHour = 0)
{
    return {.bars = bars.data(), .count = bars.size(), .tickSize = 0.25, .lastBarClosed = true,
            .sessionHour = sessionHour, .barSeconds = 60, .derived = nullptr};
}

inline std::unique_ptr<studies::Study> builtinStudy(
    const char* typeId, std::initializer_list<std::pair<const char*, studies::InputValue>> inputs = {})
{
    std::unique_ptr<studies::Study> study = studies::StudyRegistry::instance().create(typeId);
    if (study) {
        for (const auto& [key, value] : inputs)
            study->values[key] = value;
    }
    return study;
}

inline studies::InputValue intInput(int64_t i)
{
    return {.kind = studies::InputKind::Int, .i = i};
}

inline studies::InputValue realInput(double d)
{
    return {.kind = studies::InputKind::Real, .d = d};
}

inline studies::InputValue boolInput(bool b)
{
    return {.kind = studies::InputKind::Bool, .b = b};
}

inline studies::InputValue sourceInput(studies::PriceSource source)
{
    return {.kind = studies::InputKind::Source, .source = source};
}

// Computes a fresh output of the study over the bars.
inline studies::StudyOutput computeBuiltin(studies::Study& study, const std::vector<studies::Bar>& bars,
                                           int32_t sessionHour = 0)
{
    studies::StudyOutput out;
    study.compute(builtinContext(bars, sessionHour), 0, out);
    return out;
}

// Equal lengths, NaN where expected is NaN, the same infinity, within 1e-9 elsewhere.
inline void expectValues(const std::vector<double>& actual, const std::vector<double>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        if (std::isnan(expected[i]))
            EXPECT_TRUE(std::isnan(actual[i])) << "bar " << i << " holds " << actual[i];
        else if (std::isinf(expected[i]))
            EXPECT_EQ(actual[i], expected[i]) << "bar " << i;
        else
            EXPECT_NEAR(actual[i], expected[i], 1e-9) << "bar " << i;
    }
}

inline size_t leadingNaNs(const std::vector<double>& values)
{
    size_t n = 0;
    while (n < values.size() && std::isnan(values[n]))
        ++n;
    return n;
}

inline std::vector<std::string> subgraphNames(const studies::StudyOutput& out)
{
    std::vector<std::string> names;
    for (const studies::Subgraph& line : out.subgraphs)
        names.push_back(line.name);
    return names;
}

inline std::vector<double> levelPrices(const studies::StudyOutput& out)
{
    std::vector<double> prices;
    for (const studies::StudyLevel& level : out.levels)
        prices.push_back(level.price);
    return prices;
}

} // namespace veltrane::testing_support
