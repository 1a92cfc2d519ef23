/*
 * Builds the text a session sends to its venue: the subscriptions for the stored symbols and the
 * periodic keep-alive. sendSubscriptions first handles the venues with rules of their own, then
 * splits the rest into those that take one message per symbol and those that take a single message
 * naming them all. The pure helpers return an empty object or string for a venue they do not
 * serve. dYdX and KuCoin are left out of that path and have public message builders instead, to be
 * used once the venue has greeted. Everything depends on the venue and symbols held at the moment
 * of the call.
 */
#include "brokers/CryptoDepthSession.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QWebSocket>

namespace veltrane {
namespace {

QJsonArray symbolArray(const QStringList& symbols)
{
    return QJsonArray::fromStringList(symbols);
}

// Each symbol wrapped as prefix + S + suffix, in the order stored.
QJsonArray channelArray(const QStringList& symbols, const QString& prefix, const QString& suffix = {})
{
    // With prefix "book." and suffix ".100ms", the symbol BTC-PERPETUAL becomes
    // "book.BTC-PERPETUAL.100ms". An empty symbol list gives an empty array.
    QJsonArray channels;
    for (const QString& symbol : symbols)
        channels.append(prefix + symbol + suffix);
    return channels;
}

// Gate's messages carry whole seconds, while KuCoin and WOO X use milliseconds. Mixing up the two
// helpers would put a time off by a factor of 1000 into the message.
qint64 nowSeconds() { return QDateTime::currentSecsSinceEpoch(); }
qint64 nowMillis() { return QDateTime::currentMSecsSinceEpoch(); }

// Venues that name every symbol in one message.
QJsonObject oneMessage(CryptoDepthVenue venue, const QStringList& symbols)
{
    // The default's empty object makes sendSubscriptions send nothing, so a new single-message
    // venue needs a case here.
    switch (venue) {
    case CryptoDepthVenue::Bybit:
        return {{"op", "subscribe"}, {"args", channelArray(symbols, QStringLiteral("orderbook.50."))}};
    case CryptoDepthVenue::Okx: {
        QJsonArray args;
        for (const QString& symbol : symbols)
            args.append(QJsonObject{{"channel", "books"}, {"instId", symbol}});
        return {{"op", "subscribe"}, {"args", args}};
    }
    case CryptoDepthVenue::Kraken:
        return {{"method", "subscribe"},
                {"params", QJsonObject{{"channel", "book"}, {"symbol", symbolArray(symbols)}, {"depth", 25}}}};
    case CryptoDepthVenue::Deribit:
        return {{"jsonrpc", "2.0"},
                {"method", "public/subscribe"},
                {"params", QJsonObject{{"channels", channelArray(symbols, QStringLiteral("book."),
                                                                 QStringLiteral(".100ms"))}}}};
    case CryptoDepthVenue::Bitget: {
        QJsonArray args;
        // OKX and Bitget want an object per symbol instead of a joined channel name, but all of
        // them still go out in one message.
        for (const QString& symbol : symbols)
            args.append(QJsonObject{{"instType", "USDT-FUTURES"}, {"channel", "books15"}, {"instId", symbol}});
        return {{"op", "subscribe"}, {"args", args}};
    }
    case CryptoDepthVenue::ExchangeV1:
        return {{"id", 1},
                {"method", "subscribe"},
                {"params",
                 QJsonObject{{"channels", channelArray(symbols, QStringLiteral("book."), QStringLiteral(".50"))}}}};
    case CryptoDepthVenue::Gemini:
        return {{"type", "subscribe"},
                {"subscriptions", QJsonArray{QJsonObject{{"name", "l2"}, {"symbols", symbolArray(symbols)}}}}};
    case CryptoDepthVenue::KrakenFutures:
        return {{"event", "subscribe"}, {"feed", "book"}, {"product_ids", symbolArray(symbols)}};
    case CryptoDepthVenue::Bitmex:
        return {{"op", "subscribe"}, {"args", channelArray(symbols, QStringLiteral("orderBook10:"))}};
    default:
        return {};
    }
}

// Venues that take one message per symbol; time values are read as each is built.
QJsonObject perSymbolMessage(CryptoDepthVenue venue, const QString& symbol)
{
    // The cases must match the list in subscribesPerSymbol. A venue named only there would send an
    // empty object for each symbol, and one named only here would never reach this switch.
    switch (venue) {
    case CryptoDepthVenue::Hyperliquid:
        return {{"method", "subscribe"}, {"subscription", QJsonObject{{"type", "l2Book"}, {"coin", symbol}}}};
    case CryptoDepthVenue::Bitstamp:
        // The channel name takes the symbol in lower case, so BTCUSD subscribes to
        // "order_book_btcusd". The stored symbol itself is not changed.
        return {{"event", "bts:subscribe"},
                {"data", QJsonObject{{"channel", QStringLiteral("order_book_") + symbol.toLower()}}}};
    case CryptoDepthVenue::Bitfinex:
        return {{"event", "subscribe"}, {"channel", "book"}, {"symbol", symbol},
                {"prec", "P0"},         {"freq", "F0"},      {"len", "25"}};
    case CryptoDepthVenue::Gate:
        return {{"time", nowSeconds()},
                {"channel", "futures.order_book"},
                {"event", "subscribe"},
                {"payload", QJsonArray{symbol, "20", "0"}}};
    case CryptoDepthVenue::Mexc:
        return {{"method", "sub.depth.full"}, {"param", QJsonObject{{"symbol", symbol}, {"limit", 20}}}};
    case CryptoDepthVenue::Htx:
        return {{"sub", QStringLiteral("market.") + symbol + QStringLiteral(".depth.step0")}, {"id", "veltrane"}};
    case CryptoDepthVenue::Backpack:
        return {{"method", "SUBSCRIBE"}, {"params", QJsonArray{QStringLiteral("depth.") + symbol}}};
    case CryptoDepthVenue::Woox:
        return {{"id", "veltrane"},
                {"cmd", "SUBSCRIBE"},
                {"params", QJsonArray{QStringLiteral("orderbookupdate@") + symbol + QStringLiteral("@50")}}};
    default:
        return {};
    }
}

// Decides which of the two builders sendSubscriptions uses. Venues that return false go to
// oneMessage, which may still answer with nothing.
bool subscribesPerSymbol(CryptoDepthVenue venue)
{
    switch (venue) {
    case CryptoDepthVenue::Hyperliquid:
    case CryptoDepthVenue::Bitstamp:
    case CryptoDepthVenue::Bitfinex:
    case CryptoDepthVenue::Gate:
    case CryptoDepthVenue::Mexc:
    case CryptoDepthVenue::Htx:
    case CryptoDepthVenue::Backpack:
    case CryptoDepthVenue::Woox:
        return true;
    default:
        return false;
    }
}

// Empty when the venue needs only the ping frame.
QString keepAliveText(CryptoDepthVenue venue)
{
    switch (venue) {
    case CryptoDepthVenue::Bybit:
        return compactJson({{"op", "ping"}});
    case CryptoDepthVenue::Okx:
    case CryptoDepthVenue::Bitget:
    case CryptoDepthVenue::Bitmex:
        // These three take the bare word as a text message, not a JSON object, so it must not pass
        // through compactJson.
        return QStringLiteral("ping");
    case CryptoDepthVenue::Kraken:
    case CryptoDepthVenue::Hyperliquid:
    case CryptoDepthVenue::Mexc:
        return compactJson({{"method", "ping"}});
    case CryptoDepthVenue::KrakenFutures:
        return compactJson({{"event", "ping"}});
    case CryptoDepthVenue::Gate:
        return compactJson({{"time", nowSeconds()}, {"channel", "futures.ping"}});
    case CryptoDepthVenue::Kucoin:
        return compactJson({{"id", QString::number(nowMillis())}, {"type", "ping"}});
    case CryptoDepthVenue::Woox:
        return compactJson({{"cmd", "PING"}, {"ts", nowMillis()}});
    default:
        // An empty text means that sendKeepAlive sends the WebSocket ping frame alone.
        return {};
    }
}

} // namespace

QString CryptoDepthSession::dydxSubscribeMessage(const QString& symbol)
{
    // The symbol goes in the id field, and one message covers one symbol, so a caller with several
    // symbols needs several calls.
    return compactJson({{"type", "subscribe"}, {"channel", "v4_orderbook"}, {"id", symbol}});
}

QString CryptoDepthSession::kucoinSubscribeMessage(const QString& symbol)
{
    // The id is the current time in milliseconds as text, so two messages built within the same
    // millisecond carry the same id.
    return compactJson({{"id", QString::number(nowMillis())},
                        {"type", "subscribe"},
                        {"topic", QStringLiteral("/contractMarket/level2Depth50:") + symbol},
                        {"response", true}});
}

// Sends whatever the venue needs to start its book stream, using the stored symbols. For venues
// that wait for a greeting it does nothing, so calling it on connect is harmless for them.
void CryptoDepthSession::sendSubscriptions()
{
    switch (venue) {
    // Binance is subscribed through its URL; dYdX and KuCoin wait for their greeting.
    case CryptoDepthVenue::Binance:
    case CryptoDepthVenue::Dydx:
    case CryptoDepthVenue::Kucoin:
        return;
    case CryptoDepthVenue::Coinbase:
        // Coinbase takes two messages because a subscription names one channel: the books for the
        // listed products, then heartbeats, which name no product.
        sendText(compactJson({{"type", "subscribe"}, {"product_ids", symbolArray(symbols)}, {"channel", "level2"}}));
        sendText(compactJson({{"type", "subscribe"}, {"channel", "heartbeats"}}));
        return;
    default:
        break;
    }
    if (subscribesPerSymbol(venue)) {
        for (const QString& symbol : std::as_const(symbols))
            sendText(compactJson(perSymbolMessage(venue, symbol)));
        return;
    }
    const QJsonObject message = oneMessage(venue, symbols);
    if (!message.isEmpty())
        sendText(compactJson(message));
}

// Does nothing until the socket exists and is connected, so a timer may call it at any time.
void CryptoDepthSession::sendKeepAlive()
{
    if (!socket || !connected)
        return;
    // The ping frame goes to each venue, and the venue's own text, where it has one, follows it.
    // The text is built on each call because some carry the current time.
    socket->ping();
    const QString text = keepAliveText(venue);
    if (!text.isEmpty())
        sendText(text);
}

} // namespace veltrane
