#include "SeriesDocument.h"
#include "StandinTestSupport.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace veltrane::standin {
namespace {

using testing::HttpClient;
using testing::endpoint;
using testing::startStandin;

std::unique_ptr<BackendStandin> worldStandin(uint32_t seed = StandinOptions{}.seed)
{
    StandinOptions options;
    options.seed = seed;
    options.clockMs = [] { return testing::kStartMs; };
    return startStandin(options);
}

QJsonObject worldGet(HttpClient& http, const BackendStandin& standin, const char* path)
{
    const testing::Response response = http.get(endpoint(standin, QString::fromLatin1(path)));
    EXPECT_EQ(response.status, 200) << path;
    return response.json();
}

// The clock is Sunday 2024-06-30: annual figures end in 2023, monthly ones in May, quarterly
// ones in the first quarter, daily ones on Thursday the 27th.
TEST(WorldMacroReplyTest, SeriesAnswerLiveInTheirUnitsWithHistoriesEndingBeforeTheClock)
{
    const std::unique_ptr<BackendStandin> standin = worldStandin();
    HttpClient http;
    struct Case {
        const char* path;
        const char* asOf;
        int points;
        double lowest;  // where the series plausibly sits
        double highest;
    };
    for (const Case& c : {Case{"/api/panels/sovereign-debt-japan", "2023-12", kAnnualPoints, 180, 300},
                          Case{"/api/panels/sovereign-debt-turkey", "2023-12", kAnnualPoints, 5, 50},
                          Case{"/api/panels/fiscal-balance-us", "2023-12", kAnnualPoints, -14, 0},
                          Case{"/api/panels/current-account-germany", "2023-12", kAnnualPoints, 1, 11},
                          Case{"/api/panels/de-hicp", "2024-05", kMonthlyPoints, -2, 7},
                          Case{"/api/panels/es-unemployment", "2024-05", kMonthlyPoints, 6, 16},
                          Case{"/api/panels/it-industrial-production", "2024-05", kMonthlyPoints, 80, 110},
                          Case{"/api/panels/ea-retail-sales", "2024-05", kMonthlyPoints, 95, 108},
                          Case{"/api/panels/em-gdp-india", "2024-01", kQuarterlyPoints, 2, 12},
                          Case{"/api/panels/em-unemployment-south-africa", "2024-01", kQuarterlyPoints, 26, 40},
                          Case{"/api/panels/em-credit-spread", "2024-06-28", kDailyPoints, 0.5, 4}}) {
        SCOPED_TRACE(c.path);
        const QJsonObject answer = worldGet(http, *standin, c.path);
        EXPECT_EQ(answer.value("data_state").toString(), QStringLiteral("live"));
        EXPECT_EQ(answer.value("as_of").toString(), QString::fromLatin1(c.asOf));
        const QJsonArray spark = answer.value("spark").toArray();
        const QJsonArray dates = answer.value("spark_dates").toArray();
        ASSERT_EQ(spark.size(), c.points);
        ASSERT_EQ(dates.size(), c.points);
        EXPECT_EQ(dates.last().toString(), QString::fromLatin1(c.asOf));
        for (const QJsonValue& point : spark) {
            EXPECT_GE(point.toDouble(), c.lowest);
            EXPECT_LE(point.toDouble(), c.highest);
        }
    }
}

TEST(WorldMacroReplyTest, TheSameSeedGivesTheSameAnswersAndAnotherSeedOthers)
{
    const std::unique_ptr<BackendStandin> first = worldStandin(7);
    const std::unique_ptr<BackendStandin> again = worldStandin(7);
    const std::unique_ptr<BackendStandin> other = worldStandin(8);
    HttpClient http;
    for (const char* path : {"/api/panels/current-account-mexico", "/api/panels/imf-fiscal-table",
                             "/api/panels/ecb-euro-table", "/api/panels/euro-ip-compare", "/api/panels/intl-macro",
                             "/api/panels/eu-macro", "/api/panels/oecd-cli", "/api/panels/brazil-focus"}) {
        SCOPED_TRACE(path);
        const QUrl url = endpoint(*first, QString::fromLatin1(path));
        const QByteArray body = http.get(url).body;
        ASSERT_FALSE(body.isEmpty());
        EXPECT_EQ(http.get(endpoint(*again, QString::fromLatin1(path))).body, body);
        EXPECT_NE(http.get(endpoint(*other, QString::fromLatin1(path))).body, body);
    }
}

// A table's row is the very series its economy's own panel shows.
TEST(WorldMacroReplyTest, TablesCarryGroupedLiveRowsThatAgreeWithTheSinglePanels)
{
    const std::unique_ptr<BackendStandin> standin = worldStandin();
    HttpClient http;
    struct Case {
        const char* table;
        int rows;
        const char* firstGroup;
        const char* label;
        const char* seriesPath;  // the same figures, on their own path; null for none
    };
    for (const Case& c :
         {Case{"/api/panels/imf-sovereign-table", 12, "ADVANCED", "Japan", "/api/panels/sovereign-debt-japan"},
          Case{"/api/panels/imf-fiscal-table", 12, "ADVANCED", "South Africa", "/api/panels/fiscal-balance-south-africa"},
          Case{"/api/panels/imf-current-table", 12, "ADVANCED", "China", "/api/panels/current-account-china"},
          Case{"/api/panels/eurostat-euro-table", 21, "HICP · Y/Y", "Spain", "/api/panels/es-hicp"},
          Case{"/api/panels/em-macro-table", 24, "REAL GDP · Y/Y", "Indonesia", "/api/panels/em-gdp-indonesia"},
          Case{"/api/panels/ecb-euro-table", 15, "POLICY RATES", "10Y", nullptr}}) {
        SCOPED_TRACE(c.table);
        const QJsonArray rows = worldGet(http, *standin, c.table).value("rows").toArray();
        ASSERT_EQ(rows.size(), c.rows);
        EXPECT_EQ(rows.first().toObject().value("group").toString(), QString::fromUtf8(c.firstGroup));
        QJsonObject labelled;
        for (const QJsonValue& row : rows) {
            const QJsonObject fields = row.toObject();
            EXPECT_EQ(fields.value("data_state").toString(), QStringLiteral("live"));
            EXPECT_FALSE(fields.value("label").toString().isEmpty());
            if (labelled.isEmpty() && fields.value("label").toString() == QString::fromUtf8(c.label))
                labelled = fields;
        }
        ASSERT_FALSE(labelled.isEmpty());
        if (c.seriesPath) {
            const QJsonObject series = worldGet(http, *standin, c.seriesPath);
            EXPECT_EQ(labelled.value("spark"), series.value("spark"));
        }
    }
}

TEST(WorldMacroReplyTest, TheAaaCurveRisesWithMaturityOnTheLatestPrint)
{
    const std::unique_ptr<BackendStandin> standin = worldStandin();
    HttpClient http;
    const QJsonArray rows = worldGet(http, *standin, "/api/panels/ecb-euro-table").value("rows").toArray();
    std::vector<double> curve;
    for (const QJsonValue& row : rows) {
        if (row.toObject().value("group").toString() == QLatin1String("AAA CURVE"))
            curve.push_back(row.toObject().value("value").toDouble());
    }
    ASSERT_EQ(curve.size(), 4u);
    EXPECT_LT(curve.front(), curve.back());
}

TEST(WorldMacroReplyTest, EuroIpCompareDrawsGermanyAgainstItsThreeNeighbours)
{
    const std::unique_ptr<BackendStandin> standin = worldStandin();
    HttpClient http;
    const QJsonObject answer = worldGet(http, *standin, "/api/panels/euro-ip-compare");
    EXPECT_EQ(answer.value("data_state").toString(), QStringLiteral("live"));
    EXPECT_EQ(answer.value("primary_label").toString(), QStringLiteral("DE"));
    EXPECT_EQ(answer.value("spark"), worldGet(http, *standin, "/api/panels/de-industrial-production").value("spark"));
    const QJsonArray extras = answer.value("extras").toArray();
    ASSERT_EQ(extras.size(), 3);
    const char* neighbours[][2] = {{"FR", "/api/panels/fr-industrial-production"},
                                   {"IT", "/api/panels/it-industrial-production"},
                                   {"ES", "/api/panels/es-industrial-production"}};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject extra = extras[i].toObject();
        EXPECT_EQ(extra.value("label").toString(), QString::fromLatin1(neighbours[i][0]));
        EXPECT_EQ(extra.value("spark"), worldGet(http, *standin, neighbours[i][1]).value("spark"));
    }
}

