#include "MacroSheetReplies.h"
#include "SeriesDocument.h"
#include "StandinTestSupport.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace veltrane::standin {
namespace {

using testing::HttpClient;
using testing::endpoint;
using testing::startStandin;

// 2024-06-30 (a Sunday) 13:30 UTC: weekly prints end on Friday 2024-06-21, monthly ones in May.
TEST(MacroSheetReplyTest, EnergySeriesAnswerLiveWithHistoriesEndingBeforeTheClock)
{
    StandinOptions options;
    // The clock is fixed because the expected dates are literals; with a moving clock the last
    // weekly or monthly print would drift away from them.
    options.clockMs = [] { return testing::kStartMs; };
    const std::unique_ptr<BackendStandin> standin = startStandin(options);
    HttpClient http;
    struct Case {
        const char* path;
        const char* asOf;
        int points;
        const char* suffix;
    };
    for (const Case& c : {Case{"/api/panels/crude-production", "2024-06-21", kWeeklyPoints, "mb/d"},
                          Case{"/api/panels/cushing-stocks", "2024-06-21", kWeeklyPoints, "mb"},
                          Case{"/api/panels/diesel-price", "2024-06-21", kWeeklyPoints, "/gal"},
                          Case{"/api/panels/electricity-retail-price", "2024-05", kMonthlyPoints, "c/kWh"}}) {
        SCOPED_TRACE(c.path);
        const testing::Response response = http.get(endpoint(*standin, QString::fromLatin1(c.path)));
        // A failed ASSERT leaves the whole test, so the remaining cases and the 404 check are then
        // not run.
        ASSERT_EQ(response.status, 200);
        const QJsonObject answer = response.json();
        EXPECT_EQ(answer.value("data_state").toString(), QStringLiteral("live"));
        EXPECT_EQ(answer.value("as_of").toString(), QString::fromLatin1(c.asOf));
        EXPECT_EQ(answer.value("suffix").toString(), QString::fromLatin1(c.suffix));
        const QJsonArray spark = answer.value("spark").toArray();
        const QJsonArray dates = answer.value("spark_dates").toArray();
        // Both lengths are settled before last() is called, which needs a non-empty array.
        ASSERT_EQ(spark.size(), c.points);
        ASSERT_EQ(dates.size(), c.points);
        EXPECT_EQ(dates.last().toString(), QString::fromLatin1(c.asOf));
        EXPECT_DOUBLE_EQ(answer.value("value").toDouble(), spark.last().toDouble());
        // The strict comparison also catches missing fields: both would read as 0, and 0 < 0
        // fails.
        EXPECT_LT(answer.value("range_lo").toDouble(), answer.value("range_hi").toDouble());
    }
    EXPECT_EQ(http.get(endpoint(*standin, QStringLiteral("/api/panels/crude-nothing"))).status, 404);
}

TEST(MacroSheetReplyTest, TheRefiningTableCarriesGroupedLiveRows)
{
    StandinOptions options;
    options.clockMs = [] { return testing::kStartMs; };
    const std::unique_ptr<BackendStandin> standin = startStandin(options);
    HttpClient http;
    const testing::Response response = http.get(endpoint(*standin, QStringLiteral("/api/panels/eia-refining-table")));
    ASSERT_EQ(response.status, 200);
    const QJsonArray rows = response.json().value("rows").toArray();
    // Checked first because the loop over an empty array would pass without testing anything.
    ASSERT_EQ(rows.size(), 7);
    EXPECT_EQ(rows.first().toObject().value("group").toString(), QStringLiteral("INPUTS"));
    EXPECT_EQ(rows.last().toObject().value("label").toString(), QStringLiteral("Distillate stocks"));
    for (const QJsonValue& row : rows) {
        EXPECT_EQ(row.toObject().value("data_state").toString(), QStringLiteral("live"));
        EXPECT_EQ(row.toObject().value("spark").toArray().size(), kWeeklyPoints);
    }
}

}  // namespace
}  // namespace veltrane::standin
