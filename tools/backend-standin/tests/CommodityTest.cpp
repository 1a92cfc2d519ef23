#include "SeriesDocument.h"
#include "StandinTestSupport.h"

#include <QDate>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane::standin {
namespace {

using testing::HttpClient;
using testing::endpoint;
using testing::startStandin;

std::unique_ptr<BackendStandin> standinAt(qint64 clockMs, uint32_t seed = StandinOptions{}.seed)
{
    StandinOptions options;
    options.seed = seed;
    options.clockMs = [clockMs] { return clockMs; };
    return startStandin(options);
}

QByteArray bodyOf(const BackendStandin& standin, const char* path)
{
    HttpClient http;
    const testing::Response response = http.get(endpoint(standin, QString::fromLatin1(path)));
    EXPECT_EQ(response.status, 200) << path;
    return response.body;
}

// The clock is Sunday 2024-06-30: daily prints end two weekdays back (Thursday), weekly ones
// on the Friday of the week before, monthly ones in May, quarterly ones in the first quarter.
TEST(CommodityReplyTest, EverySeriesIsLiveInItsUnitAtItsUsualLevelAndDatedForItsCadence)
{
    const std::unique_ptr<BackendStandin> standin = standinAt(testing::kStartMs);
    HttpClient http;
    struct Case {
        const char* path;
        const char* asOf;
        int points;
        const char* suffix;
        double lo;
        double hi;
    };
    const Case cases[] = {
        {"/api/panels/wti-spot", "2024-06-28", kDailyPoints, "/bbl", 40, 130},
        {"/api/panels/brent-spot", "2024-06-28", kDailyPoints, "/bbl", 40, 130},
        {"/api/panels/gasoline-crack", "2024-06-28", kDailyPoints, "/bbl", -8, 60},
        {"/api/panels/gas-price", "2024-06-21", kWeeklyPoints, "/gal", 2, 5},
        {"/api/panels/ethanol-production", "2024-06-21", kWeeklyPoints, "mb/d", 0.8, 1.3},
        {"/api/panels/electricity-generation", "2024-05", kMonthlyPoints, "TWh", 250, 450},
        {"/api/panels/gas-generation", "2024-05", kMonthlyPoints, "TWh", 70, 230},
        {"/api/panels/coal-generation", "2024-05", kMonthlyPoints, "TWh", 10, 110},
        {"/api/panels/nuclear-generation", "2024-05", kMonthlyPoints, "TWh", 50, 80},
        {"/api/panels/wind-generation", "2024-05", kMonthlyPoints, "TWh", 5, 75},
        {"/api/panels/solar-generation", "2024-05", kMonthlyPoints, "TWh", 0, 55},
        {"/api/panels/copper-ppi", "2024-05", kMonthlyPoints, "", 350, 620},
        {"/api/panels/lumber-ppi", "2024-05", kMonthlyPoints, "", 160, 350},
        {"/api/panels/corn-export-sales", "2024-06-21", kWeeklyPoints, "kt", -150, 3000},
        {"/api/panels/soybean-export-sales", "2024-06-21", kWeeklyPoints, "kt", -150, 3000},
        {"/api/panels/wheat-export-sales", "2024-06-21", kWeeklyPoints, "kt", -80, 1200},
        {"/api/panels/corn-stocks", "2024-01", kQuarterlyPoints, "bn bu", 0.8, 15},
        {"/api/panels/soybean-stocks", "2024-01", kQuarterlyPoints, "bn bu", 0.2, 5},
        {"/api/panels/wheat-stocks", "2024-01", kQuarterlyPoints, "bn bu", 0.4, 3},
        {"/api/panels/grain-transport", "2024-06-21", kWeeklyPoints, "kt", 0, 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const testing::Response response = http.get(endpoint(*standin, QString::fromLatin1(c.path)));
        ASSERT_EQ(response.status, 200);
        const QJsonObject answer = response.json();
        EXPECT_EQ(answer.value("data_state").toString(), QStringLiteral("live"));
        EXPECT_EQ(answer.value("as_of").toString(), QString::fromLatin1(c.asOf));
        EXPECT_EQ(answer.value("suffix").toString(), QString::fromLatin1(c.suffix));
        const QJsonArray spark = answer.value("spark").toArray();
        ASSERT_EQ(spark.size(), c.points);
        EXPECT_EQ(answer.value("spark_dates").toArray().last().toString(), QString::fromLatin1(c.asOf));
        for (const QJsonValue& point : spark) {
            EXPECT_GE(point.toDouble(), c.lo);
            EXPECT_LE(point.toDouble(), c.hi);
        }
    }
    EXPECT_EQ(http.get(endpoint(*standin, QStringLiteral("/api/panels/corn-nothing"))).status, 404);
}

TEST(CommodityReplyTest, TheTablesCarryGroupedLiveRowsAndAStorageFillNeverPastFull)
{
    const std::unique_ptr<BackendStandin> standin = standinAt(testing::kStartMs);
    HttpClient http;
    struct Case {
        const char* path;
        int rows;
        const char* firstGroup;
        const char* lastGroup;
    };
    for (const Case& c : {Case{"/api/panels/eia-power-table", 12, "GENERATION", "FUELS"},
                          Case{"/api/panels/eia-gas-storage-table", 11, "WORKING GAS", "VS 5Y BAND"},
                          Case{"/api/panels/gie-storage-table", 10, "FILL LEVEL", "FLOWS"},
                          Case{"/api/panels/usda-ag-table", 10, "CORN", "TRANSPORT"}}) {
        SCOPED_TRACE(c.path);
        const testing::Response response = http.get(endpoint(*standin, QString::fromLatin1(c.path)));
        ASSERT_EQ(response.status, 200);
        const QJsonArray rows = response.json().value("rows").toArray();
        ASSERT_EQ(rows.size(), c.rows);
        EXPECT_EQ(rows.first().toObject().value("group").toString(), QString::fromLatin1(c.firstGroup));
        EXPECT_EQ(rows.last().toObject().value("group").toString(), QString::fromLatin1(c.lastGroup));
        for (const QJsonValue& row : rows) {
            const QJsonObject fields = row.toObject();
            EXPECT_FALSE(fields.value("label").toString().isEmpty());
            EXPECT_EQ(fields.value("data_state").toString(), QStringLiteral("live"));
            if (fields.value("group").toString() == QLatin1String("FILL LEVEL")) {
                EXPECT_LE(fields.value("range_hi").toDouble(), 100.0);
                EXPECT_GE(fields.value("range_lo").toDouble(), 0.0);
            }
        }
    }
    // A row of a table and the series' own panel show the same numbers.
    const QJsonObject ag = http.get(endpoint(*standin, QStringLiteral("/api/panels/usda-ag-table"))).json();
    const QJsonObject cornExports = http.get(endpoint(*standin, QStringLiteral("/api/panels/corn-export-sales"))).json();
    EXPECT_EQ(ag.value("rows").toArray().first().toObject().value("spark"), cornExports.value("spark"));
}

TEST(CommodityReplyTest, TheSeedDecidesTheNumbersAndTheSameSeedGivesTheSameAnswers)
{
    const std::unique_ptr<BackendStandin> first = standinAt(testing::kStartMs, 7);
    const std::unique_ptr<BackendStandin> again = standinAt(testing::kStartMs, 7);
    const std::unique_ptr<BackendStandin> other = standinAt(testing::kStartMs, 8);
    for (const char* path : {"/api/panels/wti-spot", "/api/panels/corn-stocks", "/api/panels/eia-gas-storage-table",
                             "/api/panels/chokepoints", "/api/panels/product-supplied"}) {
        SCOPED_TRACE(path);
        const QByteArray body = bodyOf(*first, path);
        EXPECT_EQ(body, bodyOf(*again, path));
        EXPECT_NE(body, bodyOf(*other, path));
    }
}

TEST(CommodityReplyTest, ChokepointsAreYesterdaysTransitsAndChangeFromDayToDay)
{
    constexpr qint64 kDayMs = 86'400'000;
    const std::unique_ptr<BackendStandin> today = standinAt(testing::kStartMs);
    const std::unique_ptr<BackendStandin> tomorrow = standinAt(testing::kStartMs + kDayMs);
    HttpClient http;
    const QJsonObject answer = http.get(endpoint(*today, QStringLiteral("/api/panels/chokepoints"))).json();
    EXPECT_EQ(answer.value("as_of_date").toString(), QStringLiteral("2024-06-29"));
    const QJsonArray rows = answer.value("chokepoints").toArray();
    ASSERT_GE(rows.size(), 10);
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        SCOPED_TRACE(row.value("name").toString().toStdString());
        EXPECT_FALSE(row.value("name").toString().isEmpty());
        EXPECT_GE(row.value("transits").toDouble(), 1.0);
        EXPECT_TRUE(row.value("pct_vs_avg").isDouble());
        EXPECT_GT(row.value("capacity_dwt").toDouble(), row.value("transits").toDouble() * 10000);
        const double mix = row.value("tanker").toDouble() + row.value("container").toDouble() + row.value("dry_bulk").toDouble();
        EXPECT_NEAR(mix, 1.0, 0.15);
    }
    const QJsonObject next = http.get(endpoint(*tomorrow, QStringLiteral("/api/panels/chokepoints"))).json();
    EXPECT_EQ(next.value("as_of_date").toString(), QStringLiteral("2024-06-30"));
    EXPECT_NE(next.value("chokepoints"), answer.value("chokepoints"));
}

TEST(CommodityReplyTest, PetroleumDemandTotalsItsProductsWeekByWeek)
{
    const std::unique_ptr<BackendStandin> standin = standinAt(testing::kStartMs);
    HttpClient http;
    const QJsonObject answer = http.get(endpoint(*standin, QStringLiteral("/api/panels/product-supplied"))).json();
    EXPECT_EQ(answer.value("data_state").toString(), QStringLiteral("live"));
    EXPECT_EQ(answer.value("as_of").toString(), QStringLiteral("2024-06-21"));
    const QJsonObject total = answer.value("total").toObject();
    double sum = 0;
    for (const QJsonValue& product : answer.value("products").toArray()) {
        EXPECT_FALSE(product.toObject().value("label").toString().isEmpty());
        EXPECT_GT(product.toObject().value("value").toDouble(), 0.0);
        EXPECT_TRUE(product.toObject().value("wow").isDouble());
        sum += product.toObject().value("value").toDouble();
    }
    // Thousand barrels a day: US demand is about twenty million.
    EXPECT_NEAR(total.value("value").toDouble(), sum, 1e-6);
    EXPECT_GT(sum, 17000.0);
    EXPECT_LT(sum, 24000.0);
    const QJsonArray spark = answer.value("total_spark").toArray();
    ASSERT_EQ(spark.size(), 52);
    EXPECT_DOUBLE_EQ(spark.last().toDouble(), total.value("value").toDouble());
    EXPECT_DOUBLE_EQ(total.value("wow").toDouble(), spark.at(51).toDouble() - spark.at(50).toDouble());
    EXPECT_TRUE(total.value("avg4_chg").isDouble());
}

}  // namespace
}  // namespace veltrane::standin
