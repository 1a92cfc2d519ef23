#include "RatesCreditReplies.h"
#include "RatesPanelReplies.h"
#include "SeriesDocument.h"
#include "StandinTestSupport.h"

#include <QHash>
#include <QSet>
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
    return ratesCreditSeriesPaths() + ratesCreditTablePaths() + ratesPanelPaths();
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
        {"/api/panels/sofr", "2024-06-28", kDailyPoints, 0.0, 10.0},
        {"/api/panels/japan-rate", "2024-05", kMonthlyPoints, -0.1, 2.0},
        {"/api/panels/turkey-rate", "2024-05", kMonthlyPoints, 0.0, 90.0},
        {"/api/panels/mortgage-rate", "2024-06-21", kWeeklyPoints, 3.0, 10.0},
        {"/api/panels/cp-outstanding", "2024-06-21", kWeeklyPoints, 900.0, 1600.0},
        {"/api/panels/credit-card-delinquency", "2024-01", kQuarterlyPoints, 0.0, 7.0},
        {"/api/panels/dollar-index", "2024-06-28", kDailyPoints, 100.0, 145.0},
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

// A member inside an answer: object keys and array indexes separated by "/".
QJsonValue member(const QJsonObject& answer, const QString& path)
{
    QJsonValue value = answer;
    for (const QString& step : path.split(u'/')) {
        bool isIndex = false;
        const int index = step.toInt(&isIndex);
        value = isIndex ? value.toArray().at(index) : value.toObject().value(step);
    }
    return value;
}

class RatesPanelAnswerTest : public ::testing::Test {
protected:
    QJsonObject answer(const char* path)
    {
        const testing::Response response = http.get(endpoint(*standin, QString::fromLatin1(path)));
        EXPECT_EQ(response.status, 200) << path;
        return response.json();
    }

    std::unique_ptr<BackendStandin> standin = standinWith(20240817);
    HttpClient http;
};

TEST_F(RatesPanelAnswerTest, EveryPanelGetsTheListItShowsFilled)
{
    struct Case {
        const char* path;
        const char* list;
        int atLeast;
    };
    const Case cases[] = {
        {"/api/panels/yield-curve", "points", 12},        {"/api/panels/yield-curve", "history", 3},
        {"/api/panels/net-liquidity", "spark", 50},       {"/api/panels/money-supply", "yoy_spark", 50},
        {"/api/panels/bank-credit", "rows", 5},           {"/api/panels/loan-delinquency", "rows", 5},
        {"/api/panels/debt-composition", "classes", 5},   {"/api/panels/treasury-buybacks", "operations", 20},
        {"/api/panels/fed-funding", "rates", 5},          {"/api/panels/nyfed-rrp", "operations", 20},
        {"/api/panels/treasury-auctions", "auctions", 40}, {"/api/panels/fx-swap-lines", "counterparties", 3},
        {"/api/panels/fx-swap-lines", "history", 50},     {"/api/panels/yield-spreads", "points", 200},
        {"/api/panels/tips-breakeven", "rows", 5},        {"/api/panels/credit-spreads", "rows", 10},
        {"/api/panels/bank-stress", "rows", 20},          {"/api/panels/cds", "trades", 20},
        {"/api/panels/ofr-fsi", "entries", 200},          {"/api/panels/bank-financials", "banks", 10},
    };
    QSet<QString> covered;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.list);
        covered.insert(QString::fromLatin1(c.path));
        EXPECT_GE(answer(c.path).value(QLatin1String(c.list)).toArray().size(), c.atLeast);
    }
    // The fiscal panel shows headline figures, no list.
    const QJsonObject fiscal = answer("/api/panels/treasury-fiscal");
    for (const char* key : {"total_debt_usd", "tga_balance_b", "avg_rate_total_pct"})
        EXPECT_TRUE(fiscal.value(QLatin1String(key)).isDouble()) << key;
    covered.insert(QStringLiteral("/api/panels/treasury-fiscal"));
    QStringList paths = ratesPanelPaths();
    QStringList checked(covered.begin(), covered.end());
    paths.sort();
    checked.sort();
    EXPECT_EQ(checked.join(u' ').toStdString(), paths.join(u' ').toStdString());
    // The panels that read a data state take only "live" as data, and the swap-line panel
    // counts an empty regime as none.
    for (const char* path : {"/api/panels/net-liquidity", "/api/panels/money-supply", "/api/panels/bank-credit",
                             "/api/panels/loan-delinquency", "/api/panels/debt-composition",
                             "/api/panels/treasury-buybacks"})
        EXPECT_EQ(answer(path).value("data_state").toString(), QStringLiteral("live")) << path;
    EXPECT_FALSE(answer("/api/panels/fx-swap-lines").value("regime").toString().isEmpty());
}

