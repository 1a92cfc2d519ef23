#include "brokers/CryptoDepthSession.h"
#include "brokers/CryptoVenueParsers.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

namespace veltrane {
namespace {

bool isSnapshotType(const QJsonValue& type) { return type.toString() == QLatin1String("snapshot"); }

} // namespace

// Every message is the stream's 20-level partial book, so each one replaces.
void CryptoDepthSession::handleBinanceMessage(const QJsonObject& msg)
{
    const QJsonObject payload = msg.contains(QLatin1String("data")) ? msg.value(QLatin1String("data")).toObject() : msg;
    const QString symbol = payload.value(QLatin1String("s")).toString();
    if (symbol.isEmpty())
        return;
    applyLevels(symbol, jsonLevels(payload.value(QLatin1String("b")).toArray()),
                jsonLevels(payload.value(QLatin1String("a")).toArray()), true);
    emitDepth(symbol);
}

void CryptoDepthSession::handleBybitMessage(const QJsonObject& msg)
{
    if (!msg.contains(QLatin1String("topic")))
        return;
    const QJsonObject payload = msg.value(QLatin1String("data")).toObject();
    const QString symbol = payload.value(QLatin1String("s")).toString();
    if (symbol.isEmpty())
        return;
    applyLevels(symbol, jsonLevels(payload.value(QLatin1String("b")).toArray()),
                jsonLevels(payload.value(QLatin1String("a")).toArray()),
                isSnapshotType(msg.value(QLatin1String("type"))));
    emitDepth(symbol);
}

// All data elements share the message's flag; the book is emitted once, after the last.
void CryptoDepthSession::handleOkxMessage(const QJsonObject& msg)
{
    if (!msg.contains(QLatin1String("data")))
        return;
    const QString symbol = msg.value(QLatin1String("arg")).toObject().value(QLatin1String("instId")).toString();
    if (symbol.isEmpty())
        return;
    const bool snapshot = msg.value(QLatin1String("action")).toString() == QLatin1String("snapshot");
    const QJsonArray data = msg.value(QLatin1String("data")).toArray();
    for (const QJsonValue& element : data) {
        const QJsonObject book = element.toObject();
        applyLevels(symbol, jsonLevels(book.value(QLatin1String("bids")).toArray()),
                    jsonLevels(book.value(QLatin1String("asks")).toArray()), snapshot);
    }
    emitDepth(symbol);
}

// One message may carry several symbols: each data element is its own update.
void CryptoDepthSession::handleKrakenMessage(const QJsonObject& msg)
{
    if (msg.value(QLatin1String("channel")).toString() != QLatin1String("book"))
        return;
    const bool snapshot = isSnapshotType(msg.value(QLatin1String("type")));
    const QJsonArray data = msg.value(QLatin1String("data")).toArray();
    for (const QJsonValue& element : data) {
        const QJsonObject book = element.toObject();
        const QString symbol = book.value(QLatin1String("symbol")).toString();
        if (symbol.isEmpty())
            continue;
        applyLevels(symbol, objectLevels(book.value(QLatin1String("bids")).toArray(), QLatin1String("price"),
                                         QLatin1String("qty")),
                    objectLevels(book.value(QLatin1String("asks")).toArray(), QLatin1String("price"),
                                 QLatin1String("qty")),
                    snapshot);
        emitDepth(symbol);
    }
}

// Every l2Book message is the whole book: [bids, asks] of {"px", "sz", ...}.
void CryptoDepthSession::handleHyperliquidMessage(const QJsonObject& msg)
{
    if (msg.value(QLatin1String("channel")).toString() != QLatin1String("l2Book"))
        return;
    const QJsonObject data = msg.value(QLatin1String("data")).toObject();
    const QString symbol = data.value(QLatin1String("coin")).toString();
    const QJsonArray levels = data.value(QLatin1String("levels")).toArray();
    if (symbol.isEmpty() || levels.size() < 2)
        return;
    applyLevels(symbol, objectLevels(levels.at(0).toArray(), QLatin1String("px"), QLatin1String("sz")),
                objectLevels(levels.at(1).toArray(), QLatin1String("px"), QLatin1String("sz")), true);
    emitDepth(symbol);
}

void CryptoDepthSession::handleDeribitMessage(const QJsonObject& msg)
{
    if (msg.value(QLatin1String("method")).toString() != QLatin1String("subscription"))
        return;
    const QJsonObject payload = msg.value(QLatin1String("params")).toObject().value(QLatin1String("data")).toObject();
    const QString symbol = payload.value(QLatin1String("instrument_name")).toString();
    if (symbol.isEmpty())
        return;
    applyLevels(symbol, deribitLevels(payload.value(QLatin1String("bids")).toArray()),
                deribitLevels(payload.value(QLatin1String("asks")).toArray()),
                isSnapshotType(payload.value(QLatin1String("type"))));
    emitDepth(symbol);
}

// Only the first data element counts, and every book message replaces ("action" is not consulted).
bool parseBitgetBook(const QJsonObject& msg, QString& symbol, QList<CryptoLevel>& bids, QList<CryptoLevel>& asks)
{
    const QJsonArray data = msg.value(QLatin1String("data")).toArray();
    if (data.isEmpty())
        return false;
    symbol = msg.value(QLatin1String("arg")).toObject().value(QLatin1String("instId")).toString();
    if (symbol.isEmpty())
        return false;
    const QJsonObject book = data.at(0).toObject();
    bids = jsonLevels(book.value(QLatin1String("bids")).toArray());
    asks = jsonLevels(book.value(QLatin1String("asks")).toArray());
    return true;
}

void CryptoDepthSession::handleBitgetMessage(const QJsonObject& msg)
{
    QString symbol;
    QList<CryptoLevel> bids;
    QList<CryptoLevel> asks;
    if (!parseBitgetBook(msg, symbol, bids, asks))
        return;
    applyLevels(symbol, bids, asks, true);
    emitDepth(symbol);
}

} // namespace veltrane
