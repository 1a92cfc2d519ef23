#include "FxFlowsReplies.h"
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

QByteArray body(const BackendStandin& standin, const char* pathAndQuery)
{
    HttpClient http;
    const testing::Response response = http.get(endpoint(standin, QString::fromLatin1(pathAndQuery)));
    EXPECT_EQ(response.status, 200) << pathAndQuery;
    return response.body;
}

// 2024-06-30 is a Sunday: daily fixings end on Thursday the 27th, monthly indices in May.
TEST(FxFlowsReplyTest, FxSeriesAnswerAtTheirCadenceNearTheirUsualLevel)
{
    const std::unique_ptr<BackendStandin> standin = testing::startStandinAt(testing::kStartMs);
    HttpClient http;
    struct Case {
        const char* path;
        const char* asOf;
        int points;
        double lo;
        double hi;
        int decimals;
    };
    for (const Case& c : {Case{"/api/panels/eur-usd", "2024-06-28", kDailyPoints, 0.95, 1.25, 4},
                          Case{"/api/panels/eur-jpy", "2024-06-28", kDailyPoints, 130, 190, 2},
                          Case{"/api/panels/eur-try", "2024-06-28", kDailyPoints, 25, 50, 4},
                          Case{"/api/panels/eur-gbp", "2024-06-28", kDailyPoints, 0.78, 0.93, 4},
                          Case{"/api/panels/reer-usd", "2024-05", kMonthlyPoints, 95, 130, 2},
                          Case{"/api/panels/reer-cny", "2024-05", kMonthlyPoints, 80, 120, 2}}) {
        SCOPED_TRACE(c.path);
        const testing::Response response = http.get(endpoint(*standin, QString::fromLatin1(c.path)));
        ASSERT_EQ(response.status, 200);
        const QJsonObject answer = response.json();
        EXPECT_EQ(answer.value("data_state").toString(), QStringLiteral("live"));
        EXPECT_EQ(answer.value("as_of").toString(), QString::fromLatin1(c.asOf));
        EXPECT_EQ(answer.value("decimals").toInt(), c.decimals);
        const QJsonArray spark = answer.value("spark").toArray();
        ASSERT_EQ(spark.size(), c.points);
        EXPECT_EQ(answer.value("spark_dates").toArray().last().toString(), QString::fromLatin1(c.asOf));
        for (const QJsonValue& point : spark) {
            EXPECT_GT(point.toDouble(), c.lo);
            EXPECT_LT(point.toDouble(), c.hi);
        }
    }
}

TEST(FxFlowsReplyTest, AnswersRepeatForOneSeedAndMoveWithAnother)
{
    const char* paths[] = {"/api/panels/eur-usd", "/api/panels/reer-cny", "/api/panels/cot-positioning-table",
                           "/api/panels/pin-risk-table?symbol=SPY", "/api/panels/fx-matrix"};
    const std::unique_ptr<BackendStandin> first = testing::startStandinAt(testing::kStartMs, 7);
    const std::unique_ptr<BackendStandin> again = testing::startStandinAt(testing::kStartMs, 7);
    const std::unique_ptr<BackendStandin> other = testing::startStandinAt(testing::kStartMs, 8);
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        const QByteArray answer = body(*first, path);
        EXPECT_EQ(body(*again, path), answer);
        EXPECT_NE(body(*other, path), answer);
    }
}

TEST(FxFlowsReplyTest, ThePositioningSheetNetsEachContractWeekly)
{
    const std::unique_ptr<BackendStandin> standin = testing::startStandinAt(testing::kStartMs);
    const QJsonArray rows = QJsonDocument::fromJson(body(*standin, "/api/panels/cot-positioning-table"))
                                .object().value("rows").toArray();
    ASSERT_GE(rows.size(), 12);
    QStringList groups;
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        if (groups.isEmpty() || groups.last() != row.value("group").toString())
            groups.append(row.value("group").toString());
        EXPECT_FALSE(row.value("label").toString().isEmpty());
        EXPECT_EQ(row.value("as_of").toString(), QStringLiteral("2024-06-21"));
        EXPECT_EQ(row.value("data_state").toString(), QStringLiteral("live"));
    }
    // Each group is one section: its rows are consecutive.
    EXPECT_EQ(groups, (QStringList{"EQUITY INDEX", "RATES", "CURRENCIES", "COMMODITIES"}));
}

