/*
 * Holds a WebSocket to one venue at a time and routes its messages to that venue's handler.
 * connectToVenue checks the request, resets the books and starts the venue's way of connecting;
 * once the socket is open, onConnected subscribes where needed and starts the keep-alive. The
 * socket's slots first ask fromCurrentSocket whether the signal comes from the socket in use. An
 * error, a timeout or a disconnect ends in onSocketLost, which schedules connectToVenue again with
 * the stored venue and symbols, after waits that grow until a connection succeeds.
 */
#include "brokers/CryptoDepthSession.h"

#include "marketdata/WebSocketLimits.h"
#include "services/Logger.h"
#include "ui/Translate.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QMetaType>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>

#include <array>

namespace veltrane {

namespace {

// statusChanged carries the first three texts as they stand, whereas kNoSymbols passes through
// translate() before it is emitted.
const QString kConnecting = QStringLiteral("Connecting\u2026");
const QString kDepthLive = QStringLiteral("Live");
const QString kDepthOffline = QStringLiteral("Offline");
const QString kNoSymbols = QStringLiteral("no symbols");

// venueUrl finds an entry by casting the venue to an index, so the table below must keep the
// enum's order; a row out of place would send one venue's session to another's host.
struct VenueEndpoint {
    const char* host;
    int port;  // -1: the scheme's default
    const char* path;
};

// Public market-data WebSocket hosts; paths (and OKX's port) are the venues' own.
constexpr std::array<VenueEndpoint, kCryptoDepthVenueCount> kVenueEndpoints{{
    {"fstream.binance.com", -1, "/stream"},
    {"stream.bybit.com", -1, "/v5/public/linear"},
    {"ws.okx.com", 8443, "/ws/v5/public"},
    {"ws.kraken.com", -1, "/v2"},
    {"api.hyperliquid.xyz", -1, "/ws"},
    {"www.deribit.com", -1, "/ws/api/v2"},
    {"ws.bitget.com", -1, "/v2/ws/public"},
    {"stream.crypto.com", -1, "/exchange/v1/market"},
    {"ws.bitstamp.net", -1, ""},
    {"api.gemini.com", -1, "/v2/marketdata"},
    {"advanced-trade-ws.coinbase.com", -1, ""},
    {"futures.kraken.com", -1, "/ws/v1"},
    {"indexer.dydx.trade", -1, "/v4/ws"},
    {"api-pub.bitfinex.com", -1, "/ws/2"},
    {"fx-ws.gateio.ws", -1, "/v4/ws/usdt"},
    {"contract.mexc.com", -1, "/edge"},
    {"ws-api-futures.kucoin.com", -1, ""},  // the token step supplies the real URL
    {"api.hbdm.com", -1, "/linear-swap-ws"},
    {"ws.backpack.exchange", -1, ""},
    {"wss.woox.io", -1, "/v3/public"},
    {"ws.bitmex.com", -1, "/realtime"},
}};

// A venue listed here starts with requestContractSizes in connectToVenue and not with openSocket.
bool isContractSizeVenue(CryptoDepthVenue venue)
{
    switch (venue) {
    case CryptoDepthVenue::Gate:
    case CryptoDepthVenue::Mexc:
    case CryptoDepthVenue::Kucoin:
    case CryptoDepthVenue::Htx:
    case CryptoDepthVenue::Bitmex:
        return true;
    default:
        return false;
    }
}

// Symbols end up in URLs and subscribe messages; the venues' own names never
// need more than these characters.
bool isSymbolText(const QString& symbol)
{
    // Letters are tested against ASCII ranges, so letters of other alphabets are refused. BTC/USD
    // passes, while BTC USD fails at the space. An empty text would pass, but connectToVenue skips
    // it before asking.
    for (const QChar c : symbol) {
        const char16_t u = c.unicode();
        const bool plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
        if (!plain && u != '.' && u != '_' && u != ':' && u != '/' && u != '-')
            return false;
    }
    return true;
}

QString printable(const QString& text)
{
    QString out = text;
    // The refused text is quoted in an error message, so a line break or control character inside
    // it becomes a question mark.
    for (QChar& c : out) {
        if (!c.isPrint())
            c = QLatin1Char('?');
    }
    return out;
}

QJsonObject rootObject(const QByteArray& json)
{
    // Text that does not parse and JSON whose root is an array both give an empty object, so the
    // handlers see no separate parse error.
    return QJsonDocument::fromJson(json).object();
}

} // namespace

CryptoDepthSession::CryptoDepthSession(QObject* parent)
    : QObject(parent)
    , reconnectTimer(new QTimer(this))
    , connectTimer(new QTimer(this))
{
    // Lets a QJsonObject argument travel through queued signal connections.
    qRegisterMetaType<QJsonObject>();
    reconnectDelayMs = timing.firstReconnectDelayMs;
    reconnectTimer->setObjectName(QStringLiteral("cryptoReconnect"));
    reconnectTimer->setSingleShot(true);
    // A retry takes the same path as a first request, with its checks and fresh books.
    connect(reconnectTimer, &QTimer::timeout, this, [this] { connectToVenue(int(venue), symbols); });
    connectTimer->setObjectName(QStringLiteral("cryptoConnectTimeout"));
    connectTimer->setSingleShot(true);
    // A connection not made in time is treated like a lost one: the socket is aborted and a retry
    // scheduled.
    connect(connectTimer, &QTimer::timeout, this, &CryptoDepthSession::onSocketLost);
}

CryptoDepthSession::~CryptoDepthSession()
{
    // Our slots must not run on a half-destroyed session while the socket closes.
    if (socket)
        socket->disconnect(this);
}

void CryptoDepthSession::setHostOverride(const QString& authority) { hostOverride = authority; }

void CryptoDepthSession::setTiming(Timing value)
{
    // The back-off starts over from the new first delay. Timers already running keep their
    // interval; the new values count from their next start.
    timing = value;
    reconnectDelayMs = timing.firstReconnectDelayMs;
}

void CryptoDepthSession::connectToVenue(int venueIndex, const QStringList& requested)
{
    const QStringList given = requested;  // may be our own `symbols`
    // The range is checked before the cast, because venueUrl later indexes the endpoint table with
    // the venue without a check.
    if (venueIndex < 0 || venueIndex >= kCryptoDepthVenueCount) {
        emit errorOccurred(translate(QStringLiteral("unknown venue %1")).arg(venueIndex));
        return;
    }
    const auto chosen = static_cast<CryptoDepthVenue>(venueIndex);

    QStringList cleaned;
    // One unacceptable symbol refuses the whole request, while blank entries are merely skipped:
    // "btc", "" and " eth " become BTC and ETH.
    for (const QString& symbol : given) {
        QString text = symbol.trimmed();
        // Bitfinex names begin with a lower-case "t" that the venue requires.
        if (chosen != CryptoDepthVenue::Bitfinex)
            text = text.toUpper();
        if (text.isEmpty())
            continue;
        if (!isSymbolText(text)) {
            emit errorOccurred(translate(QStringLiteral("symbol \"%1\" has characters no venue accepts")).arg(printable(text)));
            return;
        }
        cleaned.append(text);
    }
    // A refused request leaves the running connection and its handler as they are.
    if (cleaned.isEmpty()) {
        emit errorOccurred(translate(kNoSymbols));
        return;
    }

    // Otherwise a retry still waiting from an earlier loss would fire later and replace the
    // connection started here.
    reconnectTimer->stop();
    venue = chosen;
    symbols = cleaned;
    // Reconnection passes here too, so a book is not continued across a gap in its updates.
    books.clear();
    bitfinexChannels.clear();
    contractSizes.clear();
    ++sideRequestGeneration;
    emit statusChanged(kConnecting);

    if (isContractSizeVenue(venue)) {
        // The old socket must not feed the new venue's handler while the sizes load.
        dropSocket();
        requestContractSizes();
    }
    else if (venue == CryptoDepthVenue::Backpack || venue == CryptoDepthVenue::Woox)
        requestRestSnapshots();
    else
        openSocket();
}

QString CryptoDepthSession::venueUrl() const
{
    // A stored KuCoin URL is used whole, so it takes precedence over the host override as well.
    if (venue == CryptoDepthVenue::Kucoin && !kucoinUrl.isEmpty())
        return kucoinUrl;
    const VenueEndpoint& endpoint = kVenueEndpoints[size_t(venue)];
    QUrl url;
    url.setScheme(QStringLiteral("wss"));
    if (hostOverride.isEmpty()) {
        url.setHost(QString::fromLatin1(endpoint.host));
        url.setPort(endpoint.port);
    } else {
        // Parsing the override as a URL splits host from port; without a port, port() is -1 and
        // the scheme's default applies. The venue's own path is still added below.
        const QUrl authority(QStringLiteral("wss://") + hostOverride);
        url.setHost(authority.host());
        url.setPort(authority.port());
    }
    url.setPath(QString::fromLatin1(endpoint.path));
    if (venue == CryptoDepthVenue::Binance) {
        QStringList streams;
        // BTCUSDT and ETHUSDT become streams=btcusdt@depth20@100ms/ethusdt@depth20@100ms. The
        // subscription is thus part of the URL, and onConnected sends none for Binance.
        for (const QString& symbol : symbols)
            streams.append(symbol.toLower() + QStringLiteral("@depth20@100ms"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("streams"), streams.join(QLatin1Char('/')));
        url.setQuery(query);
    }
    return url.toString(QUrl::FullyEncoded);
}

void CryptoDepthSession::dropSocket()
{
    if (socket) {
        // A replaced socket must not feed the new books or start a reconnection.
        socket->disconnect(this);
        socket->abort();
        // Deletion waits for the event loop, since this can run while the socket is still emitting
        // a signal. Clearing the pointer makes fromCurrentSocket refuse the old socket at once.
        socket->deleteLater();
        socket = nullptr;
    }
    connectTimer->stop();
    connected = false;
    if (pingTimer)
        pingTimer->stop();
}

void CryptoDepthSession::openSocket()
{
    dropSocket();

    socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    const QUrl url(venueUrl());
    limitIncomingWebSocketSize(*socket, [host = url.host()] {
        logFormat(LogLevel::Warn, "CryptoDepthSession: a message over {} MiB from {} closed the socket",
                  kWebSocketMaxIncomingBytes / (1024 * 1024), host.toStdString());
    });
    connect(socket, &QWebSocket::connected, this, &CryptoDepthSession::onConnected);
    connect(socket, &QWebSocket::textMessageReceived, this, &CryptoDepthSession::onTextMessage);
    connect(socket, &QWebSocket::binaryMessageReceived, this, &CryptoDepthSession::onBinaryMessage);
    connect(socket, &QWebSocket::disconnected, this, &CryptoDepthSession::onDisconnected);
    // A refused or unresolvable host may be reported only here, never as a disconnect.
    connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this, [this] {
        if (fromCurrentSocket())
            onSocketLost();
    });
    // The slots are linked and the timeout is running before open(), so an early result or a
    // silent host is noticed either way.
    connectTimer->start(timing.connectTimeoutMs);
    socket->open(url);
}

bool CryptoDepthSession::fromCurrentSocket() const
{
    // sender() is null outside a call made by a signal, so a slot guarded by this test does
    // nothing when called directly.
    return socket && sender() == socket;
}

void CryptoDepthSession::onConnected()
{
    if (!fromCurrentSocket())
        return;
    connectTimer->stop();
    // sendText drops text while this is false, so it is set before the subscriptions go out.
    connected = true;
    // A completed connection resets the wait; failed attempts leave it growing.
    reconnectDelayMs = timing.firstReconnectDelayMs;
    // Live means that the socket is open; depth need not have arrived yet.
    emit statusChanged(kDepthLive);

    // Binance subscribes through its URL; dYdX and KuCoin wait for their greeting.
    if (venue != CryptoDepthVenue::Binance && venue != CryptoDepthVenue::Dydx && venue != CryptoDepthVenue::Kucoin)
        sendSubscriptions();

    // Created on the first connection and restarted on later ones, so a single timer drives
    // sendKeepAlive.
    if (!pingTimer) {
        pingTimer = new QTimer(this);
        pingTimer->setObjectName(QStringLiteral("cryptoKeepAlive"));
        connect(pingTimer, &QTimer::timeout, this, &CryptoDepthSession::sendKeepAlive);
    }
    pingTimer->start(timing.keepAliveMs);
}

void CryptoDepthSession::onTextMessage(const QString& msg)
{
    if (!fromCurrentSocket())
        return;
    // Bitfinex gets the raw text, because its data messages are JSON arrays, which rootObject
    // would turn into an empty object.
    if (venue == CryptoDepthVenue::Bitfinex) {
        handleBitfinexMessage(msg);
        return;
    }
    if (venue == CryptoDepthVenue::Htx)
        return;  // HTX speaks only in compressed binary frames
    const QJsonObject root = rootObject(msg.toUtf8());
    // The session's venue picks the handler, not the message, so text from a socket of another
    // venue would be read in the wrong format.
    switch (venue) {
    case CryptoDepthVenue::Binance: handleBinanceMessage(root); break;
    case CryptoDepthVenue::Bybit: handleBybitMessage(root); break;
    case CryptoDepthVenue::Okx: handleOkxMessage(root); break;
    case CryptoDepthVenue::Kraken: handleKrakenMessage(root); break;
    case CryptoDepthVenue::Hyperliquid: handleHyperliquidMessage(root); break;
    case CryptoDepthVenue::Deribit: handleDeribitMessage(root); break;
    case CryptoDepthVenue::Bitget: handleBitgetMessage(root); break;
    case CryptoDepthVenue::ExchangeV1: handleExchangeV1Message(root); break;
    case CryptoDepthVenue::Bitstamp: handleBitstampMessage(root); break;
    case CryptoDepthVenue::Gemini: handleGeminiMessage(root); break;
    case CryptoDepthVenue::Coinbase: handleCoinbaseMessage(root); break;
    case CryptoDepthVenue::KrakenFutures: handleKrakenFuturesMessage(root); break;
    case CryptoDepthVenue::Dydx: handleDydxMessage(root); break;
    case CryptoDepthVenue::Gate: handleGateMessage(root); break;
    case CryptoDepthVenue::Mexc: handleMexcMessage(root); break;
    case CryptoDepthVenue::Kucoin: handleKucoinMessage(root); break;
    case CryptoDepthVenue::Backpack: handleBackpackMessage(root); break;
    case CryptoDepthVenue::Woox: handleWooxMessage(root); break;
    case CryptoDepthVenue::Bitmex: handleBitmexMessage(root); break;
    default: break;
    }
}

void CryptoDepthSession::onBinaryMessage(const QByteArray& msg)
{
    if (!fromCurrentSocket() || venue != CryptoDepthVenue::Htx)
        return;
    const QJsonObject root = rootObject(inflateFrame(msg));
    const auto ping = root.constFind(QStringLiteral("ping"));
    // The pong returns the ping's own value, so 123 is answered with 123. The frame ends here and
    // does not reach the depth handler.
    if (ping != root.constEnd()) {
        sendText(compactJson(QJsonObject{{QStringLiteral("pong"), *ping}}));
        return;
    }
    handleHtxMessage(root);
}

void CryptoDepthSession::onDisconnected()
{
    if (fromCurrentSocket())
        onSocketLost();
}

// Reached once per socket: the socket is cut off from our slots first.
void CryptoDepthSession::onSocketLost()
{
    // abort() can raise signals of its own, hence the links go first. The object stays until
    // dropSocket deletes it on the next attempt.
    if (socket) {
        socket->disconnect(this);
        socket->abort();
    }
    connectTimer->stop();
    connected = false;
    if (pingTimer)
        pingTimer->stop();
    emit statusChanged(kDepthOffline);

    if (symbols.isEmpty())
        return;
    // The current wait is used, then doubled for the next loss up to the limit. With a first delay
    // of 1000 ms and a maximum of 5000 ms, failures in a row wait 1000, 2000, 4000, 5000 and 5000
    // ms.
    const int wait = reconnectDelayMs;
    reconnectDelayMs = qMin(wait * 2, timing.maxReconnectDelayMs);
    reconnectTimer->start(wait);
}

void CryptoDepthSession::sendText(const QString& text)
{
    // Text offered before the connection is up or after it is lost is dropped, with no queue and
    // no error.
    if (socket && connected)
        socket->sendTextMessage(text);
}

} // namespace veltrane
