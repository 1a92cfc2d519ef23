/*
 * Turns the messages of several crypto venues into bid and ask level lists and feeds them to a
 * CryptoDepthSession. A session handler first deals with its venue's control messages, then
 * applyBook runs the parse function, hands the levels to applyLevels and announces them with
 * emitDepth. The parse functions check the message kind and symbol before they write any output,
 * and they append to the lists, so callers pass empty ones. Bitfinex takes its own path: its data
 * frames carry only a channel number, so bitfinexChannels must hold the venue's subscription
 * confirmation before a frame is accepted.
 */
#include "brokers/CryptoVenueParsers.h"

#include "brokers/CryptoDepthSession.h"

#include <QJsonDocument>
#include <QLatin1String>

#include <utility>

namespace veltrane {

namespace {

// Venues that always quote numbers as texts: a bare JSON number there is not
// something they sent, so it reads as 0 rather than being trusted.
double quotedNumber(const QJsonValue& value) { return value.isString() ? jsonNumber(value) : 0.0; }

// Venues that always send JSON numbers: a text there reads as 0.
double plainNumber(const QJsonValue& value) { return value.isDouble() ? jsonNumber(value) : 0.0; }

// A missing member and one of another type both read as empty text, so one isEmpty check on a name
// covers both cases.
QString text(const QJsonObject& object, const char* key) { return object.value(QLatin1String(key)).toString(); }

// A missing or non-array member reads as an empty array: a message that carries only one side adds
// no levels to the other and still parses.
QJsonArray array(const QJsonObject& object, const char* key) { return object.value(QLatin1String(key)).toArray(); }

// A missing parent reads as an empty object, so chained lookups end in empty text or an empty
// array without a check at each step.
QJsonObject object(const QJsonObject& parent, const char* key) { return parent.value(QLatin1String(key)).toObject(); }

// Routes one [side, price, size] or {side, price, size} by its side text; other sides are dropped.
void routeBySide(const QString& side, const CryptoLevel& level, const char* bidSide, const char* askSide,
                 QList<CryptoLevel>& bids, QList<CryptoLevel>& asks)
{
    // The match is exact, case included. A level of size 0 is routed like any other, because that
    // is how a delta removes a price.
    if (side == QLatin1String(bidSide))
        bids.append(level);
    else if (side == QLatin1String(askSide))
        asks.append(level);
}

} // namespace

// Takes a message of the "book" channel as a whole book. The symbol comes from the enclosing
// result, while the levels come from the first element of its data array.
bool parseExchangeV1Book(const QJsonObject& msg, QString& symbol, QList<CryptoLevel>& bids, QList<CryptoLevel>& asks)
{
    const QJsonObject result = object(msg, "result");
    // "book.update" and every other channel are not full books.
    if (text(result, "channel") != QLatin1String("book"))
        return false;
    const QJsonArray data = array(result, "data");
    const QString name = text(result, "instrument_name");
    // Both checks come before the first write, so a rejected message leaves the caller's symbol
    // and lists as they were.
    if (data.isEmpty() || name.isEmpty())
        return false;
    symbol = name;
    const QJsonObject book = data.first().toObject();
    bids.append(jsonLevels(array(book, "bids")));
    asks.append(jsonLevels(array(book, "asks")));
    return true;
}

bool parseBitstampBook(const QJsonObject& msg, QString& symbol, QList<CryptoLevel>& bids, QList<CryptoLevel>& asks)
{
    if (text(msg, "event") != QLatin1String("data"))
        return false;
    // "order_book_btcusd" names the book "BTCUSD".
    const QString channel = text(msg, "channel");
    // For "order_book_btcusd" the last underscore is at 10, so the text from 11 on is taken.
    // Without an underscore lastIndexOf gives -1 and the whole channel is kept; a channel ending
    // in an underscore gives an empty name and is rejected below.
    const QString name = channel.mid(channel.lastIndexOf(QLatin1Char('_')) + 1).toUpper();
    if (name.isEmpty())
        return false;
    symbol = name;
    const QJsonObject data = object(msg, "data");
    bids.append(jsonLevels(array(data, "bids")));
    asks.append(jsonLevels(array(data, "asks")));
    return true;
}

// Reads an l2_updates message, whose single changes list mixes both sides. It returns true even
// when that list is empty.
bool parseGeminiBook(const QJsonObject& msg, QString& symbol, QList<CryptoLevel>& bids, QList<CryptoLevel>& asks)
{
    if (text(msg, "type") != QLatin1String("l2_updates"))
        return false;
    const QString name = text(msg, "symbol");
    if (name.isEmpty())
        return false;
    symbol = name;
    for (const QJsonValue& element : array(msg, "changes")) {
        const QJsonArray change = element.toArray();
        // Reading past the end of a QJsonArray gives an undefined value, which quotedNumber turns
        // into 0; a change without its size would then pass for a removal.
        if (change.size() < 3)
            continue;
        // For example, ["sell", "101.5", "0"] becomes the ask (101.5, 0), which removes that
        // price.
        routeBySide(change.at(0).toString(), {quotedNumber(change.at(1)), quotedNumber(change.at(2))}, "buy", "sell",
                    bids, asks);
    }
    return true;
}

// Goes over the events twice: the first pass settles the symbol and the snapshot flag, the second
// collects levels. This way nothing is written when no event names a product.
bool parseCoinbaseBook(const QJsonObject& msg, QString& symbol, QList<CryptoLevel>& bids, QList<CryptoLevel>& asks,
                       bool& snapshot)
{
    if (text(msg, "channel") != QLatin1String("l2_data"))
        return false;
    const QJsonArray events = array(msg, "events");
    QString name;
    bool anySnapshot = false;
    for (const QJsonValue& element : events) {
        const QJsonObject event = element.toObject();
        // The first non-empty product_id names the whole message.
        if (name.isEmpty())
            name = text(event, "product_id");
        // One snapshot event is enough to flag the whole message as a snapshot.
        anySnapshot = anySnapshot || text(event, "type") == QLatin1String("snapshot");
    }
    if (name.isEmpty())
        return false;
    symbol = name;
    snapshot = anySnapshot;
    // The updates of all events make one list per side.
    for (const QJsonValue& element : events) {
        for (const QJsonValue& entry : array(element.toObject(), "updates")) {
            const QJsonObject update = entry.toObject();
            // The ask side is called "offer" here, not "ask" or "sell"; any other word would drop
            // the level.
            routeBySide(text(update, "side"),
                        {quotedNumber(update.value(QLatin1String("price_level"))),
                         quotedNumber(update.value(QLatin1String("new_quantity")))},
                        "bid", "offer", bids, asks);
        }
    }
    return true;
}

// Handles two feeds with different shapes: "book_snapshot" carries a list of objects for each
// side, "book" carries one level in the message's own members.
bool parseKrakenFuturesBook(const QJsonObject& msg, QString& symbol, QList<CryptoLevel>& bids,
                            QList<CryptoLevel>& asks, bool& snapshot)
{
    const QString feed = text(msg, "feed");
    const bool isSnapshot = feed == QLatin1String("book_snapshot");
    if (!isSnapshot && feed != QLatin1String("book"))
        return false;
    const QString name = text(msg, "product_id");
    if (name.isEmpty())
        return false;
    symbol = name;
    snapshot = isSnapshot;
    // Snapshot numbers go through jsonNumber, which takes texts as well as JSON numbers; the delta
    // below takes JSON numbers only.
    if (isSnapshot) {
        bids.append(objectLevels(array(msg, "bids"), QLatin1String("price"), QLatin1String("qty")));
        asks.append(objectLevels(array(msg, "asks"), QLatin1String("price"), QLatin1String("qty")));
    } else {
        // A delta is the message's own single level.
        routeBySide(text(msg, "side"),
                    {plainNumber(msg.value(QLatin1String("price"))), plainNumber(msg.value(QLatin1String("qty")))},
                    "buy", "sell", bids, asks);
    }
    return true;
}

// The type decides the shape of contents: an object for "subscribed" and "channel_data", an array
// of such objects for "channel_batch_data". Snapshot levels are objects with price and size, delta
// levels are [price, size] pairs.
bool parseDydxBook(const QJsonObject& msg, QString& symbol, QList<CryptoLevel>& bids, QList<CryptoLevel>& asks,
                   bool& snapshot)
{
    const QString type = text(msg, "type");
    const bool isSnapshot = type == QLatin1String("subscribed");
    const bool isBatch = type == QLatin1String("channel_batch_data");
    if (!isSnapshot && !isBatch && type != QLatin1String("channel_data"))
        return false;
    const QString name = text(msg, "id");
    if (name.isEmpty())
        return false;
    symbol = name;
    snapshot = isSnapshot;
    if (isSnapshot) {
        const QJsonObject contents = object(msg, "contents");
        bids.append(objectLevels(array(contents, "bids"), QLatin1String("price"), QLatin1String("size")));
        asks.append(objectLevels(array(contents, "asks"), QLatin1String("price"), QLatin1String("size")));
    } else if (isBatch) {
        // A batch is one delta: its pairs joined in order.
        for (const QJsonValue& element : array(msg, "contents")) {
            // Appending in message order matters when a price occurs twice: a size of 2 followed
            // by 0 has to reach the book in that order to end as a removal.
            const QJsonObject contents = element.toObject();
            bids.append(jsonLevels(array(contents, "bids")));
            asks.append(jsonLevels(array(contents, "asks")));
        }
    } else {
        const QJsonObject contents = object(msg, "contents");
        bids.append(jsonLevels(array(contents, "bids")));
        asks.append(jsonLevels(array(contents, "asks")));
    }
    return true;
}

void parseBitfinexLevels(const QJsonArray& payload, bool snapshot, QList<CryptoLevel>& bids, QList<CryptoLevel>& asks)
{
    // An update's payload is itself one level, such as [100, 2, 0.5], while a snapshot's payload
    // is an array of them.
    if (!snapshot) {
        parseBitfinexLevel(payload, bids, asks);
        return;
    }
    // An element that is not an array turns into an empty one, which parseBitfinexLevel drops for
    // its length.
    for (const QJsonValue& element : payload)
        parseBitfinexLevel(element.toArray(), bids, asks);
}

void parseBitfinexLevel(const QJsonArray& level, QList<CryptoLevel>& bids, QList<CryptoLevel>& asks)
{
    if (level.size() < 3)
        return;
    // A text in any of the three places reads as 0, and as the count it would select the removal
    // branch.
    const double price = plainNumber(level.at(0));
    const double count = plainNumber(level.at(1));
    const double amount = plainNumber(level.at(2));
    // For example, [100, 2, -0.5] becomes the ask (100, 0.5). The sign is taken off because the
    // book treats a size of 0 or less as a removal. An amount of 0 names no side and adds nothing.
    if (count != 0.0) {
        // The sign of the amount is the side.
        if (amount > 0.0)
            bids.append({price, amount});
        else if (amount < 0.0)
            asks.append({price, -amount});
        // Leaving here keeps a live level such as [100, 2, 1] from also matching the removal test
        // below, which would add (100, 0) after it.
        return;
    }
    // A count of 0 removes the price; the amount 1 or -1 names the side.
    if (amount == 1.0)
        bids.append({price, 0.0});
    else if (amount == -1.0)
        asks.append({price, 0.0});
}

namespace {

using FixedParse = bool (*)(const QJsonObject&, QString&, QList<CryptoLevel>&, QList<CryptoLevel>&);
using FlaggedParse = bool (*)(const QJsonObject&, QString&, QList<CryptoLevel>&, QList<CryptoLevel>&, bool&);

// Parse, apply, emit: a message that is not a book of the venue touches nothing.
void applyBook(CryptoDepthSession& session, const QJsonObject& msg, FlaggedParse parse)
{
    QString symbol;
    QList<CryptoLevel> bids;
    QList<CryptoLevel> asks;
    bool snapshot = false;
    if (!parse(msg, symbol, bids, asks, snapshot))
        return;
    // The levels are applied before the depth is emitted, so that what goes out includes this
    // message.
    session.applyLevels(symbol, bids, asks, snapshot);
    session.emitDepth(symbol);
}

// For venues whose parse function reports no snapshot flag: the handler states it instead, true
// for whole books and false for deltas.
void applyBook(CryptoDepthSession& session, const QJsonObject& msg, FixedParse parse, bool snapshot)
{
    QString symbol;
    QList<CryptoLevel> bids;
    QList<CryptoLevel> asks;
    if (!parse(msg, symbol, bids, asks))
        return;
    session.applyLevels(symbol, bids, asks, snapshot);
    session.emitDepth(symbol);
}

} // namespace

void CryptoDepthSession::handleExchangeV1Message(const QJsonObject& msg)
{
    // The reply repeats the id of the heartbeat it answers. The message ends here even without a
    // socket, since it is never a book.
    if (text(msg, "method") == QLatin1String("public/heartbeat")) {
        // The venue closes a connection whose heartbeats go unanswered.
        if (socket)
            sendText(compactJson(QJsonObject{{QStringLiteral("id"), msg.value(QLatin1String("id"))},
                                             {QStringLiteral("method"), QStringLiteral("public/respond-heartbeat")}}));
        return;
    }
    applyBook(*this, msg, parseExchangeV1Book, true);
}

void CryptoDepthSession::handleBitstampMessage(const QJsonObject& msg)
{
    applyBook(*this, msg, parseBitstampBook, true);
}

void CryptoDepthSession::handleGeminiMessage(const QJsonObject& msg)
{
    // Each l2_updates message is applied as a delta, the first one after subscribing included.
    applyBook(*this, msg, parseGeminiBook, false);
}

void CryptoDepthSession::handleCoinbaseMessage(const QJsonObject& msg)
{
    applyBook(*this, msg, parseCoinbaseBook);
}

void CryptoDepthSession::handleKrakenFuturesMessage(const QJsonObject& msg)
{
    applyBook(*this, msg, parseKrakenFuturesBook);
}

void CryptoDepthSession::handleDydxMessage(const QJsonObject& msg)
{
    if (text(msg, "type") == QLatin1String("connected")) {
        // Each connection subscribes on its own greeting, so a reconnection resubscribes.
        if (!socket)
            return;
        // std::as_const keeps the range loop from detaching, and so copying, a Qt container that
        // shares its data.
        for (const QString& symbol : std::as_const(symbols))
            sendText(dydxSubscribeMessage(symbol));
        return;
    }
    applyBook(*this, msg, parseDydxBook);
}

// Takes the raw text rather than an object because data frames are arrays, [channel, payload],
// while event messages are objects.
void CryptoDepthSession::handleBitfinexMessage(const QString& text)
{
    // Unreadable text gives a null document, which is not an object and whose array is empty, so
    // the size check below drops it.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (document.isObject()) {
        const QJsonObject event = document.object();
        if (event.value(QLatin1String("event")).toString() == QLatin1String("subscribed")
            && event.value(QLatin1String("channel")).toString() == QLatin1String("book"))
            bitfinexChannels.insert(event.value(QLatin1String("chanId")).toInt(0),
                                    event.value(QLatin1String("symbol")).toString());
        return;
    }
    const QJsonArray frame = document.array();
    if (frame.size() < 2 || !frame.at(0).isDouble())
        return;
    // Data for a channel this connection never confirmed is stale or not ours.
    const auto channel = bitfinexChannels.constFind(frame.at(0).toInt(-1));
    // The empty case covers a confirmation that came without a symbol. A channel number that is
    // not a whole number is looked up as -1.
    if (channel == bitfinexChannels.constEnd() || channel->isEmpty())
        return;
    // Heartbeats ("hb") and other notices come as texts.
    if (frame.at(1).isString())
        return;
    // Copied so that the name no longer depends on the map entry while the session calls below
    // run.
    const QString symbol = *channel;
    const QJsonArray payload = frame.at(1).toArray();
    // [17, [[100, 2, 0.5]]] is a snapshot and [17, [100, 2, 0.5]] a single update. An empty
    // payload counts as an update without levels, so it is not applied as an empty whole book.
    const bool snapshot = !payload.isEmpty() && payload.first().isArray();
    QList<CryptoLevel> bids;
    QList<CryptoLevel> asks;
    parseBitfinexLevels(payload, snapshot, bids, asks);
    applyLevels(symbol, bids, asks, snapshot);
    emitDepth(symbol);
}

} // namespace veltrane
