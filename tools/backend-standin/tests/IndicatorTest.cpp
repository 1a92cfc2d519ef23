/*
 * Checks that panel answers follow from the clock and the seed. One test fixes the clock and
 * compares the heavy-truck-sales history with the summary fields sent beside it. The other starts
 * servers at one clock time with equal and different seeds and compares their raw bodies.
 */
#include "IndicatorReplies.h"
#include "StandinTestSupport.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace veltrane::standin {
namespace {

using testing::HttpClient;
using testing::endpoint;
using testing::startStandin;

// 2024-06-30 13:30 UTC: the history ends with May 2024.
TEST(IndicatorReplyTest, HeavyTruckSalesServesTenLiveYearsEndingLastMonth)
{
    StandinOptions options;
    // A constant clock keeps the last complete month the same on whatever day the test runs.
    options.clockMs = [] { return testing::kStartMs; };
    const std::unique_ptr<BackendStandin> standin = startStandin(options);
    HttpClient http;
    const testing::Response response = http.get(endpoint(*standin, QStringLiteral("/api/panels/heavy-truck-sales")));
    ASSERT_EQ(response.status, 200);
    const QJsonObject answer = response.json();
    EXPECT_EQ(answer.value("data_state").toString(), QStringLiteral("live"));
    EXPECT_EQ(answer.value("as_of").toString(), QStringLiteral("2024-05"));
    const QJsonArray spark = answer.value("spark").toArray();
    const QJsonArray dates = answer.value("spark_dates").toArray();
    // Both sizes are asserted, as first() and last() are read below. June 2014 to May 2024, both
    // included, makes 120 months.
    ASSERT_EQ(spark.size(), kIndicatorHistoryMonths);
    ASSERT_EQ(dates.size(), kIndicatorHistoryMonths);
    EXPECT_EQ(dates.first().toString(), QStringLiteral("2014-06"));
    EXPECT_EQ(dates.last().toString(), QStringLiteral("2024-05"));
    // The headline value is the newest point of the series, and the range below must be that of
    // the points actually sent.
    EXPECT_DOUBLE_EQ(answer.value("value").toDouble(), spark.last().toDouble());
    double lo = spark.first().toDouble();
    double hi = lo;
    for (const QJsonValue& v : spark) {
        lo = std::min(lo, v.toDouble());
        hi = std::max(hi, v.toDouble());
    }
    EXPECT_DOUBLE_EQ(answer.value("range_lo").toDouble(), lo);
    EXPECT_DOUBLE_EQ(answer.value("range_hi").toDouble(), hi);
    // The same month's figures from a later clock in that month.
    EXPECT_EQ(heavyTruckSalesAnswer(testing::kStartMs - 86'400'000LL * 20), answer);
}

// Answers made before the seeded generators follow the seed like the rest: one seed gives
// one answer in every process, another seed another one.
TEST(IndicatorReplyTest, OlderAnswersFollowTheStandinsSeed)
{
    // One hour before the servers' clock, in seconds, so the moment asked about already lies in
    // their past.
    const qint64 t = testing::kStartMs / 1000 - 3600;
    for (const QString& path : {QStringLiteral("/api/panels/heavy-truck-sales"),
                                QStringLiteral("/api/chart/similar?symbol=ES&t=%1&k=30&n=25").arg(t)}) {
        SCOPED_TRACE(path.toStdString());
        const auto first = testing::startStandinAt(testing::kStartMs, 7);
        const auto again = testing::startStandinAt(testing::kStartMs, 7);
        const auto other = testing::startStandinAt(testing::kStartMs, 8);
        HttpClient http;
        const testing::Response answer = http.get(endpoint(*first, path));
        ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
        // The bodies are compared byte for byte, so the order of fields and the way numbers are
        // printed must repeat as well.
        EXPECT_EQ(http.get(endpoint(*again, path)).body, answer.body);
        EXPECT_NE(http.get(endpoint(*other, path)).body, answer.body);
    }
}

}  // namespace
}  // namespace veltrane::standin
