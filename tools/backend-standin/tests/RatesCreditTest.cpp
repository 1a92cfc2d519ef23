#include "RatesCreditReplies.h"
#include "SeriesDocument.h"
#include "StandinTestSupport.h"

#include <QHash>
#include <QJsonArray>

#include <algorithm>

#include <gtest/gtest.h>

namespace veltrane::standin {
namespace {

using testing::HttpClient;
using testing::endpoint;
using testing::startStandin;

std::unique_ptr<BackendStandin> standinWith(uint32_t seed)
{
    StandinOptions options;
    options.seed = seed;
    options.clockMs = [] { return testing::kStartMs; };
    return startStandin(options);
}

QStringList everyPath()
{
    return ratesCreditSeriesPaths() + ratesCreditTablePaths();
}

// 2024-06-30 is a Sunday: daily prints end on Thursday the 27th, weekly ones on Friday the
// 21st, monthly ones in May, quarterly ones with the first quarter.
TEST(RatesCreditReplyTest, SeriesAnswerLiveWithHistoriesEndingBeforeTheClock)
{
    const std::unique_ptr<BackendStandin> standin = standinWith(20240817);
    HttpClient http;
    struct Case {
        const char* path;
        const char* asOf;
        int points;
        double lo;
        double hi;
    };
    const Case cases[] = {
        {"/api/panels/sofr", "2024-06-27", kDailyPoints, 0.0, 10.0},
        {"/api/panels/japan-rate", "2024-05", kMonthlyPoints, -0.1, 2.0},
        {"/api/panels/turkey-rate", "2024-05", kMonthlyPoints, 0.0, 90.0},
        {"/api/panels/mortgage-rate", "2024-06-21", kWeeklyPoints, 3.0, 10.0},
        {"/api/panels/cp-outstanding", "2024-06-21", kWeeklyPoints, 900.0, 1600.0},
        {"/api/panels/credit-card-delinquency", "2024-01", kQuarterlyPoints, 0.0, 7.0},
        {"/api/panels/dollar-index", "2024-06-27", kDailyPoints, 100.0, 145.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const testing::Response response = http.get(endpoint(*standin, QString::fromLatin1(c.path)));
        ASSERT_EQ(response.status, 200);
        const QJsonObject answer = response.json();
        EXPECT_EQ(answer.value("data_state").toString(), QStringLiteral("live"));
        EXPECT_EQ(answer.value("as_of").toString(), QString::fromLatin1(c.asOf));
        const QJsonArray spark = answer.value("spark").toArray();
        ASSERT_EQ(spark.size(), c.points);
        EXPECT_EQ(answer.value("spark_dates").toArray().last().toString(), QString::fromLatin1(c.asOf));
        for (const QJsonValue& point : spark) {
            EXPECT_GE(point.toDouble(), c.lo);
            EXPECT_LE(point.toDouble(), c.hi);
        }
    }
}

TEST(RatesCreditReplyTest, EveryPathIsTheSameForOneSeedAndMovesWithAnother)
{
    const std::unique_ptr<BackendStandin> first = standinWith(20240817);
    const std::unique_ptr<BackendStandin> again = standinWith(20240817);
    const std::unique_ptr<BackendStandin> other = standinWith(7);
    HttpClient http;
    for (const QString& path : everyPath()) {
        SCOPED_TRACE(path.toStdString());
        const testing::Response answer = http.get(endpoint(*first, path));
        ASSERT_EQ(answer.status, 200);
        EXPECT_EQ(http.get(endpoint(*again, path)).body, answer.body);
        EXPECT_NE(http.get(endpoint(*other, path)).body, answer.body);
    }
}

TEST(RatesCreditReplyTest, TablesCarryGroupedLiveRowsAndShareTheSeriesOfTheirPanels)
{
    const std::unique_ptr<BackendStandin> standin = standinWith(20240817);
    HttpClient http;
    for (const QString& path : ratesCreditTablePaths()) {
        SCOPED_TRACE(path.toStdString());
        const testing::Response response = http.get(endpoint(*standin, path));
        ASSERT_EQ(response.status, 200);
        const QJsonArray rows = response.json().value("rows").toArray();
        EXPECT_GE(rows.size(), 8);
        for (const QJsonValue& element : rows) {
            const QJsonObject row = element.toObject();
            EXPECT_FALSE(row.value("group").toString().isEmpty());
            EXPECT_FALSE(row.value("label").toString().isEmpty());
            EXPECT_EQ(row.value("data_state").toString(), QStringLiteral("live"));
            EXPECT_TRUE(row.value("value").isDouble());
        }
    }
    // The rates table's SOFR row is the SOFR panel's series.
    const QJsonArray rates =
        http.get(endpoint(*standin, QStringLiteral("/api/panels/fred-rates-table"))).json().value("rows").toArray();
    const auto sofrRow = std::find_if(rates.begin(), rates.end(), [](const QJsonValue& row) {
        return row.toObject().value("label").toString() == QStringLiteral("SOFR");
    });
    ASSERT_NE(sofrRow, rates.end());
    const QJsonObject sofr = http.get(endpoint(*standin, QStringLiteral("/api/panels/sofr"))).json();
    EXPECT_EQ(sofrRow->toObject().value("spark"), sofr.value("spark"));
}

// The rows of a table by label, each its history.
QHash<QString, QJsonArray> sparksByLabel(const QJsonArray& rows)
{
    QHash<QString, QJsonArray> sparks;
    for (const QJsonValue& row : rows)
        sparks.insert(row.toObject().value("label").toString(), row.toObject().value("spark").toArray());
    return sparks;
}

TEST(RatesCreditReplyTest, MoneyRatesAndTheCurveMoveWithThePolicyRate)
{
    const std::unique_ptr<BackendStandin> standin = standinWith(20240817);
    HttpClient http;
    const QHash<QString, QJsonArray> rates = sparksByLabel(
        http.get(endpoint(*standin, QStringLiteral("/api/panels/fred-rates-table"))).json().value("rows").toArray());
    const QJsonArray effr = rates.value(QStringLiteral("Fed funds (EFFR)"));
    const QJsonArray sofr = rates.value(QStringLiteral("SOFR"));
    const QJsonArray iorb = rates.value(QStringLiteral("IORB"));
    const QJsonArray rrp = rates.value(QStringLiteral("ON RRP"));
    const QJsonArray twoYear = rates.value(QStringLiteral("2Y"));
    const QJsonArray tenYear = rates.value(QStringLiteral("10Y"));
    const QJsonArray twosTens = rates.value(QStringLiteral("10Y − 2Y"));
    ASSERT_EQ(effr.size(), kDailyPoints);
    // Two decimals each: a constant distance shows within a cent of rounding.
    constexpr double kRounding = 0.0101;
    for (qsizetype i = 0; i < effr.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(sofr[i].toDouble() - effr[i].toDouble(), -0.01, kRounding);
        EXPECT_NEAR(iorb[i].toDouble() - effr[i].toDouble(), 0.07, kRounding);
        EXPECT_NEAR(rrp[i].toDouble() - effr[i].toDouble(), -0.08, kRounding);
        EXPECT_NEAR(twosTens[i].toDouble(), tenYear[i].toDouble() - twoYear[i].toDouble(), 1.5 * kRounding);
    }
    // The curve still moves: a year of a policy walk is not a flat line.
    const auto [lo, hi] = std::minmax_element(tenYear.begin(), tenYear.end(), [](const QJsonValue& a, const QJsonValue& b) {
        return a.toDouble() < b.toDouble();
    });
    EXPECT_GT(hi->toDouble() - lo->toDouble(), 0.1);
}

TEST(RatesCreditReplyTest, AnUnknownRatePathIsNotAnswered)
{
    const std::unique_ptr<BackendStandin> standin = standinWith(20240817);
    HttpClient http;
    EXPECT_EQ(http.get(endpoint(*standin, QStringLiteral("/api/panels/atlantis-rate"))).status, 404);
    EXPECT_EQ(http.get(endpoint(*standin, QStringLiteral("/api/panels/sofr/extra"))).status, 404);
}

}  // namespace
}  // namespace veltrane::standin
