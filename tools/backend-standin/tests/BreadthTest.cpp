#include "StandinTestSupport.h"

#include <QHash>
#include <QJsonArray>
#include <QMap>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane::standin {
namespace {

using testing::HttpClient;
using testing::endpoint;
using testing::kStartMs;
using testing::startStandin;

// Two stand-ins on one pinned clock, moved on together, answer with the same bytes.
class BreadthRepliesTest : public ::testing::Test {
protected:
    BreadthRepliesTest()
    {
        StandinOptions options;
        options.clockMs = [this] { return nowMs; };
        first = startStandin(options);
        second = startStandin(options);
    }

    QJsonObject getJson(BackendStandin& standin, const char* path)
    {
        const testing::Response response = http.get(endpoint(standin, QString::fromLatin1(path)));
        EXPECT_EQ(response.status, 200) << path << ": " << response.body.constData();
        return response.json();
    }

    qint64 nowMs = kStartMs;
    std::unique_ptr<BackendStandin> first;
    std::unique_ptr<BackendStandin> second;
    HttpClient http;
};

TEST_F(BreadthRepliesTest, ScreenerListsEverySectorWithPricesInsideTheirYear)
{
    const QJsonArray stocks = getJson(*first, "/api/stocks/screener").value(QStringLiteral("stocks")).toArray();
    ASSERT_EQ(stocks.size(), 121);
    QMap<QString, int> perSector;
    QSet<QString> symbols;
    int nearHigh = 0;
    int nearLow = 0;
    for (const QJsonValue& value : stocks) {
        const QJsonObject stock = value.toObject();
        const QString symbol = stock.value(QStringLiteral("symbol")).toString();
        SCOPED_TRACE(symbol.toStdString());
        symbols.insert(symbol);
        ++perSector[stock.value(QStringLiteral("sector")).toString()];
        const double price = stock.value(QStringLiteral("price")).toDouble();
        const double high = stock.value(QStringLiteral("fiftyTwoWeekHigh")).toDouble();
        const double low = stock.value(QStringLiteral("fiftyTwoWeekLow")).toDouble();
        EXPECT_GT(price, 0.0);
        EXPECT_LE(low, price);
        EXPECT_GE(high, price);
        EXPECT_TRUE(stock.value(QStringLiteral("changePercent")).isDouble());
        EXPECT_GE(stock.value(QStringLiteral("volume")).toDouble(), 0.0);
        nearHigh += (high - price) / high <= 0.1 ? 1 : 0;
        nearLow += (price - low) / low <= 0.1 ? 1 : 0;
    }
    EXPECT_EQ(symbols.size(), 121);
    const QStringList sectors = {"Basic Materials", "Communication Services", "Consumer Cyclical",
                                 "Consumer Defensive", "Energy", "Financials", "Healthcare", "Industrials",
                                 "Real Estate", "Technology", "Utilities"};
    EXPECT_EQ(perSector.keys(), sectors);
    for (const int count : perSector)
        EXPECT_EQ(count, 11);
    // Something for both lists of a breadth panel, and not the whole universe in either.
    EXPECT_GT(nearHigh, 0);
    EXPECT_GT(nearLow, 0);
    EXPECT_LT(nearHigh, 121);
    EXPECT_LT(nearLow, 121);
}

TEST_F(BreadthRepliesTest, IndicesFollowTheirTapesAndTheirPreviousClose)
{
    nowMs += 30 * 60'000;
    const QJsonArray indices = getJson(*first, "/api/panels/macro-indices").value(QStringLiteral("indices")).toArray();
    ASSERT_GE(indices.size(), 5);
    // The cash indices, not their futures, which stand over them by their carry.
    const char* const expected[][2] = {{"SPX", "SPX"}, {"NDX", "NDX"}, {"RUT", "RUT"}, {"VIX", "VIX"}, {"DXY", "DXY"}};
    QStringList tapes;
    for (const auto& pair : expected)
        tapes.append(QString::fromLatin1(pair[1]));
    const std::string quotePath = "/api/panels/batch-quote?symbols=" + tapes.join(',').toStdString();
    const QJsonArray quotes = getJson(*first, quotePath.c_str()).value(QStringLiteral("quotes")).toArray();
    ASSERT_EQ(quotes.size(), 5);
    for (int i = 0; i < 5; ++i) {
        const QJsonObject index = indices[i].toObject();
        const QJsonObject quote = quotes[i].toObject();
        SCOPED_TRACE(expected[i][0]);
        EXPECT_EQ(index.value(QStringLiteral("symbol")).toString(), QLatin1String(expected[i][0]));
        EXPECT_EQ(quote.value(QStringLiteral("symbol")).toString(), QLatin1String(expected[i][1]));
        const double last = index.value(QStringLiteral("last_price")).toDouble();
        EXPECT_DOUBLE_EQ(last, quote.value(QStringLiteral("last")).toDouble());
        EXPECT_NEAR(last - index.value(QStringLiteral("change")).toDouble(),
                    quote.value(QStringLiteral("prev_close")).toDouble(), 1e-6);
    }
}

TEST_F(BreadthRepliesTest, WorldQuotesCarryTheirCategoryAndADailyMove)
{
    nowMs += 30 * 60'000;
    const QJsonObject answer = getJson(*first, "/api/panels/macro-indices");
    EXPECT_DOUBLE_EQ(answer.value(QStringLiteral("as_of_ms")).toDouble(), double(nowMs));
    QHash<QString, QJsonObject> bySymbol;
    for (const QJsonValue& value : answer.value(QStringLiteral("indices")).toArray())
        bySymbol.insert(value.toObject().value(QStringLiteral("symbol")).toString(), value.toObject());
    const char* const equities[] = {"SPX", "FTSE", "DAX", "CAC", "SMI", "N225", "HSI", "SHCOMP", "KOSPI", "NIFTY"};
    for (const char* symbol : equities) {
        SCOPED_TRACE(symbol);
        ASSERT_TRUE(bySymbol.contains(QLatin1String(symbol)));
        const QJsonObject quote = bySymbol.value(QLatin1String(symbol));
        EXPECT_EQ(quote.value(QStringLiteral("category")).toString(), QLatin1String("EQUITY"));
        EXPECT_FALSE(quote.value(QStringLiteral("display_name")).toString().isEmpty());
        EXPECT_FALSE(quote.value(QStringLiteral("region")).toString().isEmpty());
        const double last = quote.value(QStringLiteral("last_price")).toDouble();
        const double move = quote.value(QStringLiteral("change")).toDouble() / (last - quote.value(QStringLiteral("change")).toDouble());
        EXPECT_GT(last, 0.0);
        EXPECT_LT(std::fabs(move), 0.2) << "a day's move of an index";
    }
    for (const char* symbol : {"NDX", "US10Y", "DXY", "GOLD", "WTI", "BTC", "VIX"})
        EXPECT_TRUE(bySymbol.contains(QLatin1String(symbol))) << symbol;
    const double ftse = bySymbol.value(QStringLiteral("FTSE")).value(QStringLiteral("last_price")).toDouble();
    EXPECT_GT(ftse, 4000.0) << "a scaled tape sits near its index's level";
    EXPECT_LT(ftse, 16000.0);
    const double vix = bySymbol.value(QStringLiteral("VIX")).value(QStringLiteral("last_price")).toDouble();
    EXPECT_GT(vix, 5.0) << "the volatility index sits near its own level";
    EXPECT_LT(vix, 60.0);
    const double dollar = bySymbol.value(QStringLiteral("DXY")).value(QStringLiteral("last_price")).toDouble();
    EXPECT_GT(dollar, 80.0);
    EXPECT_LT(dollar, 130.0);
    const double tenYear = bySymbol.value(QStringLiteral("US10Y")).value(QStringLiteral("last_price")).toDouble();
    EXPECT_GT(tenYear, 1.0);
    EXPECT_LT(tenYear, 9.0);
}

TEST_F(BreadthRepliesTest, SameSeedAndClockGiveTheSameBytes)
{
    nowMs += 90 * 60'000;
    for (const char* path : {"/api/stocks/screener", "/api/panels/macro-indices"}) {
        SCOPED_TRACE(path);
        const testing::Response a = http.get(endpoint(*first, QString::fromLatin1(path)));
        const testing::Response b = http.get(endpoint(*second, QString::fromLatin1(path)));
        ASSERT_EQ(a.status, 200);
        EXPECT_EQ(a.body, b.body);
    }
    // Prices move with the clock.
    const QByteArray before = http.get(endpoint(*first, QStringLiteral("/api/stocks/screener"))).body;
    nowMs += 60 * 60'000;
    EXPECT_NE(http.get(endpoint(*first, QStringLiteral("/api/stocks/screener"))).body, before);
}

TEST_F(BreadthRepliesTest, ScreenerRefusesATokenItDidNotIssue)
{
    const testing::Response refused =
        http.get(endpoint(*first, QStringLiteral("/api/stocks/screener")), {{"Authorization", "Bearer not-ours"}});
    EXPECT_EQ(refused.status, 401);
    const testing::Response wrongMethod =
        http.post(endpoint(*first, QStringLiteral("/api/stocks/screener")), QByteArrayLiteral("{}"));
    EXPECT_EQ(wrongMethod.status, 405);
}

}  // namespace
}  // namespace veltrane::standin
