/*
 * Keeps a web socket to the market stream open and turns its text frames into ticks, trades and
 * depth books. What is wanted lives in symbols_, tradeRefs_, depthRefs_ and token_, so
 * subscriptions and tokens may arrive before start() or while the link is down; onConnected
 * replays them. Incoming text passes through onTextMessage, where trade prints take a short path
 * to publishTrade and other frames are parsed as JSON and sent on by channel. A stale feed or a
 * changed token is dealt with by closing the socket; onDisconnected then arms the retry with a
 * growing wait.
 */
#include "marketdata/WsStreamClient.h"

#include "services/BackendAddress.h"

#include "marketdata/MarketHours.h"
#include "marketdata/Rfc3339.h"
#include "marketdata/StreamMessage.h"
#include "marketdata/Symbols.h"
#include "marketdata/TickCoalescer.h"
#include "marketdata/TickEvent.h"
#include "marketdata/TradeBus.h"
#include "marketdata/TradeFrameScan.h"
#include "marketdata/WebSocketLimits.h"
#include "services/Logger.h"

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaType>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

#include <algorithm>
#include <cmath>
#include <optional>

namespace veltrane {

namespace {

// Placeholder: the real address is configuration of the deployment.
constexpr char kBuiltInStreamUrl[] = "wss://stream.veltrane.invalid";
// An application message sent on pingTimer_; the protocol-level ping that measures round trips is
// sent separately on rttTimer_.
constexpr char kPingFrame[] = R"({"type":"ping"})";
// Passing this limit only reports dataFlowing(false); it does not reconnect. With the default 5 s
// check the report comes roughly 6 to 11 s after the last trade.
constexpr int64_t kTradesQuietMs = 6000;
constexpr int64_t kPongFreshMs = 15000;
// The two silence limits work as a pair: without a fresh pong the link is given up after 15 s,
// with one it may stay silent for 10 minutes.
constexpr int64_t kSilenceWithoutPongMs = 15000;
constexpr int64_t kSilenceWithPongMs = 600000;
constexpr int64_t kDepthQuietMs = 30000;
// 2^64: a trade size at or above it has no unsigned 64-bit value.
constexpr double kTickSizeLimit = 18446744073709551616.0;

// The content of a JSON string, quotes included, escaped as JSON requires.
QString jsonStringLiteral(const QString& text) {
    // The text is wrapped in a one-element array, serialised, and the two brackets are cut off
    // again. For example a"b becomes ["a\"b"] and then "a\"b".
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Frames keep the member order the server documents, so they are assembled
// around an escaped value instead of serialised from an object (which sorts).
QString channelFrame(QLatin1String type, const QString& channel) {
    // Only the channel is escaped, so type has to be a plain literal. With subscribe and trades:ES
    // the frame is {"type":"subscribe","channel":"trades:ES"}.
    return QStringLiteral(R"({"type":")") + type + QStringLiteral(R"(","channel":)") + jsonStringLiteral(channel)
           + QLatin1Char('}');
}

QString tradesChannel(const QString& symbol) { return QStringLiteral("trades:") + symbol; }
QString depthChannel(const QString& symbol) { return QStringLiteral("depth:") + symbol; }

// Decodes the second dot-separated part of a token. Fewer than two parts, bad base64 or JSON that
// is not an object give nullopt, so callers treat an opaque token as one without claims.
std::optional<QJsonObject> jwtPayload(const QString& token) {
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() < 2)
        return std::nullopt;
    // Without the abort flag Qt skips invalid characters and would return bytes decoded from a
    // damaged token.
    const auto decoded = QByteArray::fromBase64Encoding(parts.at(1).toLatin1(),
                                                        QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*decoded);
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

// Negative, non-finite and oversized sizes have no tick value; such prints are dropped.
bool isUsableTradeSize(double size) { return std::isfinite(size) && size >= 0.0 && size < kTickSizeLimit; }

// A missing member and one that is not a string both read as empty text, so callers need only one
// check.
QString objectMemberText(const QJsonObject& object, QLatin1String key) { return object.value(key).toString(); }

}  // namespace

// The coalescer is borrowed and may be null. Queued connections find argument types by name, and
// the book type is written with and without its namespace, so both spellings are registered.
WsStreamClient::WsStreamClient(TickCoalescer* coalescer, QObject* parent) : QObject(parent), coalescer_(coalescer) {
    qRegisterMetaType<QJsonObject>();
    qRegisterMetaType<std::shared_ptr<const DepthBook>>("std::shared_ptr<const DepthBook>");
    qRegisterMetaType<std::shared_ptr<const DepthBook>>("std::shared_ptr<const veltrane::DepthBook>");
}

WsStreamClient::~WsStreamClient() = default;

// The bus is borrowed, not owned. While one is set, publishTrade writes to it and does not emit
// tradeReceived.
void WsStreamClient::setTradeBus(TradeBus* bus) { tradeBus_ = bus; }

// The plain pointers are replaced too, so a null argument switches that output off; with a null
// bus, trades go out as tradeReceived instead.
void WsStreamClient::shareRings(std::shared_ptr<TickCoalescer> coalescer, std::shared_ptr<TradeBus> bus) {
    sharedCoalescer_ = std::move(coalescer);
    sharedTradeBus_ = std::move(bus);
    coalescer_ = sharedCoalescer_.get();
    tradeBus_ = sharedTradeBus_.get();
}

// Must come before start(), which copies the three intervals into the timers. The two functions
// are looked up at each use.
void WsStreamClient::setTiming(Timing timing) { timing_ = std::move(timing); }

// A replacement clock has to count milliseconds since the epoch as well: the value becomes the
// tick time and is used to decide whether the Chicago market is closed.
int64_t WsStreamClient::now() const {
    return timing_.nowMs ? timing_.nowMs() : QDateTime::currentMSecsSinceEpoch();
}

// Read again at each call, so a retry uses the current value; a variable that is set but empty
// counts as unset.
QString WsStreamClient::streamUrl() {
    const QString fromEnv = qEnvironmentVariable("VELTRANE_WS_URL");
    return fromEnv.isEmpty() ? QString::fromLatin1(kBuiltInStreamUrl) : fromEnv;
}

QUrl WsStreamClient::streamEndpoint() {
    return QUrl(streamUrl() + QStringLiteral("/ws"));
}

// An empty token_ falls back to the environment, so clearing the token through setAuthToken still
// leaves that one in effect if it is set.
QString WsStreamClient::effectiveToken() const {
    return token_.isEmpty() ? qEnvironmentVariable("VELTRANE_WS_TOKEN") : token_;
}

// Both connectUrl and onConnected ask here, so an address that may not carry the token gets
// neither the query nor the user channel.
QString WsStreamClient::tokenForUrl(const QUrl& url) const {
    return mayCarryToken(url) ? effectiveToken() : QString();
}

QUrl WsStreamClient::connectUrl() const {
    QUrl url = streamEndpoint();
    const QString token = tokenForUrl(url);
    if (token.isEmpty())
        return url;
    QUrlQuery query;
    // Encoded beforehand because QUrlQuery leaves characters such as a plus sign as they are, and
    // a server may read that as a space. a+b is sent as a%2Bb.
    query.addQueryItem(QStringLiteral("token"), QString::fromLatin1(QUrl::toPercentEncoding(token)));
    url.setQuery(query);
    return url;
}

// Gives a text that is equal for two tokens differing only in the listed claims, because
// QJsonObject writes its keys sorted. {"sub":"u1","role":"pro","exp":100} and the same with exp
// 200 both yield {"role":"pro","sub":"u1"}. An undecodable token yields empty text, which
// setAuthToken treats as not comparable.
QString WsStreamClient::jwtPayloadWithoutTimeClaims(const QString& token) {
    std::optional<QJsonObject> payload = jwtPayload(token);
    if (!payload)
        return {};
    for (const char* claim : {"iat", "exp", "nbf", "jti", "auth_time"})
        payload->remove(QLatin1String(claim));
    return QString::fromUtf8(QJsonDocument(*payload).toJson(QJsonDocument::Compact));
}

QString WsStreamClient::jwtSubject(const QString& token) {
    const std::optional<QJsonObject> payload = jwtPayload(token);
    return payload ? payload->value(QLatin1String("sub")).toString() : QString();
}

// --- connection ---------------------------------------------------------------

void WsStreamClient::start() {
    // A second call would otherwise double the timers and connections. They are created here
    // rather than in the constructor so that they belong to the thread the client was moved to.
    if (socket_)
        return;
    socket_ = new QWebSocket(QString(), QWebSocketProtocol::Version13, this);
    limitIncomingWebSocketSize(*socket_, [] {
        logFormat(LogLevel::Warn, "WsStreamClient: a message over {} MiB closed the stream",
                  kWebSocketMaxIncomingBytes / (1024 * 1024));
    });
    connect(socket_, &QWebSocket::connected, this, &WsStreamClient::onConnected);
    connect(socket_, &QWebSocket::disconnected, this, &WsStreamClient::onDisconnected);
    connect(socket_, &QWebSocket::textMessageReceived, this, &WsStreamClient::onTextMessage);
    connect(socket_, &QWebSocket::pong, this, [this](quint64 elapsed, const QByteArray&) { onPong(elapsed); });

    pingTimer_ = new QTimer(this);
    pingTimer_->setInterval(timing_.pingMs);
    connect(pingTimer_, &QTimer::timeout, this, &WsStreamClient::onPingTick);
    rttTimer_ = new QTimer(this);
    rttTimer_->setInterval(timing_.rttMs);
    connect(rttTimer_, &QTimer::timeout, this, [this] {
        // The answering pong reaches onPong, which also feeds the liveness rule in onStaleCheck;
        // stopping these pings would shorten the tolerated silence to 15 s.
        if (socket_ && connected_)
            socket_->ping();
    });
    staleTimer_ = new QTimer(this);
    staleTimer_->setInterval(timing_.staleCheckMs);
    connect(staleTimer_, &QTimer::timeout, this, &WsStreamClient::onStaleCheck);
    // Unlike the ping timers, this one runs from the start and across disconnections, because its
    // handler also releases shared books.
    staleTimer_->start();
    reconnectTimer_ = new QTimer(this);
    reconnectTimer_->setSingleShot(true);
    connect(reconnectTimer_, &QTimer::timeout, this, &WsStreamClient::doReconnect);
    // An attempt that hangs is abandoned, which ends in the ordinary disconnection.
    connectTimer_ = new QTimer(this);
    connectTimer_->setSingleShot(true);
    connectTimer_->setInterval(kConnectTimeoutMs);
    connect(connectTimer_, &QTimer::timeout, this, [this] {
        if (socket_ && !connected_)
            socket_->abort();
    });

    // connectUrl adds a query only when a token goes along, so an address without one while a
    // token exists means it was withheld.
    const QUrl url = connectUrl();
    if (!url.hasQuery() && !effectiveToken().isEmpty())
        logFormat(LogLevel::Info, "WsStreamClient: token withheld — stream address is neither wss nor loopback");
    // Never the query: it would carry the token.
    const QString shown = streamEndpoint().toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
    logFormat(LogLevel::Info, "WsStreamClient: connecting to {} ({})", qUtf8Printable(shown),
              url.hasQuery() ? "authed" : "guest");
    openSocket();
}

void WsStreamClient::openSocket() {
    connectTimer_->start();
    // The address is built anew for each attempt, so a retry picks up a token set since the last
    // one.
    socket_->open(connectUrl());
}

void WsStreamClient::doReconnect() {
    if (socket_)
        openSocket();
}

void WsStreamClient::onConnected() {
    connectTimer_->stop();
    // Has to be set before the subscriptions below, since sendText drops frames while it is false.
    connected_ = true;
    backoffMs_ = kInitialBackoffMs;
    // Silence is counted from the connection; an older stamp could make the first stale check
    // close the new link.
    lastMessageMs_ = now();
    pingTimer_->start();
    rttTimer_->start();
    logFormat(LogLevel::Info, "WsStreamClient: connected ({} symbols)", symbols_.size());

    for (const QString& symbol : std::as_const(symbols_))
        sendSubscribe(tradesChannel(symbol));
    // A trades channel can be wanted by symbols_ and tradeRefs_ at once but is requested once.
    // With ES in both and NQ only in tradeRefs_, two frames go out.
    for (auto it = tradeRefs_.cbegin(); it != tradeRefs_.cend(); ++it) {
        if (!symbols_.contains(it.key()))
            sendSubscribe(tradesChannel(it.key()));
    }
    for (auto it = depthRefs_.cbegin(); it != depthRefs_.cend(); ++it)
        sendSubscribe(depthChannel(it.key()));
    const QString subject = jwtSubject(tokenForUrl(socket_->requestUrl()));
    if (!subject.isEmpty())
        sendSubscribe(QStringLiteral("user:") + subject);
    emit connectionStateChanged(true);
}

void WsStreamClient::onDisconnected() {
    if (connectTimer_)
        connectTimer_->stop();
    // An attempt that was given up before connecting also ends here; listeners are then not told
    // of a loss they never had a connection for.
    const bool wasConnected = connected_;
    connected_ = false;
    // Books of a feed that is gone are no one's to hand over.
    lastBooks_.clear();
    if (tradesFlowing_) {
        tradesFlowing_ = false;
        emit dataFlowing(false);
    }
    if (pingTimer_)
        pingTimer_->stop();
    if (rttTimer_)
        rttTimer_->stop();
    if (wasConnected) {
        logFormat(LogLevel::Info, "WsStreamClient: disconnected — reconnecting in {}ms", backoffMs_);
        emit connectionStateChanged(false);
    }
    // The current wait is armed first and doubled afterwards: 1000, 2000, 4000, 8000, 16000, then
    // 30000 ms from there on, until onConnected resets it.
    if (reconnectTimer_)
        reconnectTimer_->start(timing_.reconnectWaitMs ? timing_.reconnectWaitMs(backoffMs_) : backoffMs_);
    backoffMs_ = std::min(backoffMs_ * 2, kMaxBackoffMs);
}

void WsStreamClient::stop() {
    for (QTimer* timer : {pingTimer_, rttTimer_, staleTimer_, reconnectTimer_, connectTimer_}) {
        if (timer)
            timer->stop();
    }
    // Shutting down: no close handshake to wait for, so the thread can end at once.
    if (socket_)
        socket_->abort();
}

// Starts an orderly close and returns; connected_ changes only when onDisconnected runs. That
// handler arms the retry, so callers use this as a reconnect.
void WsStreamClient::closeSocket() {
    if (socket_)
        socket_->close(QWebSocketProtocol::CloseCodeNormal, QString());
}

void WsStreamClient::onPingTick() { sendText(QString::fromLatin1(kPingFrame)); }

void WsStreamClient::onPong(quint64 elapsedTime) {
    // A pong does not touch lastMessageMs_, so a link that answers pings but carries no data still
    // ages towards the 10 minute limit.
    lastPongMs_ = now();
    emit rttMeasured(static_cast<double>(elapsedTime));
}

// --- frames sent ----------------------------------------------------------------

void WsStreamClient::sendText(const QString& frame) {
    // Nothing is queued: the subscription sets re-create every channel at the next connect.
    if (!socket_ || !connected_)
        return;
    socket_->sendTextMessage(frame);
}

void WsStreamClient::sendSubscribe(const QString& channel) { sendText(channelFrame(QLatin1String("subscribe"), channel)); }

void WsStreamClient::sendUnsubscribe(const QString& channel) {
    sendText(channelFrame(QLatin1String("unsubscribe"), channel));
}

// --- subscriptions ----------------------------------------------------------------

bool WsStreamClient::acceptsSymbol(const QString& symbol) const {
    // Asked before any subscription state changes, so a refused symbol leaves no count behind and
    // a later unsubscribe for it finds nothing to undo.
    if (!hasControlChar(symbol))
        return true;
    logFormat(LogLevel::Info, "WsStreamClient: refused a symbol with control characters ({} chars)", symbol.size());
    return false;
}

void WsStreamClient::subscribeSymbol(const QString& symbol) {
    // symbols_ works as a set: repeated calls count once and one unsubscribeSymbol undoes them,
    // while subscribeTrades counts its users.
    if (symbol.isEmpty() || symbols_.contains(symbol) || !acceptsSymbol(symbol))
        return;
    symbols_.append(symbol);
    if (connected_ && tradeRefs_.value(symbol) < 1)
        sendSubscribe(tradesChannel(symbol));
}

void WsStreamClient::unsubscribeSymbol(const QString& symbol) {
    if (!symbols_.removeOne(symbol))
        return;
    // The channel stays open while counted users remain; value() reads 0 for an unknown symbol
    // without inserting an entry.
    if (connected_ && tradeRefs_.value(symbol) < 1)
        sendUnsubscribe(tradesChannel(symbol));
}

void WsStreamClient::subscribeTrades(const QString& symbol) {
    if (!acceptsSymbol(symbol))
        return;
    int& count = tradeRefs_[symbol];
    ++count;
    // Only the step from 0 to 1 needs a frame. Two users followed by one unsubscribeTrades leave a
    // count of 1 and the channel open.
    if (count == 1 && connected_ && !symbols_.contains(symbol))
        sendSubscribe(tradesChannel(symbol));
}

void WsStreamClient::unsubscribeTrades(const QString& symbol) {
    const auto it = tradeRefs_.find(symbol);
    if (it == tradeRefs_.end())
        return;
    if (--it.value() >= 1)
        return;
    // The entry must go at zero, because onConnected subscribes to each key without looking at its
    // count.
    tradeRefs_.erase(it);
    if (connected_ && !symbols_.contains(symbol))
        sendUnsubscribe(tradesChannel(symbol));
}

void WsStreamClient::subscribeDepth(const QString& symbol) {
    if (symbol.isEmpty() || !acceptsSymbol(symbol))
        return;
    int& count = depthRefs_[symbol];
    ++count;
    // The first user gets the server's book after subscribing; later ones are served from
    // lastBooks_.
    if (count == 1 && connected_)
        sendSubscribe(depthChannel(symbol));
    else if (count > 1)
        handOverLastBook(symbol);
    // Each depth user also holds a trades reference, which unsubscribeDepth gives back.
    subscribeTrades(symbol);
}

// The server sends a channel's book to its first subscriber only: a later user of the symbol
// (another ladder, a chart's heatmap, a quote tile) would wait for the next change, which a
// quiet or closed market never sends. It goes out as handed over, with the time it came,
// so the users that hold it already neither take it again nor see it younger.
void WsStreamClient::handOverLastBook(const QString& symbol) {
    // Keys are upper case, as handleDepth stores them, so the spelling of the request does not
    // matter for this lookup. Nothing is emitted if no book has arrived yet.
    const auto it = lastBooks_.constFind(symbol.toUpper());
    if (connected_ && it != lastBooks_.cend())
        emit depthBookHandedOver(it->symbol, it->book);
}

void WsStreamClient::handOverDepth(const QString& symbol) {
    if (!symbol.isEmpty())
        handOverLastBook(symbol);
}

void WsStreamClient::unsubscribeDepth(const QString& symbol) {
    const auto it = depthRefs_.find(symbol);
    // Leaving before the trades release below keeps the counts balanced when there was no matching
    // subscribeDepth.
    if (symbol.isEmpty() || it == depthRefs_.end())
        return;
    if (--it.value() < 1) {
        depthRefs_.erase(it);
        // The channel no longer updates this book, so a later subscriber would be handed an
        // outdated one.
        lastBooks_.remove(symbol.toUpper());
        if (connected_)
            sendUnsubscribe(depthChannel(symbol));
    }
    unsubscribeTrades(symbol);
}

void WsStreamClient::setDepthSymbol(const QString& symbol) {
    // The same symbol asked again comes from a new user of it (the main ladder opened on the
    // bus's market): it takes the book the bus's channel already streams.
    if (symbol == depthSymbol_) {
        if (!symbol.isEmpty())
            handOverLastBook(symbol);
        return;
    }
    // Checked before the old symbol is released, so a refused one leaves the current depth
    // subscription running.
    if (!acceptsSymbol(symbol))
        return;
    if (!depthSymbol_.isEmpty())
        unsubscribeDepth(depthSymbol_);
    // This slot holds a single reference in depthRefs_, so other users of the old symbol keep
    // their stream when it moves on. An empty symbol just releases it.
    depthSymbol_ = symbol;
    depthFlowLogged_ = false;
    if (!symbol.isEmpty())
        subscribeDepth(symbol);
}

// --- token ------------------------------------------------------------------------

void WsStreamClient::setAuthToken(const QString& token) {
    // Comes before the equality test on purpose: after a rejection the link must be renewed even
    // if the refresh returned the same token.
    if (authRecoveryPending_) {
        authRecoveryPending_ = false;
        token_ = token;
        logFormat(LogLevel::Info,
                  "WsStreamClient: auth recovery — reconnecting with refreshed token (re-subscribe on connect)");
        closeSocket();
        return;
    }
    if (token == token_)
        return;
    // Has to be read before token_ is overwritten, or the old and new claims would always match.
    const QString oldClaims = jwtPayloadWithoutTimeClaims(token_);
    token_ = token;
    // Before start() storing the token is enough; the first connection will use it.
    if (!socket_)
        return;
    const QString newClaims = jwtPayloadWithoutTimeClaims(token);
    // Two undecodable tokens both give empty claims and would look equal, so empty claims force a
    // reconnect. A token differing only in its time claims keeps the feed.
    if (newClaims.isEmpty() || newClaims != oldClaims) {
        logFormat(LogLevel::Info, "WsStreamClient: auth token {} — reconnecting", token.isEmpty() ? "cleared" : "set");
        closeSocket();
        return;
    }
    if (!connected_) {
        logFormat(LogLevel::Info, "WsStreamClient: auth token rotated (same entitlements) — feed kept");
        return;
    }
    const QJsonObject auth{{QStringLiteral("token"), token}, {QStringLiteral("type"), QStringLiteral("auth")}};
    sendText(QString::fromUtf8(QJsonDocument(auth).toJson(QJsonDocument::Compact)));
    logFormat(LogLevel::Info,
              "WsStreamClient: auth token rotated (same entitlements) — feed kept, in-place re-auth sent");
}

// --- frames received --------------------------------------------------------------

void WsStreamClient::onTextMessage(const QString& message) {
    // Stamped before any parsing, so even an unreadable message counts as a sign of life. Trade
    // and depth handling reuse this value as their arrival time.
    lastMessageMs_ = now();
    // Trade prints are nearly every frame: read in place, they never become a document.
    if (const std::optional<TradeFrameFields> trade = scanTradeFrame(message)) {
        noteDataFlowing();
        publishTrade(*trade);
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(message.toUtf8());
    if (!document.isObject())
        return;
    const QJsonObject frame = document.object();
    switch (classifyStreamMessage(frame)) {
    case StreamMessageKind::AuthOk:
        return;
    case StreamMessageKind::AuthRejected:
        handleAuthRejected(frame);
        return;
    case StreamMessageKind::Depth:
    case StreamMessageKind::Trades:
        noteDataFlowing();
        break;
    // Still goes on to the channel check below; this is how user channel messages can arrive.
    case StreamMessageKind::Other:
        break;
    }
    const QString channel = objectMemberText(frame, QLatin1String("channel"));
    if (channel.startsWith(QLatin1String("depth:")))
        handleDepth(frame);
    else if (channel.startsWith(QLatin1String("user:")))
        handleUser(frame);
    else if (channel.startsWith(QLatin1String("trades:")))
        handleTrade(frame);
}

// Data flows again, so the session is good: re-arm the bounded recovery.
void WsStreamClient::noteDataFlowing() {
    // lastAuthRecoveryMs_ is left alone, so the cooldown still counts from the latest attempt.
    authRecoveryAttempts_ = 0;
    sessionExpiredSent_ = false;
}

void WsStreamClient::handleAuthRejected(const QJsonObject& frame) {
    const bool systemEvent = objectMemberText(frame, QLatin1String("channel")) == QLatin1String("_system");
    // Reported once until data flows again, and independently of whether a recovery attempt is
    // allowed below.
    if (systemEvent && !sessionExpiredSent_) {
        sessionExpiredSent_ = true;
        emit sessionExpired();
    }
    const int64_t nowMs = now();
    if (!authRecoveryAllowed(nowMs, lastAuthRecoveryMs_, kAuthRecoveryCooldownMs, authRecoveryAttempts_,
                             kAuthRecoveryCap))
        return;
    lastAuthRecoveryMs_ = nowMs;
    ++authRecoveryAttempts_;
    // Set before the signal, since a directly connected receiver may call setAuthToken from within
    // it. That call completes the recovery; until it comes, the socket stays as it is.
    authRecoveryPending_ = true;
    logFormat(LogLevel::Info,
              "WsStreamClient: live feed DENIED (session likely expired) — refreshing token + reconnecting (attempt {}/{})",
              authRecoveryAttempts_, kAuthRecoveryCap);
    emit authRejected();
}

void WsStreamClient::handleDepth(const QJsonObject& frame) {
    // Counts even if the frame turns out to have no symbol. Clearing the log flag lets the next
    // market closure be logged again.
    lastDepthMs_ = lastMessageMs_;
    depthGateLogged_ = false;
    const QJsonObject data = frame.value(QLatin1String("data")).toObject();
    const QString symbol = objectMemberText(data, QLatin1String("symbol"));
    if (symbol.isEmpty())
        return;
    if (!depthFlowLogged_) {
        depthFlowLogged_ = true;
        logFormat(LogLevel::Info, "WsStreamClient: depth book flowing ({}: {} bids / {} asks)", qUtf8Printable(symbol),
                  data.value(QLatin1String("bids")).toArray().size(), data.value(QLatin1String("asks")).toArray().size());
    }
    emit depthReceived(symbol, data);
    // Kept under the channel it came on, the symbol a later user subscribes to. The one it
    // replaces goes first, so that the hand-out frees it when no receiver holds it.
    const QString channelSymbol =
        objectMemberText(frame, QLatin1String("channel")).mid(depthChannel(QString()).size());
    const QString lastKey = channelSymbol.toUpper();
    // A frame can still arrive after the last user left. It is emitted but not stored, as no later
    // unsubscribe would remove it.
    const bool streamed = depthRefs_.contains(channelSymbol);
    if (streamed)
        lastBooks_.remove(lastKey);
    DepthBook taken = parseDepthBook(data);
    // Taken from the depth clock and not from now(), so a book's age has to be measured against
    // that same clock.
    taken.receivedMs = depthClockMs();
    auto parsed = std::make_shared<const DepthBook>(std::move(taken));
    std::shared_ptr<const DepthBook> book = sharedBooks_.keep(std::move(parsed));
    if (streamed)
        lastBooks_.insert(lastKey, LastBook{symbol, book});
    emit depthBookReceived(symbol, std::move(book));
}

void WsStreamClient::handleTrade(const QJsonObject& frame) {
    const TradeFrameText trade = tradeFrameText(frame.value(QLatin1String("data")).toObject());
    // Ends in the same function as the scanned frames, so both routes apply the same checks.
    publishTrade(trade.view());
}

void WsStreamClient::publishTrade(const TradeFrameFields& trade) {
    const double price = trade.price;
    const bool isBuy = trade.side == QLatin1String("buy");
    // The negated comparison also rejects NaN, for which any ordering test is false; isfinite then
    // removes infinity. A dropped print does not refresh lastTradeMs_.
    if (trade.symbol.isEmpty() || !(price > 0.0) || !std::isfinite(price) || (!isBuy && trade.side != QLatin1String("sell")))
        return;
    const double size = trade.size;
    if (!isUsableTradeSize(size))
        return;

    if (coalescer_) {
        TickEvent event;
        event.kind = TickEvent::kTradeKind;
        event.isSell = isBuy ? 0 : 1;
        // Arrival time in nanoseconds, so 1700000000000 ms becomes 1700000000000000000. The bus
        // below gets the time carried in the frame instead.
        event.timeNs = lastMessageMs_ * 1000000;
        event.price = price;
        // Fractions are cut off, 2.7 becoming 2 and 0.4 becoming 0, while the bus gets the full
        // value. The size check above keeps the conversion within range, as an oversized double
        // would be undefined behaviour.
        event.size = static_cast<uint64_t>(size);
        setTickSymbol(event, trade.symbol);
        coalescer_->push(event);
    }
    if (tradeBus_) {
        // A numeric or missing time reads as empty text and so as 0.
        tradeBus_->publish(trade.symbol, price, size, isBuy, parseRfc3339Micros(trade.timestamp));
    } else {
        emit tradeReceived(trade.symbol.toString(), price, size, isBuy);
    }
    lastTradeMs_ = lastMessageMs_;
    // Announced only when the flow begins; onStaleCheck or onDisconnected lowers the flag again.
    if (!tradesFlowing_) {
        tradesFlowing_ = true;
        logFormat(LogLevel::Info, "WsStreamClient: live trades flowing ({} @ {})",
                  qUtf8Printable(trade.symbol.toString()), price);
        emit dataFlowing(true);
    }
}

void WsStreamClient::handleUser(const QJsonObject& frame) {
    const QJsonObject data = frame.value(QLatin1String("data")).toObject();
    if (objectMemberText(data, QLatin1String("type")) != QLatin1String("role_changed"))
        return;
    logFormat(LogLevel::Info, "WsStreamClient: role_changed push ({} -> {}, source={}) — requesting token refresh",
              qUtf8Printable(objectMemberText(data, QLatin1String("old_role"))),
              qUtf8Printable(objectMemberText(data, QLatin1String("new_role"))),
              qUtf8Printable(objectMemberText(data, QLatin1String("source"))));
    // Changes nothing here. If the refreshed token carries different claims, setAuthToken
    // reconnects with it.
    emit roleChanged();
}

// --- stale detection ----------------------------------------------------------------

bool WsStreamClient::depthGatedByClosedMarket(int64_t nowMs) const {
    for (auto it = depthRefs_.cbegin(); it != depthRefs_.cend(); ++it) {
        // One such symbol is enough to refuse the gate, so quiet depth then counts as stale even
        // while Chicago futures are closed.
        if (pointValueFor(it.key()) == 1.0)
            return false;
    }
    return isChicagoFuturesClosed(nowMs);
}

void WsStreamClient::onStaleCheck() {
    // Books the receivers dropped since the feed went quiet.
    sharedBooks_.releaseUnshared();
    if (!connected_)
        return;
    const int64_t nowMs = now();
    if (tradesFlowing_ && nowMs - lastTradeMs_ > kTradesQuietMs) {
        tradesFlowing_ = false;
        emit dataFlowing(false);
    }
    const bool pongFresh = lastPongMs_ != 0 && nowMs - lastPongMs_ <= kPongFreshMs;
    const int64_t silence = nowMs - lastMessageMs_;
    // With 20 s of silence, a pong 1 s old keeps the link and a pong 16 s old drops it; after 601
    // s it is dropped either way.
    if ((silence > kSilenceWithoutPongMs && !pongFresh) || silence > kSilenceWithPongMs) {
        logFormat(LogLevel::Info, "WsStreamClient: stale ({}ms no data, pongFresh={}) — reconnecting", silence, pongFresh);
        emit staleDetected();
        closeSocket();
        return;
    }
    // Quiet depth is judged only on a link shown to be alive, with a depth subscription and at
    // least one depth frame seen; 0 means none has come yet.
    if (!pongFresh || depthRefs_.isEmpty() || lastDepthMs_ == 0 || nowMs - lastDepthMs_ <= kDepthQuietMs)
        return;
    const int subs = static_cast<int>(depthRefs_.size());
    if (depthGatedByClosedMarket(nowMs)) {
        if (!depthGateLogged_) {
            depthGateLogged_ = true;
            logFormat(LogLevel::Info, "WsStreamClient: depth quiet gated — market closed ({} subs)", subs);
        }
        // Restarts the 30 s wait, so when the market reopens the feed gets time to deliver before
        // it is called stale.
        lastDepthMs_ = nowMs;
        return;
    }
    logFormat(LogLevel::Info, "WsStreamClient: depth stale ({}ms, {} subs) — reconnecting", nowMs - lastDepthMs_, subs);
    // Without this the old age would outlast the reconnect, and the next check could close the new
    // link before its first book arrives.
    lastDepthMs_ = nowMs;
    emit staleDetected();
    closeSocket();
}

}  // namespace veltrane
