#include "StandinTestSupport.h"
#include "UsMacroReplies.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace veltrane::standin {
namespace {

using testing::HttpClient;
using testing::endpoint;
using testing::startStandin;

std::unique_ptr<BackendStandin> usMacroStandin(quint32 seed)
{
    StandinOptions options;
    options.seed = seed;
    options.clockMs = [] { return testing::kStartMs; };
    return startStandin(options);
}

TEST(UsMacroTest, EveryPathAnswersTheSameForOneSeedAndOtherwiseForAnother)
{
    const std::unique_ptr<BackendStandin> first = usMacroStandin(7);
    const std::unique_ptr<BackendStandin> second = usMacroStandin(7);
    const std::unique_ptr<BackendStandin> other = usMacroStandin(8);
    HttpClient http;
    const QStringList paths = usMacroPaths();
    ASSERT_EQ(paths.size(), 49);
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const testing::Response answer = http.get(endpoint(*first, path));
        ASSERT_EQ(answer.status, 200);
        ASSERT_FALSE(answer.json().isEmpty());
        EXPECT_EQ(http.get(endpoint(*second, path)).body, answer.body);
        EXPECT_NE(http.get(endpoint(*other, path)).body, answer.body);
    }
    EXPECT_EQ(http.get(endpoint(*first, QStringLiteral("/api/panels/nonfarm-payroll"))).status, 404);
}

// The clock is Sunday 2024-06-30: daily prints end on Thursday the 27th, weekly ones on Friday
// the 21st, monthly ones in May, quarterly ones in the first quarter.
TEST(UsMacroTest, SeriesAndTablesEndAtTheLastPeriodBeforeTheClock)
{
    const std::unique_ptr<BackendStandin> standin = usMacroStandin(20240817);
    HttpClient http;
    struct Case {
        const char* path;
        const char* asOf;
        const char* mom;
    };
    for (const Case& c : {Case{"/api/panels/nonfarm-payrolls", "2024-05", "mom"},
                          Case{"/api/panels/daily-sentiment", "2024-06-28", "dod"},
                          Case{"/api/panels/weekly-activity", "2024-06-21", "wow"},
                          Case{"/api/panels/corporate-profits", "2024-01", "qoq"},
                          Case{"/api/panels/state-tax-receipts", "2024-01", "qoq"}}) {
        SCOPED_TRACE(c.path);
        const QJsonObject answer = http.get(endpoint(*standin, QString::fromLatin1(c.path))).json();
        EXPECT_EQ(answer.value("data_state").toString(), QStringLiteral("live"));
        EXPECT_EQ(answer.value("as_of").toString(), QString::fromLatin1(c.asOf));
        EXPECT_EQ(answer.value("mom_str").toString(), QString::fromLatin1(c.mom));
        EXPECT_EQ(answer.value("spark_dates").toArray().last().toString(), QString::fromLatin1(c.asOf));
    }
    // A table's rows end at their own cadence: claims weekly, the rest of the labour rows monthly.
    const QJsonArray labor =
        http.get(endpoint(*standin, QStringLiteral("/api/panels/bls-labor-table"))).json().value("rows").toArray();
    ASSERT_EQ(labor.size(), 15);
    EXPECT_EQ(labor.first().toObject().value("as_of").toString(), QStringLiteral("2024-05"));
    EXPECT_EQ(labor.last().toObject().value("label").toString(), QStringLiteral("Continuing claims"));
    EXPECT_EQ(labor.last().toObject().value("as_of").toString(), QStringLiteral("2024-06-21"));
}

// Each print sits where the real series does, in the unit its panel shows.
TEST(UsMacroTest, PrintsHaveTheirSeriesLevelAndUnit)
{
    const std::unique_ptr<BackendStandin> standin = usMacroStandin(20240817);
    HttpClient http;
    struct Case {
        const char* path;
        double low;
        double high;
        const char* suffix;
    };
    for (const Case& c : {Case{"/api/panels/unemployment-rate", 2.5, 6.0, "%"},
                          Case{"/api/panels/nonfarm-payrolls", -200, 550, "K"},
                          Case{"/api/panels/capacity-utilization", 70, 85, "%"},
                          Case{"/api/panels/trade-balance", -110, -40, "$B"},
                          Case{"/api/panels/consumer-sentiment", 45, 105, ""},
                          Case{"/api/panels/inventory-sales", 1.2, 1.6, ""},
                          Case{"/api/panels/vehicle-sales", 12, 19, "M"}}) {
        SCOPED_TRACE(c.path);
        const QJsonObject answer = http.get(endpoint(*standin, QString::fromLatin1(c.path))).json();
        for (const QJsonValue& print : answer.value("spark").toArray()) {
            EXPECT_GE(print.toDouble(), c.low);
            EXPECT_LE(print.toDouble(), c.high);
        }
        EXPECT_EQ(answer.value("suffix").toString(), QString::fromLatin1(c.suffix));
    }
}

