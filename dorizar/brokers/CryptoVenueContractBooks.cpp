// Book messages of Gate, MEXC, KuCoin, HTX, Backpack, WOO X and BitMEX: the
// parse halves, and the handlers that scale contract counts and apply them.

#include "brokers/CryptoDepthSession.h"
#include "brokers/CryptoVenueParsers.h"

#include <QJsonArray>
#include <QLatin1String>

#include <utility>

namespace veltrane {
namespace {

QString contractText(const QJsonObject& object, const char* key) { return object.value(QLatin1String(key)).toString(); }

QJsonArray contractArray(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toArray();
}

QJsonObject contractObject(const QJsonObject& parent, const char* key)
{
    return parent.value(QLatin1String(key)).toObject();
}

// [price, size, ...] pairs under `bidKey` and `askKey` of `book`.
void readPairs(const QJsonObject& book, const char* bidKey, const char* askKey, QList<CryptoLevel>& bids,
               QList<CryptoLevel>& asks)
{
    bids.append(jsonLevels(contractArray(book, bidKey)));
    asks.append(jsonLevels(contractArray(book, askKey)));
}

} // namespace

bool parseGateBook(const QJsonObject& msg, QString& symbol, QList<CryptoLevel>& bids, QList<CryptoLevel>& asks,
                   bool& snapshot)
{
    if (contractText(msg, "channel") != QLatin1String("futures.order_book"))
        return false;
    const QString event = contractText(msg, "event");
    const bool isSnapshot = event == QLatin1String("all");
    if (!isSnapshot && event != QLatin1String("update"))
        return false;
    const QJsonValue resultValue = msg.value(QLatin1String("result"));
    if (!resultValue.isObject())
        return false;
    const QJsonObject result = resultValue.toObject();
    const QString name = contractText(result, "contract");
    if (name.isEmpty())
        return false;
    symbol = name;
    snapshot = isSnapshot;
    bids.append(objectLevels(contractArray(result, "bids"), QLatin1String("p"), QLatin1String("s")));
    asks.append(objectLevels(contractArray(result, "asks"), QLatin1String("p"), QLatin1String("s")));
    return true;
}

bool parseMexcBook(const QJsonObject& msg, QString& symbol, QList<CryptoLevel>& bids, QList<CryptoLevel>& asks,
                   bool& snapshot)
{
    const QString channel = contractText(msg, "channel");
    const bool isSnapshot = channel == QLatin1String("push.depth.full");
    if (!isSnapshot && channel != QLatin1String("push.depth"))
        return false;
    const QString name = contractText(msg, "symbol");
    if (name.isEmpty())
        return false;
    symbol = name;
    snapshot = isSnapshot;
    // [price, volume, order count]: the count is not read.
    readPairs(contractObject(msg, "data"), "bids", "asks", bids, asks);
    return true;
}

bool parseKucoinBook(const QJsonObject& msg, QString& symbol, QList<CryptoLevel>& bids, QList<CryptoLevel>& asks)
{
    if (contractText(msg, "type") != QLatin1String("message"))
        return false;
    // Any depth after the marker: "/contractMarket/level2Depth5:XBTUSDTM" names XBTUSDTM.
    const QString topic = contractText(msg, "topic");
    const qsizetype colon = topic.lastIndexOf(QLatin1Char(':'));
    if (!topic.contains(QLatin1String("/contractMarket/level2Depth")) || colon < 0)
        return false;
    const QString name = topic.mid(colon + 1);
    if (name.isEmpty())
        return false;
    symbol = name;
    readPairs(contractObject(msg, "data"), "bids", "asks", bids, asks);
    return true;
}

bool parseHtxBook(const QJsonObject& msg, QString& symbol, QList<CryptoLevel>& bids, QList<CryptoLevel>& asks)
{
    // "market.BTC-USDT.depth.step0" names BTC-USDT.
    const QString channel = contractText(msg, "ch");
    if (!channel.contains(QLatin1String(".depth.")))
        return false;
    const QString name = channel.section(QLatin1Char('.'), 1, 1);
    if (name.isEmpty())
        return false;
    symbol = name;
    readPairs(contractObject(msg, "tick"), "bids", "asks", bids, asks);
    return true;
}

bool parseBackpackBook(const QJsonObject& msg, QString& symbol, QList<CryptoLevel>& bids, QList<CryptoLevel>& asks)
{
    const QJsonObject event = msg.contains(QLatin1String("data")) ? contractObject(msg, "data") : msg;
    if (contractText(event, "e") != QLatin1String("depthUpdate"))
        return false;
    const QString name = contractText(event, "s");
    if (name.isEmpty())
        return false;
    symbol = name;
    readPairs(event, "b", "a", bids, asks);
    return true;
}

bool parseWooxBook(const QJsonObject& msg, QString& symbol, QList<CryptoLevel>& bids, QList<CryptoLevel>& asks)
{
    if (!contractText(msg, "topic").startsWith(QLatin1String("orderbookupdate")))
        return false;
    const QJsonObject data = contractObject(msg, "data");
    const QString name = contractText(data, "s");
    if (name.isEmpty())
        return false;
    symbol = name;
    readPairs(data, "bids", "asks", bids, asks);
    return true;
}

bool parseBitmexBook(const QJsonObject& msg, QString& symbol, QList<CryptoLevel>& bids, QList<CryptoLevel>& asks)
{
    if (contractText(msg, "table") != QLatin1String("orderBook10"))
        return false;
    // "partial" and "update" both carry the whole top ten; only the first element counts.
    const QJsonArray data = contractArray(msg, "data");
    if (data.isEmpty())
        return false;
    const QJsonObject book = data.first().toObject();
    const QString name = contractText(book, "symbol");
    if (name.isEmpty())
        return false;
    symbol = name;
    readPairs(book, "bids", "asks", bids, asks);
    return true;
}

void CryptoDepthSession::applyContractLevels(const QString& symbol, QList<CryptoLevel>& bids,
                                             QList<CryptoLevel>& asks, bool snapshot)
{
    const double factor = contractSizes.value(symbol, 1.0);
    if (factor != 1.0) {
        for (CryptoLevel& level : bids)
            level.size *= factor;
        for (CryptoLevel& level : asks)
            level.size *= factor;
    }
    applyLevels(symbol, bids, asks, snapshot);
    emitDepth(symbol);
}

namespace {

using ContractFlaggedParse = bool (*)(const QJsonObject&, QString&, QList<CryptoLevel>&, QList<CryptoLevel>&, bool&);
using ContractFixedParse = bool (*)(const QJsonObject&, QString&, QList<CryptoLevel>&, QList<CryptoLevel>&);

struct ParsedContractBook {
    QString symbol;
    QList<CryptoLevel> bids;
    QList<CryptoLevel> asks;
    bool snapshot = false;
};

bool parseContractBook(const QJsonObject& msg, ContractFlaggedParse parse, ParsedContractBook& out)
{
    return parse(msg, out.symbol, out.bids, out.asks, out.snapshot);
}

bool parseContractBook(const QJsonObject& msg, ContractFixedParse parse, bool snapshot, ParsedContractBook& out)
{
    out.snapshot = snapshot;
    return parse(msg, out.symbol, out.bids, out.asks);
}

} // namespace

void CryptoDepthSession::handleGateMessage(const QJsonObject& msg)
{
    ParsedContractBook book;
    if (parseContractBook(msg, parseGateBook, book))
        applyContractLevels(book.symbol, book.bids, book.asks, book.snapshot);
}

void CryptoDepthSession::handleMexcMessage(const QJsonObject& msg)
{
    ParsedContractBook book;
    if (parseContractBook(msg, parseMexcBook, book))
        applyContractLevels(book.symbol, book.bids, book.asks, book.snapshot);
}

void CryptoDepthSession::handleKucoinMessage(const QJsonObject& msg)
{
    // KuCoin takes subscriptions only after its greeting.
    if (contractText(msg, "type") == QLatin1String("welcome")) {
        if (!socket)
            return;
        for (const QString& symbol : std::as_const(symbols))
            sendText(kucoinSubscribeMessage(symbol));
        return;
    }
    ParsedContractBook book;
    if (parseContractBook(msg, parseKucoinBook, true, book))
        applyContractLevels(book.symbol, book.bids, book.asks, book.snapshot);
}

void CryptoDepthSession::handleHtxMessage(const QJsonObject& msg)
{
    ParsedContractBook book;
    if (parseContractBook(msg, parseHtxBook, true, book))
        applyContractLevels(book.symbol, book.bids, book.asks, book.snapshot);
}

void CryptoDepthSession::handleBitmexMessage(const QJsonObject& msg)
{
    ParsedContractBook book;
    if (parseContractBook(msg, parseBitmexBook, true, book))
        applyContractLevels(book.symbol, book.bids, book.asks, book.snapshot);
}

// Backpack and WOO X quote base-asset sizes: no scaling, and their deltas build on the REST snapshot.
void CryptoDepthSession::handleBackpackMessage(const QJsonObject& msg)
{
    ParsedContractBook book;
    if (!parseContractBook(msg, parseBackpackBook, false, book))
        return;
    applyLevels(book.symbol, book.bids, book.asks, false);
    emitDepth(book.symbol);
}

void CryptoDepthSession::handleWooxMessage(const QJsonObject& msg)
{
    ParsedContractBook book;
    if (!parseContractBook(msg, parseWooxBook, false, book))
        return;
    applyLevels(book.symbol, book.bids, book.asks, false);
    emitDepth(book.symbol);
}

} // namespace veltrane
