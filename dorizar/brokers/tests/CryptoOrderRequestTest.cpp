/*
 * Checks how one neutral JSON order, with symbol, side, type, qty and price, becomes the method,
 * path, query and body that each of five exchanges expects. The tests call buildTestOrder, which
 * adds two fixed client order ids so that whole requests can be compared as text. Other tests
 * cover number formatting, loose or missing fields, refused input and escaping, and the last two
 * cover the built-in self-test and the helper that records its results. Nothing is signed or sent
 * here.
 */
#include "brokers/CryptoOrderRequest.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace veltrane {
namespace {

// Two forms of client id: 32 hex digits without dashes for four of the exchanges, and a dashed
// UUID that only Kraken receives, as cl_ord_id.
const QString kOrderTestId = QStringLiteral("7e3a9c1f5b0d8246e1c7a3f90b5d2864");
const QString kOrderTestKrakenId = QStringLiteral("3f2b8c1e-9d4a-4e7b-a6c5-0f1e2d3c4b5a");

// Passes both ids for each exchange and leaves the choice to the builder, so a mix-up shows in the
// compared text.
CryptoOrderRequest buildTestOrder(CryptoExchange exchange, const QJsonObject& order)
{
    return buildCryptoOrderRequest(exchange, order, kOrderTestId, kOrderTestKrakenId);
}

const QJsonObject kMarketBuy{{"symbol", "BTCUSDT"}, {"side", "buy"}, {"type", "market"}, {"qty", 0.01}};
const QJsonObject kLimitSell{{"symbol", "BTCUSDT"}, {"side", "sell"}, {"type", "limit"}, {"qty", 0.5},
                             {"price", 104123.5}};

// Parameters travel in the body for Bybit, OKX and Kraken and in the query for Binance and
// Deribit, so one of the two is empty in each case. Deribit has no side parameter at all; the side
// selects the path, /buy or /sell.
TEST(CryptoOrderRequest, EachExchangeGetsItsOwnDialect)
{
    struct Case {
        const char* name;
        CryptoExchange exchange;
        QJsonObject order;
        QByteArray method;
        QString path;
        QByteArray query;
        QByteArray body;
    };
    // QJsonObject keeps its keys sorted, so the JSON bodies are alphabetical whatever order the
    // builder inserts them in. The form-style texts keep the builder's own order, so moving a
    // parameter there fails a case. Numbers are quoted strings in the JSON bodies.
    const std::vector<Case> cases = {
        {"bybit market", CryptoExchange::Bybit, kMarketBuy, "POST", "/v5/order/create", "",
         R"({"category":"linear","orderLinkId":"7e3a9c1f5b0d8246e1c7a3f90b5d2864","orderType":"Market","qty":"0.01",)"
         R"("side":"Buy","symbol":"BTCUSDT","timeInForce":"GTC"})"},
        {"bybit limit", CryptoExchange::Bybit, kLimitSell, "POST", "/v5/order/create", "",
         R"({"category":"linear","orderLinkId":"7e3a9c1f5b0d8246e1c7a3f90b5d2864","orderType":"Limit",)"
         R"("price":"104123.5","qty":"0.5","side":"Sell","symbol":"BTCUSDT","timeInForce":"GTC"})"},
        {"okx market", CryptoExchange::Okx, kMarketBuy, "POST", "/api/v5/trade/order", "",
         R"({"clOrdId":"7e3a9c1f5b0d8246e1c7a3f90b5d2864","instId":"BTCUSDT","ordType":"market","side":"buy",)"
         R"("sz":"0.01","tdMode":"cross"})"},
        {"okx limit", CryptoExchange::Okx, kLimitSell, "POST", "/api/v5/trade/order", "",
         R"({"clOrdId":"7e3a9c1f5b0d8246e1c7a3f90b5d2864","instId":"BTCUSDT","ordType":"limit","px":"104123.5",)"
         R"("side":"sell","sz":"0.5","tdMode":"cross"})"},
        {"binance market", CryptoExchange::Binance, kMarketBuy, "POST", "/fapi/v1/order",
         "symbol=BTCUSDT&side=BUY&type=MARKET&quantity=0.01&newClientOrderId=7e3a9c1f5b0d8246e1c7a3f90b5d2864", ""},
        {"binance limit", CryptoExchange::Binance, kLimitSell, "POST", "/fapi/v1/order",
         "symbol=BTCUSDT&side=SELL&type=LIMIT&quantity=0.5&newClientOrderId=7e3a9c1f5b0d8246e1c7a3f90b5d2864"
         "&timeInForce=GTC&price=104123.5",
         ""},
        {"kraken market", CryptoExchange::Kraken, kMarketBuy, "POST", "/0/private/AddOrder", "",
         "pair=BTCUSDT&type=buy&ordertype=market&volume=0.01&cl_ord_id=3f2b8c1e-9d4a-4e7b-a6c5-0f1e2d3c4b5a"},
        {"kraken limit", CryptoExchange::Kraken, kLimitSell, "POST", "/0/private/AddOrder", "",
         "pair=BTCUSDT&type=sell&ordertype=limit&volume=0.5&cl_ord_id=3f2b8c1e-9d4a-4e7b-a6c5-0f1e2d3c4b5a"
         "&price=104123.5"},
        {"deribit market", CryptoExchange::Deribit, kMarketBuy, "GET", "/api/v2/private/buy",
         "instrument_name=BTCUSDT&amount=0.01&type=market&label=7e3a9c1f5b0d8246e1c7a3f90b5d2864", ""},
        {"deribit limit", CryptoExchange::Deribit, kLimitSell, "GET", "/api/v2/private/sell",
         "instrument_name=BTCUSDT&amount=0.5&type=limit&label=7e3a9c1f5b0d8246e1c7a3f90b5d2864&price=104123.5", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CryptoOrderRequest request = buildTestOrder(c.exchange, c.order);
        EXPECT_TRUE(request.ok);
        EXPECT_EQ(request.method, c.method);
        // Converted to std::string so that a failure prints readable text.
        EXPECT_EQ(request.path.toStdString(), c.path.toStdString());
        EXPECT_EQ(request.query.toStdString(), c.query.toStdString());
        EXPECT_EQ(request.body.toStdString(), c.body.toStdString());
    }
}

// Quantities must be written with as few digits as read back to the same double, and without an
// exponent.
TEST(CryptoOrderRequest, NumbersArePlainDecimalsThatReadBack)
{
    struct Case {
        double value;
        const char* text;
    };
    // Each value rules out a shortcut: a six-digit format would turn 1234567 into 1.23457e+06,
    // 0.0000001 tends to come out as 1e-07, and 0.1 + 0.2 needs 17 significant digits to read back
    // exactly.
    const std::vector<Case> cases = {{0.01, "0.01"},       {65000, "65000"},   {104123.5, "104123.5"},
                                     {1234567, "1234567"}, {0.5, "0.5"},       {0.0000001, "0.0000001"},
                                     {0.1 + 0.2, "0.30000000000000004"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QJsonObject order{{"symbol", "X"}, {"side", "buy"}, {"type", "market"}, {"qty", c.value}};
        // Binance puts the quantity into the query unquoted, so the number can be compared as it
        // stands.
        EXPECT_EQ(buildTestOrder(CryptoExchange::Binance, order).query,
                  "symbol=X&side=BUY&type=MARKET&quantity=" + QByteArray(c.text) + "&newClientOrderId=" +
                      kOrderTestId.toLatin1());
    }
}

TEST(CryptoOrderRequest, SidesAndTypesAreReadLoosely)
{
    const QJsonObject upperBuy{{"symbol", "X"}, {"side", "BUY"}, {"type", "Market"}, {"qty", 1}};
    EXPECT_TRUE(buildTestOrder(CryptoExchange::Binance, upperBuy).query.contains("&side=BUY&type=MARKET&"));

    // "stop" is not "market", so it is built as a limit order. "long" is not "buy", so Bybit,
    // Binance and Deribit, which know two sides here, get a sell, while OKX and Kraken are handed
    // the word itself.
    const QJsonObject lng{{"symbol", "X"}, {"side", "long"}, {"type", "stop"}, {"qty", 1}, {"price", 5}};
    EXPECT_TRUE(buildTestOrder(CryptoExchange::Bybit, lng).body.contains(R"("orderType":"Limit")"));
    EXPECT_TRUE(buildTestOrder(CryptoExchange::Bybit, lng).body.contains(R"("side":"Sell")"));
    EXPECT_TRUE(buildTestOrder(CryptoExchange::Binance, lng).query.contains("&side=SELL&"));
    EXPECT_EQ(buildTestOrder(CryptoExchange::Deribit, lng).path, QStringLiteral("/api/v2/private/sell"));
    EXPECT_TRUE(buildTestOrder(CryptoExchange::Okx, lng).body.contains(R"("side":"long")")) << "OKX takes the side as given";
    EXPECT_TRUE(buildTestOrder(CryptoExchange::Kraken, lng).body.contains("&type=long&"));

    // Missing fields do not make the builder refuse: side becomes empty, type falls back to limit,
    // and volume and price become 0 with ok still true. Checking that an order is complete is
    // therefore up to the caller.
    const CryptoOrderRequest bare = buildTestOrder(CryptoExchange::Kraken, QJsonObject{{"symbol", "XBTUSD"}});
    EXPECT_TRUE(bare.ok);
    EXPECT_EQ(bare.body.toStdString(),
              "pair=XBTUSD&type=&ordertype=limit&volume=0&cl_ord_id=3f2b8c1e-9d4a-4e7b-a6c5-0f1e2d3c4b5a&price=0");
    EXPECT_EQ(buildTestOrder(CryptoExchange::Deribit, QJsonObject{}).path, QStringLiteral("/api/v2/private/sell"));
}

TEST(CryptoOrderRequest, AMarketOrderCarriesNoPriceAnywhere)
{
    // 777 occurs in neither client id, so finding it in a request can only mean that the price got
    // through.
    const QJsonObject market{{"symbol", "X"}, {"side", "buy"}, {"type", "market"}, {"qty", 1}, {"price", 777}};
    for (int value = 0; value < 5; ++value) {
        SCOPED_TRACE(value);
        const CryptoOrderRequest request = buildTestOrder(static_cast<CryptoExchange>(value), market);
        // Body and query are joined so that one check fits all five exchanges, wherever they carry
        // their parameters.
        EXPECT_FALSE((request.body + request.query).contains("777"));
    }
}

TEST(CryptoOrderRequest, RefusesWhatCannotBeSent)
{
    // 5 is one past the values 0 to 4 used in the loop above. The result must be empty in every
    // part, not just marked as not ok.
    const CryptoOrderRequest none = buildTestOrder(static_cast<CryptoExchange>(5), kMarketBuy);
    EXPECT_FALSE(none.ok);
    EXPECT_TRUE(none.method.isEmpty() && none.path.isEmpty() && none.query.isEmpty() && none.body.isEmpty());

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Works on copies, because the sample orders are shared with other tests.
    QJsonObject nanQty = kMarketBuy;
    nanQty.insert(QStringLiteral("qty"), nan);
    QJsonObject infPrice = kLimitSell;
    infPrice.insert(QStringLiteral("price"), std::numeric_limits<double>::infinity());
    // One order has a bad quantity and the other a bad price, so both numbers have to be checked.
    // Neither NaN nor infinity has a plain decimal form.
    for (const QJsonObject& order : {nanQty, infPrice}) {
        const CryptoOrderRequest request = buildTestOrder(CryptoExchange::Binance, order);
        EXPECT_FALSE(request.ok);
        // The search is case-sensitive, so the "InF" in timeInForce would not count as "inf".
        EXPECT_FALSE(request.query.contains("nan") || request.query.contains("inf"));
    }
}

// In a query, "&" and "=" inside a value must become %26 and %3D. Left as they are, this symbol
// would put a second side parameter, SELL, ahead of the real BUY.
TEST(CryptoOrderRequest, AValueCannotAddAParameter)
{
    const QJsonObject sneaky{{"symbol", "BTCUSDT&side=SELL"}, {"side", "buy"}, {"type", "market"}, {"qty", 1}};
    EXPECT_EQ(buildTestOrder(CryptoExchange::Binance, sneaky).query.toStdString(),
              "symbol=BTCUSDT%26side%3DSELL&side=BUY&type=MARKET&quantity=1&newClientOrderId=" +
                  kOrderTestId.toStdString());
    // Inside a JSON string both characters are ordinary text, so percent-encoding here would
    // change the symbol itself.
    EXPECT_TRUE(buildTestOrder(CryptoExchange::Bybit, sneaky).body.contains(R"("symbol":"BTCUSDT&side=SELL")"))
        << "a JSON string needs no escaping of its own";
}

TEST(CryptoOrderRequest, ShapeSelfTestPassesAndReportsEachCheck)
{
    QString report;
    EXPECT_TRUE(runCryptoOrderShapeSelfTest(&report));
    QString expected;
    // Five exchanges with three checks each give 15 lines, grouped by exchange, and three general
    // lines follow. The order of both lists must match the order in which the self-test runs.
    for (const char* name : {"bybit", "okx", "binance", "kraken", "deribit"}) {
        for (const char* check : {"-market-built", "-carries-client-id", "-limit-has-price"})
            expected += QStringLiteral("order: PASS %1%2\n").arg(QLatin1String(name), QLatin1String(check));
    }
    expected += QStringLiteral("order: PASS client-ids-unique\norder: PASS client-ids-charset-safe\n"
                               "order: PASS submit-timeout-set\n");
    EXPECT_EQ(report.toStdString(), expected.toStdString());
}

// The passing self-test above does not reach the FAIL branch, so the recording helper is called
// directly.
TEST(CryptoOrderRequest, AFailedCheckIsCountedAndSaysFail)
{
    QString report;
    // The context refers to the report instead of copying it, which is why the text can be read
    // from report below; report must outlive it. The failure count starts at 0, and only the
    // second call raises it.
    CryptoOrderCheckContext context{report};
    recordOrderCheck(context, true, "first");
    recordOrderCheck(context, false, "second");
    EXPECT_EQ(context.failures, 1);
    EXPECT_EQ(report, QStringLiteral("order: PASS first\norder: FAIL second\n"));
}

} // namespace
} // namespace veltrane