TEST(UsMacroTest, CardsCarryTheirFiguresInTheirOwnUnits)
{
    const std::unique_ptr<BackendStandin> standin = usMacroStandin(20240817);
    HttpClient http;
    const auto get = [&](const char* path) { return http.get(endpoint(*standin, QString::fromLatin1(path))).json(); };

    const QJsonObject jolts = get("/api/panels/jolts");
    EXPECT_EQ(jolts.value("data_state").toString(), QStringLiteral("live"));
    EXPECT_EQ(jolts.value("as_of").toString(), QStringLiteral("2024-05"));
    EXPECT_EQ(jolts.value("vu_spark").toArray().size(), 24);
    EXPECT_DOUBLE_EQ(jolts.value("vu_ratio").toObject().value("value").toDouble(),
                     jolts.value("vu_spark").toArray().last().toDouble());
    // Openings in thousands of persons, as the card divides by a thousand for millions.
    EXPECT_GT(jolts.value("openings").toObject().value("value").toDouble(), 5000);

    const QJsonObject claims = get("/api/panels/jobless-claims");
    EXPECT_EQ(claims.value("as_of").toString(), QStringLiteral("2024-06-21"));
    EXPECT_GT(claims.value("initial").toObject().value("value").toDouble(), 150'000);
    EXPECT_EQ(claims.value("initial_spark").toArray().size(), 52);

    const QJsonObject nowcast = get("/api/panels/gdp-nowcast");
    const QJsonArray track = nowcast.value("track").toArray();
    ASSERT_GE(track.size(), 2);
    EXPECT_EQ(track.first().toObject().value("date").toString(), QStringLiteral("2024-04-01"));
    EXPECT_LT(track.last().toObject().value("date").toString(), QStringLiteral("2024-06-30"));
    EXPECT_DOUBLE_EQ(nowcast.value("nowcast_pct").toDouble(), track.last().toObject().value("value").toDouble());

    const QJsonArray inflation = get("/api/panels/inflation-monitor").value("series").toArray();
    QStringList ids;
    for (const QJsonValue& series : inflation)
        ids.append(series.toObject().value("id").toString());
    EXPECT_EQ(ids, (QStringList{"CORE_PCE", "CORE_CPI", "CPI", "PCE", "PPI"}));

    const QJsonObject surprise = get("/api/panels/economic-surprise");
    EXPECT_GE(surprise.value("rows").toArray().size(), 15);
    EXPECT_FALSE(surprise.value("biggest_beat_label").toString().isEmpty());
    EXPECT_GE(get("/api/panels/confidence-heatmap").value("rows").toArray().size(), 20);
}

// The metrics lists and the housing dashboard read every figure as text.
TEST(UsMacroTest, DashboardReadingsAreAllText)
{
    const std::unique_ptr<BackendStandin> standin = usMacroStandin(20240817);
    HttpClient http;
    struct Case {
        const char* path;
        const char* asOf;  // the newest reading's period
    };
    for (const Case& c : {Case{"/api/panels/energy", "2024-06-21"}, Case{"/api/panels/recession", "2024-06-28"},
                          Case{"/api/panels/mmf-monitor", "2024-06-28"},
                          Case{"/api/panels/federal-debt-cost", "2024-05"}, Case{"/api/panels/housing", "2024-06-21"}}) {
        SCOPED_TRACE(c.path);
        const QJsonObject answer = http.get(endpoint(*standin, QString::fromLatin1(c.path))).json();
        EXPECT_EQ(answer.value("as_of").toString(), QString::fromLatin1(c.asOf));
        const QJsonArray metrics = answer.value("metrics").toArray();
        ASSERT_GE(metrics.size(), 8);
        for (const QJsonValue& element : metrics) {
            const QJsonObject metric = element.toObject();
            EXPECT_FALSE(metric.value("label").toString().isEmpty());
            EXPECT_FALSE(metric.value("value").toString().isEmpty());
            EXPECT_TRUE(metric.value("change").isString());
            EXPECT_TRUE(QStringList({"up", "down", "flat"}).contains(metric.value("dir").toString()));
        }
    }
}

}  // namespace
}  // namespace veltrane::standin
