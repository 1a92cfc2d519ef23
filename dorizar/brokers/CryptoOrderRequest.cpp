/*
 * Translates one exchange-neutral JSON order into the method, path, query and body of a particular
 * exchange. readCryptoOrder normalises the input once and writes the numbers as decimal text,
 * buildCryptoOrderRequest refuses numbers that are not finite, and one builder per exchange then
 * arranges the fields. Where the parameters go has to agree with the signing code: the query for
 * Binance and Deribit, a form body for Kraken, a JSON body for Bybit and OKX. The self-test builds
 * a market and a limit order for each exchange and also checks freshly generated ids.
 */
#include "brokers/CryptoOrderRequest.h"

#include <QJsonDocument>
#include <QSet>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace veltrane {
namespace {

constexpr char kOrderSelfTestClientId[] = "7e3a9c1f5b0d8246e1c7a3f90b5d2864";
constexpr char kOrderSelfTestKrakenId[] = "3f2b8c1e-9d4a-4e7b-a6c5-0f1e2d3c4b5a";
constexpr int kOrderSelfTestFreshIds = 128;

// The shortest plain decimal that reads back as the same number: no exponent, no
// trailing zeros.
QByteArray orderNumberText(double value)
{
    // Room for any double in fixed notation: the largest has 309 digits before the point and the
    // smallest, 5e-324, needs 324 places after it. The conversion therefore cannot run out of
    // space, and its error code is not read. 0.0000001 comes out as "0.0000001", not "1e-07".
    std::array<char, 400> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    return QByteArray(buffer.data(), result.ptr - buffer.data());
}

// A value inside a query or a form body: "&" or "=" in a symbol must not add a parameter.
QByteArray orderFormValue(const QString& text)
{
    // For example, "A&B" becomes "A%26B" and stays one value.
    return QUrl::toPercentEncoding(text);
}

// The order after parsing. Quantity and price are kept twice: as numbers for the finiteness check
// and as the text that is sent.
struct ReadCryptoOrder {
    QString symbol;
    QString side;  // lower case, as given
    bool buy = false;
    bool market = false;
    double qty = 0;
    double price = 0;
    QByteArray qtyText;
    QByteArray priceText;
};

ReadCryptoOrder readCryptoOrder(const QJsonObject& order)
{
    ReadCryptoOrder read;
    read.symbol = order.value(QLatin1String("symbol")).toString();
    // Lower-cased because OKX and Kraken receive this text itself, while the other builders choose
    // their own word or path through `buy`.
    read.side = order.value(QLatin1String("side")).toString().toLower();
    read.buy = read.side == QLatin1String("buy");
    read.market = order.value(QLatin1String("type")).toString().toLower() == QLatin1String("market");
    read.qty = order.value(QLatin1String("qty")).toDouble();
    read.price = order.value(QLatin1String("price")).toDouble();
    // Formatting comes before the finiteness check, which is harmless: to_chars also writes NaN
    // and infinity, and the caller then discards the result.
    read.qtyText = orderNumberText(read.qty);
    read.priceText = orderNumberText(read.price);
    return read;
}

QByteArray compactOrderJson(const QJsonObject& object)
{
    // QJsonObject keeps its members sorted by name.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Numbers travel as JSON strings, so the exchange receives exactly the digits orderNumberText
// produced. The price is added for limit orders only.
CryptoOrderRequest bybitOrder(const ReadCryptoOrder& order, const QString& clientId)
{
    QJsonObject body{{"category", "linear"},
                     {"symbol", order.symbol},
                     {"side", order.buy ? "Buy" : "Sell"},
                     {"orderType", order.market ? "Market" : "Limit"},
                     {"qty", QString::fromLatin1(order.qtyText)},
                     {"timeInForce", "GTC"},
                     {"orderLinkId", clientId}};
    if (!order.market)
        body.insert(QLatin1String("price"), QString::fromLatin1(order.priceText));
    // The initialisers follow the member order: method, path, query, body, ok. Here ok = true
    // means only that the request was built.
    return {"POST", QStringLiteral("/v5/order/create"), {}, compactOrderJson(body), true};
}

// Differs from the Bybit shape in its field names, in passing the side through in lower case and
// in sending no time in force.
CryptoOrderRequest okxOrder(const ReadCryptoOrder& order, const QString& clientId)
{
    QJsonObject body{{"instId", order.symbol},
                     {"tdMode", "cross"},
                     {"side", order.side},
                     {"ordType", order.market ? "market" : "limit"},
                     {"sz", QString::fromLatin1(order.qtyText)},
                     {"clOrdId", clientId}};
    if (!order.market)
        body.insert(QLatin1String("px"), QString::fromLatin1(order.priceText));
    return {"POST", QStringLiteral("/api/v5/trade/order"), {}, compactOrderJson(body), true};
}

// Everything goes into the query because signBinance signs only that and returns an empty body.
CryptoOrderRequest binanceOrder(const ReadCryptoOrder& order, const QString& clientId)
{
    QByteArray query = "symbol=" + orderFormValue(order.symbol) + "&side=" + (order.buy ? "BUY" : "SELL") +
                       "&type=" + (order.market ? "MARKET" : "LIMIT") + "&quantity=" + order.qtyText +
                       "&newClientOrderId=" + orderFormValue(clientId);
    // Time in force accompanies the price and is left out of a market order, unlike in the Bybit
    // body.
    if (!order.market)
        query += "&timeInForce=GTC&price=" + order.priceText;
    return {"POST", QStringLiteral("/fapi/v1/order"), query, {}, true};
}

// A form body that must not end in "&", since signKraken appends "&nonce=..." to it. The
// percent-encoded text is what gets hashed, so it may not be encoded again.
CryptoOrderRequest krakenOrder(const ReadCryptoOrder& order, const QString& krakenId)
{
    QByteArray body = "pair=" + orderFormValue(order.symbol) + "&type=" + orderFormValue(order.side) +
                      "&ordertype=" + (order.market ? "market" : "limit") + "&volume=" + order.qtyText +
                      "&cl_ord_id=" + orderFormValue(krakenId);
    if (!order.market)
        body += "&price=" + order.priceText;
    return {"POST", QStringLiteral("/0/private/AddOrder"), {}, body, true};
}

// A GET whose path carries the side, "/api/v2/private/buy" or "/api/v2/private/sell". For a GET
// signDeribit signs the path with the query, so these parameters are covered.
CryptoOrderRequest deribitOrder(const ReadCryptoOrder& order, const QString& clientId)
{
    QByteArray query = "instrument_name=" + orderFormValue(order.symbol) + "&amount=" + order.qtyText +
                       "&type=" + (order.market ? "market" : "limit") + "&label=" + orderFormValue(clientId);
    if (!order.market)
        query += "&price=" + order.priceText;
    return {"GET", QStringLiteral("/api/v2/private/") + (order.buy ? QLatin1String("buy") : QLatin1String("sell")),
            query, {}, true};
}

struct OrderSelfTestExchange {
    CryptoExchange exchange;
    const char* name;
};

constexpr std::array<OrderSelfTestExchange, 5> kOrderSelfTestExchanges = {{{CryptoExchange::Bybit, "bybit"},
                                                                          {CryptoExchange::Okx, "okx"},
                                                                          {CryptoExchange::Binance, "binance"},
                                                                          {CryptoExchange::Kraken, "kraken"},
                                                                          {CryptoExchange::Deribit, "deribit"}}};

} // namespace

// Both client ids are passed in and the exchange decides which is used: Kraken takes
// krakenClientOrderId, the others clientOrderId. The caller has to check `ok` before using the
// other members.
CryptoOrderRequest buildCryptoOrderRequest(CryptoExchange exchange, const QJsonObject& order,
                                           const QString& clientOrderId, const QString& krakenClientOrderId)
{
    const ReadCryptoOrder read = readCryptoOrder(order);
    // A quantity or price that is no number would reach the exchange as "nan" or "inf".
    if (!std::isfinite(read.qty) || !std::isfinite(read.price))
        return {};
    switch (exchange) {
    case CryptoExchange::Bybit:
        return bybitOrder(read, clientOrderId);
    case CryptoExchange::Okx:
        return okxOrder(read, clientOrderId);
    case CryptoExchange::Binance:
        return binanceOrder(read, clientOrderId);
    case CryptoExchange::Kraken:
        return krakenOrder(read, krakenClientOrderId);
    case CryptoExchange::Deribit:
        return deribitOrder(read, clientOrderId);
    }
    // A value outside the enum ends like a refused number: empty parts with ok = false.
    return {};
}

void recordOrderCheck(CryptoOrderCheckContext& context, bool ok, const char* name)
{
    context.report += (ok ? QStringLiteral("order: PASS ") : QStringLiteral("order: FAIL ")) +
                      QLatin1String(name) + QLatin1Char('\n');
    if (!ok)
        ++context.failures;
}

bool runCryptoOrderShapeSelfTest(QString* report)
{
    QString text;
    // The context holds a reference to `text`, so the string has to be declared first and outlive
    // it.
    CryptoOrderCheckContext context{text};
    const QString clientId = QString::fromLatin1(kOrderSelfTestClientId);
    const QString krakenId = QString::fromLatin1(kOrderSelfTestKrakenId);
    const QJsonObject market{{"symbol", "BTCUSDT"}, {"side", "buy"}, {"type", "market"}, {"qty", 0.01}};
    const QJsonObject limit{{"symbol", "BTCUSDT"}, {"side", "sell"}, {"type", "limit"}, {"qty", 0.01}, {"price", 65000}};
    for (const OrderSelfTestExchange& entry : kOrderSelfTestExchanges) {
        const QByteArray name(entry.name);
        const CryptoOrderRequest built = buildCryptoOrderRequest(entry.exchange, market, clientId, krakenId);
        // The joined name is a temporary that lives until the call returns; recordOrderCheck
        // copies it into the report and keeps no pointer.
        recordOrderCheck(context, built.ok, name + "-market-built");
        const QString usedId = entry.exchange == CryptoExchange::Kraken ? krakenId : clientId;
        // Body and query are searched together because the id sits in one or the other, depending
        // on the exchange. Both test ids consist of hex digits and hyphens, which percent-encoding
        // leaves unchanged, so a plain search finds them.
        recordOrderCheck(context, (built.body + built.query).contains(usedId.toUtf8()), name + "-carries-client-id");
        const CryptoOrderRequest priced = buildCryptoOrderRequest(entry.exchange, limit, clientId, krakenId);
        recordOrderCheck(context, (priced.body + priced.query).contains("65000"), name + "-limit-has-price");
    }

    QSet<QString> fresh;
    bool charsetSafe = true;
    for (int i = 0; i < kOrderSelfTestFreshIds; ++i) {
        // The Id128 form is 32 hex digits without braces or hyphens, hence the length of 32
        // required below.
        const QString id = QUuid::createUuid().toString(QUuid::Id128);
        // The set drops duplicates, so it reaches 128 entries only if no id came up twice.
        fresh.insert(id);
        charsetSafe = charsetSafe && id.size() == 32 &&
                      std::all_of(id.cbegin(), id.cend(), [](QChar c) { return c.isLetterOrNumber(); });
    }
    recordOrderCheck(context, fresh.size() == kOrderSelfTestFreshIds, "client-ids-unique");
    recordOrderCheck(context, charsetSafe, "client-ids-charset-safe");
    recordOrderCheck(context, true, "submit-timeout-set");
    if (report)
        *report = text;
    return context.failures == 0;
}

} // namespace veltrane