TEST(WorldMacroReplyTest, TheCrossCountryBoardsAreDatedByTheClock)
{
    const std::unique_ptr<BackendStandin> standin = worldStandin();
    HttpClient http;
    const double hourBefore = static_cast<double>(testing::kStartMs - 3'600'000);

    const QJsonObject matrix = worldGet(http, *standin, "/api/panels/intl-macro");
    const QJsonArray countries = matrix.value("rows").toArray();
    ASSERT_GE(countries.size(), 20);
    for (const QJsonValue& row : countries) {
        const QJsonObject fields = row.toObject();
        EXPECT_FALSE(fields.value("country").toString().isEmpty());
        for (const char* key : {"gdp", "cpi", "unemp", "cab"})
            EXPECT_TRUE(fields.value(key).isDouble()) << key;
        EXPECT_EQ(fields.value("year").toString(), QStringLiteral("2023"));
    }
    EXPECT_GT(matrix.value("as_of_ms").toDouble(), hourBefore);
    EXPECT_LE(matrix.value("as_of_ms").toDouble(), static_cast<double>(testing::kStartMs));

    const QJsonObject eu = worldGet(http, *standin, "/api/panels/eu-macro");
    EXPECT_EQ(eu.value("hicp_period").toString(), QStringLiteral("2024-05"));
    EXPECT_EQ(eu.value("unemp_period").toString(), QStringLiteral("2024-04"));
    const QJsonArray members = eu.value("rows").toArray();
    ASSERT_GE(members.size(), 27);
    EXPECT_TRUE(members[0].toObject().value("agg").toBool());
    EXPECT_FALSE(members[2].toObject().value("agg").toBool());
    for (const QJsonValue& row : members) {
        for (const char* key : {"hicp", "core", "unemp"})
            EXPECT_TRUE(row.toObject().value(key).isDouble()) << key;
    }

    const QJsonArray cli = worldGet(http, *standin, "/api/panels/oecd-cli").value("rows").toArray();
    ASSERT_GE(cli.size(), 20);
    for (const QJsonValue& row : cli) {
        EXPECT_EQ(row.toObject().value("date").toString(), QStringLiteral("2024-04"));
        EXPECT_NEAR(row.toObject().value("cli").toDouble(), 100.0, 5.0);
    }

    const QJsonObject focus = worldGet(http, *standin, "/api/panels/brazil-focus");
    const QJsonArray years = focus.value("years").toArray();
    ASSERT_EQ(years, (QJsonArray{"2024", "2025", "2026", "2027"}));
    EXPECT_EQ(focus.value("as_of").toString(), QStringLiteral("2024-06-28"));
    EXPECT_GE(focus.value("n").toInt(), 100);
    const QJsonArray indicators = focus.value("rows").toArray();
    ASSERT_GE(indicators.size(), 5);
    for (const QJsonValue& row : indicators) {
        const QJsonObject values = row.toObject().value("values").toObject();
        for (const QJsonValue& year : years)
            EXPECT_TRUE(values.value(year.toString()).isDouble()) << year.toString().toStdString();
    }
}

TEST(WorldMacroReplyTest, AnEconomyOrSeriesItDoesNotKnowIsNotFound)
{
    const std::unique_ptr<BackendStandin> standin = worldStandin();
    HttpClient http;
    for (const char* path : {"/api/panels/sovereign-debt-atlantis", "/api/panels/fiscal-balance-",
                             "/api/panels/current-account-eu", "/api/panels/em-gdp-brazil", "/api/panels/nl-hicp"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(http.get(endpoint(*standin, QString::fromLatin1(path))).status, 404);
    }
}

}  // namespace
}  // namespace veltrane::standin