TEST(FxFlowsReplyTest, ThePinRiskCalendarListsTheSymbolsNextFridaysNearItsPrice)
{
    const std::unique_ptr<BackendStandin> standin = testing::startStandinAt(testing::kStartMs);
    HttpClient http;
    struct Case {
        const char* query;
        const char* symbol;
    };
    for (const Case& c : {Case{"/api/panels/pin-risk-table?symbol=SPY", "SPY"},
                          Case{"/api/panels/pin-risk-table?symbol=ES", "ES"}}) {
        SCOPED_TRACE(c.query);
        // Near the market's last close.
        const double spot = testing::getJson(*standin, QStringLiteral("/api/panels/batch-quote?symbols=%1").arg(QLatin1String(c.symbol)))
                                .value("quotes").toArray().first().toObject().value("prev_close").toDouble();
        ASSERT_GT(spot, 0.0);
        const testing::Response response = http.get(endpoint(*standin, QString::fromLatin1(c.query)));
        ASSERT_EQ(response.status, 200);
        const QJsonArray rows = response.json().value("rows").toArray();
        ASSERT_EQ(rows.size(), kPinRiskExpiries);
        int lastDays = -1;
        for (const QJsonValue& value : rows) {
            const QJsonObject row = value.toObject();
            // "Jul 05 · 5d", "Jul 19 · 19d · M": every expiry a Friday after the clock, nearest first.
            const QStringList parts = row.value("label").toString().split(QStringLiteral(" · "));
            ASSERT_GE(parts.size(), 2);
            const int days = parts[1].chopped(1).toInt();
            EXPECT_GT(days, lastDays);
            lastDays = days;
            const QDate expiry = QDate(2024, 6, 30).addDays(days);
            EXPECT_EQ(expiry.dayOfWeek(), Qt::Friday);
            EXPECT_EQ(parts[0], expiry.toString(QStringLiteral("MMM dd")));
            EXPECT_EQ(row.value("group").toString(), expiry.toString(QStringLiteral("MMMM yyyy")).toUpper());
            EXPECT_NEAR(row.value("value").toDouble(), spot, spot * 0.06);
            EXPECT_EQ(row.value("prefix").toString(), QStringLiteral("$"));
        }
        // 2024-07-19 is the July monthly, 2024-09-20 the quarterly.
        EXPECT_EQ(rows[2].toObject().value("label").toString(), QStringLiteral("Jul 19 · 19d · M"));
        EXPECT_EQ(rows.last().toObject().value("label").toString(), QStringLiteral("Sep 20 · 82d · Q"));
    }
    for (const char* bad : {"/api/panels/pin-risk-table", "/api/panels/pin-risk-table?symbol=%20"}) {
        const testing::Response response = http.get(endpoint(*standin, QString::fromLatin1(bad)));
        EXPECT_EQ(response.status, 400) << bad;
        EXPECT_FALSE(response.json().value("error").toString().isEmpty());
    }
}

TEST(FxFlowsReplyTest, TheFxMatrixIsOneSetOfMovesSeenFromEveryCurrency)
{
    const std::unique_ptr<BackendStandin> standin = testing::startStandinAt(testing::kStartMs);
    const QJsonObject answer = QJsonDocument::fromJson(body(*standin, "/api/panels/fx-matrix")).object();
    const QJsonArray cells = answer.value("cells").toArray();
    const QJsonArray strengths = answer.value("strengths").toArray();
    const int n = int(strengths.size());
    ASSERT_EQ(n, 8);
    ASSERT_EQ(cells.size(), n * n);
    const auto cell = [&](int r, int c) { return cells[r * n + c].toObject(); };
    for (int r = 0; r < n; ++r) {
        EXPECT_TRUE(cell(r, r).value("change_pct").isNull());
        for (int c = 0; c < n; ++c) {
            EXPECT_EQ(cell(r, c).value("base").toString(), cell(r, 0).value("base").toString());
            EXPECT_EQ(cell(r, c).value("quote").toString(), cell(c, 0).value("base").toString());
            if (r != c) {
                EXPECT_NEAR(cell(r, c).value("change_pct").toDouble(), -cell(c, r).value("change_pct").toDouble(),
                            0.0011);
            }
        }
    }
    double previous = std::numeric_limits<double>::infinity();
    for (int i = 0; i < n; ++i) {
        const QJsonObject row = strengths[i].toObject();
        EXPECT_EQ(row.value("rank").toInt(), i + 1);
        EXPECT_LE(row.value("strength").toDouble(), previous);
        EXPECT_LT(std::abs(row.value("strength").toDouble()), 0.05);  // a fraction of a day's move
        previous = row.value("strength").toDouble();
    }
    EXPECT_EQ(answer.value("window_label").toString(), QStringLiteral("1D"));
    EXPECT_EQ(qint64(answer.value("as_of_ms").toDouble()), testing::kStartMs / 60'000 * 60'000);
}

}  // namespace
}  // namespace veltrane::standin