// The clock is Sunday 2024-06-30: daily figures are for the last trading day before it.
TEST_F(RatesPanelAnswerTest, DatesAreTheLatestBeforeTheClock)
{
    struct Case {
        const char* path;
        const char* date;
        const char* expected;
    };
    const Case cases[] = {
        {"/api/panels/yield-curve", "as_of", "2024-06-28"},
        {"/api/panels/yield-spreads", "as_of", "2024-06-28"},
        {"/api/panels/tips-breakeven", "date", "2024-06-28"},
        {"/api/panels/ofr-fsi", "entries/0/date", "2024-06-28"},
        {"/api/panels/nyfed-rrp", "operations/0/op_date", "2024-06-28"},
        // Within the three days the funding panel still calls live.
        {"/api/panels/fed-funding", "rates/0/effective_date", "2024-06-28"},
        {"/api/panels/treasury-fiscal", "debt_record_date", "2024-06-28"},
        {"/api/panels/treasury-buybacks", "latest_date", "2024-06-28"},
        {"/api/panels/treasury-auctions", "auctions/0/auction_date", "2024-06-27"},
        {"/api/panels/cds", "date", "2024_06_28"},
        {"/api/panels/net-liquidity", "as_of", "2024-06-21"},
        {"/api/panels/bank-credit", "as_of", "2024-06-21"},
        {"/api/panels/money-supply", "as_of", "2024-05"},
        {"/api/panels/debt-composition", "as_of", "2024-05-31"},
        {"/api/panels/loan-delinquency", "as_of", "Q1 2024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(member(answer(c.path), QString::fromLatin1(c.date)).toString(), QString::fromLatin1(c.expected));
    }
    const QJsonArray auctions = answer("/api/panels/treasury-auctions").value("auctions").toArray();
    EXPECT_EQ(answer("/api/panels/treasury-auctions").value("auction_count").toInt(), auctions.size());
    EXPECT_GE(auctions.last().toObject().value("auction_date").toString(), QStringLiteral("2024-04-02"));
}

TEST_F(RatesPanelAnswerTest, FiguresAddUpAndAgreeWithTheSeriesPanels)
{
    const QJsonObject liquidity = answer("/api/panels/net-liquidity");
    EXPECT_NEAR(member(liquidity, "net_liquidity_b").toDouble(),
                member(liquidity, "balance_sheet/value").toDouble() - member(liquidity, "tga/value").toDouble() -
                    member(liquidity, "rrp/value").toDouble(),
                0.15);

    for (const QJsonValue& entry : answer("/api/panels/ofr-fsi").value("entries").toArray()) {
        const QJsonObject e = entry.toObject();
        double sum = 0;
        for (const char* key : {"credit", "equity_valuation", "funding", "safe_assets", "volatility"})
            sum += e.value(QLatin1String(key)).toDouble();
        ASSERT_NEAR(e.value("composite").toDouble(), sum, 0.001) << e.value("date").toString().toStdString();
    }

    // The stress table's contributions sum to its composite, by category and by region.
    const QJsonArray stress = answer("/api/panels/ofr-stress-table").value("rows").toArray();
    QHash<QString, double> stressSums;
    for (const QJsonValue& row : stress)
        stressSums[row["group"].toString()] += row["value"].toDouble();
    EXPECT_NEAR(stressSums.value(QStringLiteral("BY CATEGORY")), stressSums.value(QStringLiteral("COMPOSITE")), 0.03);
    EXPECT_NEAR(stressSums.value(QStringLiteral("BY REGION")), stressSums.value(QStringLiteral("COMPOSITE")), 0.03);
    EXPECT_NEAR(member(answer("/api/panels/ofr-fsi"), "entries/0/composite").toDouble(),
                stressSums.value(QStringLiteral("COMPOSITE")), 0.03);

    EXPECT_DOUBLE_EQ(answer("/api/panels/treasury-fiscal").value("tga_balance_b").toDouble(),
                     member(liquidity, "tga/value").toDouble());

    for (const QJsonValue& row : answer("/api/panels/tips-breakeven").value("rows").toArray())
        EXPECT_NEAR(row["breakeven"].toDouble(), row["nominal"].toDouble() - row["real"].toDouble(), 0.011);

    const QJsonObject debt = answer("/api/panels/debt-composition");
    double shares = 0;
    for (const QJsonValue& debtClass : debt.value("classes").toArray())
        shares += debtClass["share_pct"].toDouble();
    EXPECT_NEAR(shares, 100.0, 0.05);
    EXPECT_NEAR(debt.value("total_b").toDouble(),
                debt.value("marketable_b").toDouble() + debt.value("nonmarketable_b").toDouble(), 0.15);

    const QJsonObject curve = answer("/api/panels/yield-curve");
    QHash<QString, double> yields;
    for (const QJsonValue& point : curve.value("points").toArray())
        yields.insert(point["tenor"].toString(), point["yield_pct"].toDouble());
    EXPECT_NEAR(member(curve, "spreads/two_ten").toDouble(), (yields["Y10"] - yields["Y2"]) * 100.0, 0.2);
    EXPECT_GT(yields["Y30"], yields["Y10"] - 0.5);

    const double sofr = answer("/api/panels/sofr").value("value").toDouble();
    EXPECT_DOUBLE_EQ(member(answer("/api/panels/fed-funding"), "rates/0/rate").toDouble(), sofr);
    const double award = answer("/api/panels/rrp-award-rate").value("value").toDouble();
    EXPECT_DOUBLE_EQ(member(answer("/api/panels/nyfed-rrp"), "operations/0/stop_out_rate_pct").toDouble(), award);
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
