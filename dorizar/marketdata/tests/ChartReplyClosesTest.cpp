/*
 * Checks that chartReplyCloses gives no value for a body that is not a JSON object, but an empty
 * list for an object without bars, and that it passes on the entries of ohlc without judging them.
 */
#include "marketdata/ChartReplyCloses.h"

#include <gtest/gtest.h>

#include <utility>

namespace veltrane {
namespace {

TEST(ChartReplyClosesTest, BodiesThatAreNoObjectReadAsNothing)
{
    for (const char* body : {"", "not json", R"([{"time":60,"close":1}])", R"({"ohlc":[)"}) {
        SCOPED_TRACE(body);
        EXPECT_FALSE(chartReplyCloses(QByteArray(body)).has_value());
    }
}

// Every bar comes back in order, the odd ones too: which bars count is the caller's rule.
TEST(ChartReplyClosesTest, EveryBarReadsAsItStandsInOrder)
{
    struct Case {
        const char* body;
        std::vector<std::pair<double, double>> closes;
    };
    // A missing or non-numeric field reads as 0, and text is not converted, so "60" gives 0. Even
    // the bare 3 yields a pair of zeros, which keeps one result for each entry.
    const Case cases[] = {
        {R"({})", {}},
        {R"({"ohlc":{}})", {}},
        {R"({"ohlc":[{"time":120,"close":5001.25},{"time":60,"close":5000}]})", {{120, 5001.25}, {60, 5000}}},
        {R"({"ohlc":[{"time":-5,"close":0},{"close":7},{"time":"60","close":"7"},3]})", {{-5, 0}, {0, 7}, {0, 0}, {0, 0}}},
        {R"({"ohlc":[{"time":1e13,"close":1e-3}]})", {{1e13, 1e-3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const auto closes = chartReplyCloses(QByteArray(c.body));
        ASSERT_TRUE(closes.has_value());
        std::vector<std::pair<double, double>> read;
        for (const ChartReplyClose& bar : *closes)
            read.emplace_back(bar.time, bar.close);
        EXPECT_EQ(read, c.closes);
    }
}

} // namespace
} // namespace veltrane
