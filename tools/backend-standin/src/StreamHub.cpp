/*
 * Connects client sessions to the market: it opens a session per socket, keeps track of who holds
 * which channel, and passes prints and books on to the holders. One index maps a channel to its
 * sessions; two more map an instrument key to the symbols subscribed under it, because the market
 * reports by key while clients subscribe by symbol. subscribe and unsubscribe must change these
 * indexes together. Trades go out when the market signals new prints, depth when publishDepth is
 * called. Sending can end a session and alter the indexes, so the sending loops run over copies.
 */
#include "StreamHub.h"

#include "Market.h"
#include "Recorder.h"
#include "StreamFrames.h"
#include "StreamSession.h"
#include "StreamSocket.h"

#include <algorithm>

namespace veltrane::standin {
namespace {

const QString kTrades = QStringLiteral("trades:");
const QString kDepth = QStringLiteral("depth:");
const QString kUser = QStringLiteral("user:");

void addHolder(QHash<QString, QMap<QString, int>>& index, const QString& key, const QString& symbol)
{
    ++index[key][symbol];
}

// Symbols and keys are erased once their count runs out, because onPrintsMade and publishDepth
// take the mere presence of a key as a sign that someone holds it.
void removeHolder(QHash<QString, QMap<QString, int>>& index, const QString& key, const QString& symbol)
{
    auto it = index.find(key);
    if (it == index.end())
        return;
    if (--(*it)[symbol] <= 0)
        it->remove(symbol);
    if (it->isEmpty())
        index.erase(it);
}

}  // namespace

StreamHub::StreamHub(Market& marketRef, TokenIssuer& issuer, Recorder& log, QObject* parent)
    : QObject(parent), market(marketRef), tokens(issuer), recorder(log)
{
    connect(&market, &Market::printsMade, this, &StreamHub::onPrintsMade);
}

StreamHub::~StreamHub() = default;

// The session is entered in the table before sessionOpened is emitted, so a listener can already
// address it by id.
void StreamHub::accept(StreamSocket* socket, const QByteArray& token)
{
    const quint64 id = nextSessionId++;
    const std::optional<TokenClaims> claims = verifyToken(token);
    auto* session = new StreamSession(id, socket, *this, claims, this);
    session->setAnswerPings(controlPings);
    sessions.insert(id, session);

    // Captures by value, since the connections below keep their own copies of this lambda after
    // accept returns. Frames are stamped with the market's clock.
    const auto record = [this, id](RecordedFrame::Kind kind, const QByteArray& payload) {
        recorder.addFrame({market.nowMs(), id, kind, payload});
    };
    connect(socket, &StreamSocket::textReceived, this,
            [record](const QByteArray& payload) { record(RecordedFrame::Kind::Text, payload); });
    connect(socket, &StreamSocket::binaryReceived, this,
            [record](const QByteArray& payload) { record(RecordedFrame::Kind::Binary, payload); });
    connect(socket, &StreamSocket::pingReceived, this,
            [record](const QByteArray& payload) { record(RecordedFrame::Kind::Ping, payload); });
    connect(socket, &StreamSocket::pongReceived, this,
            [record](const QByteArray& payload) { record(RecordedFrame::Kind::Pong, payload); });
    connect(socket, &StreamSocket::closeReceived, this,
            [record](quint16 code, const QString& reason) {
                record(RecordedFrame::Kind::Close, QByteArray::number(code) + ' ' + reason.toUtf8());
            });
    // The id leaves the table before sessionClosed is emitted, so a listener no longer finds the
    // session.
    connect(session, &StreamSession::ended, this, [this](quint64 ended) {
        sessions.remove(ended);
        emit sessionClosed(ended);
    });
    emit sessionOpened(id);

    // A rejected token gets an error frame but the session stays, without claims; an empty token
    // is an anonymous connection and gets no frame.
    if (claims)
        session->send(replyFrame(QStringLiteral("authenticated")));
    else if (!token.isEmpty())
        session->send(errorFrame(QStringLiteral("Invalid or expired token")));
}

std::optional<TokenClaims> StreamHub::verifyToken(const QByteArray& token) const
{
    return token.isEmpty() ? std::nullopt : tokens.verify(token);
}

// Returns an empty string on success, otherwise the error text. Channel names echoed in an error
// are cut to 80 characters.
QString StreamHub::subscribe(StreamSession* session, const QString& channel)
{
    const auto symbolAfter = [&](const QString& prefix) { return channel.mid(prefix.size()); };
    if (channel.startsWith(kUser)) {
        const QString subject = symbolAfter(kUser);
        // A user channel needs verified claims whose subject equals the channel's exactly. It
        // enters only the holders index, as no instrument belongs to it.
        if (!session->claims() || session->claims()->subject != subject)
            return QStringLiteral("not authorized for channel %1").arg(channel.left(80));
        holders[channel].insert(session);
        return {};
    }
    const bool trades = channel.startsWith(kTrades);
    const bool depth = channel.startsWith(kDepth);
    const QString symbol = trades ? symbolAfter(kTrades) : depth ? symbolAfter(kDepth) : QString();
    if (!trades && !depth)
        return QStringLiteral("unknown channel: %1").arg(channel.left(80));
    // Checked before any index or tape is touched, so a refused symbol leaves nothing to undo.
    if (!isAcceptableSymbol(symbol))
        return QStringLiteral("invalid symbol in channel: %1").arg(channel.left(80));

    holders[channel].insert(session);
    addHolder(trades ? tradeSymbols : depthSymbols, instrumentFor(symbol).key, symbol);
    // Registered first, so that a new tape's opening print reaches this holder.
    MarketTape* tape = market.tape(symbol);
    if (!tape) {
        // Takes back both registrations made above, so a refused symbol does not linger in the
        // indexes.
        unsubscribe(session, channel);
        return QStringLiteral("too many symbols");
    }
    // A depth subscriber gets the book at once instead of waiting for the next round.
    if (depth) {
        session->send(depthFrame(symbol, tape->instrument(), tape->nextBook()));
        // With the market shut, the book just sent counts as the key's standing one, and
        // publishDepth will not repeat it. The minimum of 1 matters because 0 means "never sent"
        // there.
        if (!tape->trades(market.nowMs() * 1000))
            lastBookMs[tape->instrument().key] = std::max<qint64>(1, market.nowMs());
    }
    return {};
}

void StreamHub::unsubscribe(StreamSession* session, const QString& channel)
{
    auto it = holders.find(channel);
    // Stops when the session does not hold the channel, so a repeated unsubscribe cannot lower the
    // symbol count twice.
    if (it == holders.end() || !it->remove(session))
        return;
    if (it->isEmpty())
        holders.erase(it);
    if (channel.startsWith(kTrades)) {
        const QString symbol = channel.mid(kTrades.size());
        removeHolder(tradeSymbols, instrumentFor(symbol).key, symbol);
    } else if (channel.startsWith(kDepth)) {
        const QString symbol = channel.mid(kDepth.size());
        removeHolder(depthSymbols, instrumentFor(symbol).key, symbol);
    }
}

// `count` is how many of the newest prints are new. The start is capped by what the tape still
// keeps: with 5 new and 3 kept, all 3 are sent.
void StreamHub::onPrintsMade(const QString& key, qint64 count)
{
    const MarketTape* tape = market.existingTape(key);
    if (!tape || !tradeSymbols.contains(key))
        return;
    // Copies: a send that ends a slow session changes the indexes.
    const QMap<QString, int> symbols = tradeSymbols.value(key);
    // Read in place, not copied: the deque must not gain or lose prints until the loops finish, or
    // the iterators become invalid.
    const std::deque<Print>& prints = tape->recentPrints();
    const auto first = prints.end() - std::min<qint64>(count, qint64(prints.size()));
    for (auto symbol = symbols.keyBegin(); symbol != symbols.keyEnd(); ++symbol) {
        // The copy may still list a session that an earlier send has ended, so the session object
        // must outlive this loop.
        const QSet<StreamSession*> receivers = holders.value(kTrades + *symbol);
        for (auto print = first; print != prints.end(); ++print) {
            // Built once per symbol and print, then shared by all receivers.
            const QByteArray frame = tradeFrame(*symbol, tape->instrument(), *print);
            for (StreamSession* session : receivers)
                session->send(frame);
        }
    }
}

void StreamHub::publishDepth(qint64 nowMs)
{
    // The keys are copied because a send inside sendBook can remove one from depthSymbols.
    const QStringList keys = depthSymbols.keys();
    for (const QString& key : keys) {
        // A key seen for the first time starts at 0, which marks its book as not sent yet.
        qint64& last = lastBookMs[key];
        if (nowMs - last < depthIntervalMs)
            continue;
        // A shut market's book stands still: a new holder still gets it once.
        const MarketTape* tape = market.existingTape(key);
        if (last > 0 && tape && !tape->trades(nowMs * 1000))
            continue;
        // Counted from this round and not from the due time, so a late round is not followed by a
        // burst to catch up.
        last = nowMs;
        sendBook(key);
    }
}

void StreamHub::sendBook(const QString& key)
{
    MarketTape* tape = market.existingTape(key);
    if (!tape)
        return;
    // Taken once per round, so all symbols of the key carry the same book and sequence number.
    const Book book = tape->nextBook();
    const QMap<QString, int> symbols = depthSymbols.value(key);
    for (auto symbol = symbols.keyBegin(); symbol != symbols.keyEnd(); ++symbol) {
        const QByteArray frame = depthFrame(*symbol, tape->instrument(), book);
        for (StreamSession* session : holders.value(kDepth + *symbol))
            session->send(frame);
    }
}

void StreamHub::sendToAll(const QByteArray& frame)
{
    const auto open = sessions.values();
    for (StreamSession* session : open)
        session->send(frame);
}

// A channel without holders yields an empty set, and nothing is sent.
void StreamHub::sendToChannel(const QString& channel, const QByteArray& frame)
{
    for (StreamSession* session : holders.value(channel))
        session->send(frame);
}

// True means the session was found, not that the frame reached the client.
bool StreamHub::sendToSession(quint64 sessionId, const QByteArray& frame)
{
    StreamSession* session = sessions.value(sessionId);
    if (session)
        session->send(frame);
    return session != nullptr;
}

// Works on a copy of the table, since a session that ends is removed from it.
void StreamHub::closeAll(quint16 code, const QString& reason)
{
    const auto open = sessions.values();
    for (StreamSession* session : open)
        session->close(code, reason);
}

void StreamHub::dropAll()
{
    const auto open = sessions.values();
    for (StreamSession* session : open)
        session->drop();
}

// The setting is stored for sessions accepted later and applied at once to those already open.
void StreamHub::setAnswerControlPings(bool answer)
{
    controlPings = answer;
    const auto open = sessions.values();
    for (StreamSession* session : open)
        session->setAnswerPings(answer);
}

QList<quint64> StreamHub::sessionIds() const
{
    return sessions.keys();
}

// An unknown id gives an empty set, the same as a session without channels.
QSet<QString> StreamHub::channelsOf(quint64 sessionId) const
{
    StreamSession* session = sessions.value(sessionId);
    return session ? session->channels() : QSet<QString>();
}

}  // namespace veltrane::standin
