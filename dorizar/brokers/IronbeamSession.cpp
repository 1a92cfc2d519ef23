/*
 * Brings up a depth stream in a chain of steps, each begun by the handler of the one before:
 * sign-in yields token, stream creation yields streamId, both go into the WebSocket's address, and
 * once that is open subscribeDepth asks over REST for the symbols. Depth then arrives on the
 * socket and leaves as marketDepthReceived in the terminal's symbols. A failed request of the
 * chain or a lost stream leads to scheduleReconnect, which starts again from the sign-in with the
 * stored credentials. The chain counter voids a wait that a newer connect has overtaken.
 */
#include "brokers/IronbeamSession.h"

#include "brokers/RequestTextChecks.h"
#include "marketdata/Symbols.h"
#include "services/CappedNetworkAccessManager.h"
#include "services/ReplyBodyCap.h"
#include "ui/Translate.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QMetaType>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

constexpr auto kIronbeamConnecting = "Connecting…";
constexpr auto kIronbeamLive = "Live";
constexpr auto kIronbeamOffline = "Offline";
// A stream message larger than this is dropped by the socket rather than buffered.
constexpr qint64 kIronbeamMaxMessageBytes = 16 * 1024 * 1024;


// Characters in `keep` stay as they are: "XCME:ES.Z25" is unchanged when ":" is kept and becomes
// "XCME%3AES.Z25" otherwise. The encoded text is plain ASCII, so fromLatin1 loses nothing.
QString ironbeamEncoded(const QString& value, const QByteArray& keep = {})
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value, keep));
}

// A reply's failure as the user reads it; our transfer time-out shows as a cancel.
QString ironbeamReplyError(const QNetworkReply& reply, int timeoutMs)
{
    // Tested before the cancel error, so that an oversized reply is not reported as a time-out.
    if (replyTooLarge(reply))
        return replyTooLargeText(reply);
    // The division is in floating point: 30000 reads as 30 s and 1500 as 1.5 s.
    if (reply.error() == QNetworkReply::OperationCanceledError || reply.error() == QNetworkReply::TimeoutError)
        return translate(QStringLiteral("Ironbeam request timed out after %1 s")).arg(timeoutMs / 1000.0);
    return reply.errorString();
}

QJsonObject ironbeamReplyObject(QNetworkReply& reply)
{
    // A body that is not a JSON object gives an empty object, so callers notice a bad reply by the
    // member they miss, not by a parse error.
    return QJsonDocument::fromJson(readCappedReply(reply)).object();
}

// A missing or non-numeric value reads as 0, as the broker's empty fields mean.
double ironbeamNumber(const QJsonValue& value)
{
    // A number sent as text, such as "12", is not numeric here and reads as 0 too.
    return value.isDouble() ? value.toDouble() : 0.0;
}

} // namespace

IronbeamSession::IronbeamSession(QObject* parent) : QObject(parent), network(new CappedNetworkAccessManager(this))
{
    qRegisterMetaType<QJsonObject>("QJsonObject");
}

IronbeamSession::~IronbeamSession()
{
    dropReplies({&authReply, &streamReply, &subscribeReply});
    // The socket is a child and is destroyed only after this body, when the session's members are
    // gone. Cutting its signals keeps onWsDisconnected from running then.
    if (socket)
        socket->disconnect(this);
}

void IronbeamSession::connectToBroker(const QString& newUsername, const QString& newPassword, const QString& newApiKey,
                                      bool newDemo)
{
    // A request supersedes whatever the last chain still has out, its pending reconnect included;
    // a subscription just sent on the open stream still runs.
    ++chain;
    dropChainReplies();
    // Kept because scheduleReconnect signs in again with them. An open socket is not touched here;
    // onStreamCreateReply replaces it once the new stream exists.
    username = newUsername;
    password = newPassword;
    apiKey = newApiKey;
    demo = newDemo;
    emit statusChanged(QString::fromUtf8(kIronbeamConnecting));

    QNetworkRequest request(QUrl(restBaseUrl() + QStringLiteral("/auth")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setTransferTimeout(endpoint_.requestTimeoutMs);
    // The credentials are never carried on to wherever a redirect points.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const QJsonObject body{{QStringLiteral("username"), username},
                           {QStringLiteral("password"), password},
                           {QStringLiteral("apikey"), apiKey}};
    authReply = network->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    capReplyBody(authReply, kBrokerReplyCap);
    connect(authReply, &QNetworkReply::finished, this, &IronbeamSession::onAuthReply);
}

void IronbeamSession::subscribeDepth()
{
    // Before a stream exists this returns without an error; onWsConnected calls again when the
    // socket opens, so symbols set early are not lost.
    if (streamId.isEmpty() || symbols.isEmpty())
        return;
    // Of twelve symbols the first ten in list order are requested, and the other two are left out
    // without a message.
    const QStringList subscribed = symbols.mid(0, kMaxSubscribedSymbols);
    if (std::any_of(subscribed.cbegin(), subscribed.cend(), [](const QString& s) { return holdsControlCharacters(s); })) {
        emit errorOccurred(translate(QStringLiteral("Ironbeam depth subscription refused: a symbol contains control characters")));
        return;
    }
    QUrl url(restBaseUrl());
    url.setPath(url.path() + QStringLiteral("/market/depths/subscribe/") + ironbeamEncoded(streamId));
    // The comma separates symbols and the colon belongs to them, so both stay readable:
    // symbols=XCME:ES.Z25,XCME:NQ.Z25. An "&" inside a symbol becomes %26 and cannot begin another
    // parameter.
    url.setQuery(QStringLiteral("symbols=") + ironbeamEncoded(subscribed.join(QLatin1Char(',')), ",:"));
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setTransferTimeout(endpoint_.requestTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The pointer follows the newest subscription only. An older one still out runs on, and
    // onSubscribeReply recognises it by sender().
    subscribeReply = network->get(request);
    capReplyBody(subscribeReply, kBrokerReplyCap);
    connect(subscribeReply, &QNetworkReply::finished, this, &IronbeamSession::onSubscribeReply);
}

void IronbeamSession::onAuthReply()
{
    QNetworkReply* reply = takeReply(authReply);
    if (!reply)
        return;
    // Wrong credentials stay wrong: asking again would only resend them. The reason comes
    // last, so it is what the owner's status line keeps.
    const int httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Must come before the general error test: Qt reports 401 and 403 as reply errors too, and
    // failAndReconnect would then send the same credentials again.
    if (httpStatus == 401 || httpStatus == 403) {
        emit statusChanged(QString::fromUtf8(kIronbeamOffline));
        emit errorOccurred(translateUtf8(kLoginRefusedText));
        return;
    }
    if (replyError(*reply) != QNetworkReply::NoError) {
        failAndReconnect(ironbeamReplyError(*reply, endpoint_.requestTimeoutMs));
        return;
    }
    const QJsonObject body = ironbeamReplyObject(*reply);
    token = body.value(QStringLiteral("token")).toString();
    // A reply without a token counts as a refusal: the broker's message is shown if it is text,
    // and no reconnect follows.
    if (token.isEmpty()) {
        const QJsonValue message = body.value(QStringLiteral("message"));
        emit errorOccurred(message.isString() ? message.toString() : translate(QStringLiteral("auth failed")));
        emit statusChanged(QString::fromUtf8(kIronbeamOffline));
        return;
    }
    // The token goes into a header; one that would break it is a refusal, not a retry.
    if (holdsControlCharacters(token)) {
        // Cleared so that no later request can pick it up.
        token.clear();
        emit errorOccurred(translate(QStringLiteral("Ironbeam sign-in refused: the token contains control characters")));
        emit statusChanged(QString::fromUtf8(kIronbeamOffline));
        return;
    }
    requestStream();
}

void IronbeamSession::requestStream()
{
    QNetworkRequest request(QUrl(restBaseUrl() + QStringLiteral("/stream/create")));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setTransferTimeout(endpoint_.requestTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    streamReply = network->get(request);
    capReplyBody(streamReply, kBrokerReplyCap);
    connect(streamReply, &QNetworkReply::finished, this, &IronbeamSession::onStreamCreateReply);
}

void IronbeamSession::onStreamCreateReply()
{
    QNetworkReply* reply = takeReply(streamReply);
    if (!reply)
        return;
    // Unlike at the sign-in, a 401 is retried here as well, since the reconnect starts with a new
    // sign-in and so fetches a new token.
    if (replyError(*reply) != QNetworkReply::NoError) {
        failAndReconnect(ironbeamReplyError(*reply, endpoint_.requestTimeoutMs));
        return;
    }
    streamId = ironbeamReplyObject(*reply).value(QStringLiteral("streamId")).toString();
    if (streamId.isEmpty()) {
        failAndReconnect(translate(QStringLiteral("no streamId")));
        return;
    }
    dropSocket();
    socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // Both caps: the message cap alone is checked only once a frame is buffered whole.
    socket->setMaxAllowedIncomingFrameSize(kIronbeamMaxMessageBytes);
    socket->setMaxAllowedIncomingMessageSize(kIronbeamMaxMessageBytes);
    connect(socket, &QWebSocket::connected, this, &IronbeamSession::onWsConnected);
    connect(socket, &QWebSocket::textMessageReceived, this, &IronbeamSession::onWsTextMessage);
    connect(socket, &QWebSocket::disconnected, this, &IronbeamSession::onWsDisconnected);
    // The timer is made once and reused for later streams. Its handler reads the socket member
    // when it fires instead of capturing a pointer, so it judges the socket that is current then.
    if (!socketConnectTimer) {
        socketConnectTimer = new QTimer(this);
        socketConnectTimer->setSingleShot(true);
        connect(socketConnectTimer, &QTimer::timeout, this, [this] {
            if (!socket || wsConnected)
                return;
            QWebSocket* stalled = socket;
            // The signals are cut before the abort; otherwise onWsDisconnected would also run,
            // schedule a second reconnect and double the delay twice. The member keeps pointing at
            // the dead socket until dropSocket in the next chain.
            stalled->disconnect(this);
            stalled->abort();
            emit errorOccurred(translate(QStringLiteral("Ironbeam stream did not open within %1 s"))
                                   .arg(endpoint_.socketConnectTimeoutMs / 1000.0));
            emit statusChanged(QString::fromUtf8(kIronbeamOffline));
            scheduleReconnect();
        });
    }
    // Starting a running timer begins its wait anew, so a new socket gets the full time whatever
    // was left for the old one.
    socketConnectTimer->start(endpoint_.socketConnectTimeoutMs);
    socket->open(streamSocketUrl());
}

void IronbeamSession::onSubscribeReply()
{
    // Each subscription reports its own failure, a newer one sent meanwhile or not.
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply)
        return;
    reply->deleteLater();
    // A success needs no action, as the depth itself comes over the socket. A failure is only
    // reported: the stream stays open and no reconnect is scheduled.
    if (replyError(*reply) != QNetworkReply::NoError)
        emit errorOccurred(ironbeamReplyError(*reply, endpoint_.requestTimeoutMs));
}

void IronbeamSession::onWsConnected()
{
    if (sender() != socket)
        return;
    wsConnected = true;
    // The back-off falls back to its first value only when a stream is open. Resetting it after
    // the sign-in would keep the waits short while the sign-in works and the stream keeps failing.
    reconnectDelayMs = kFirstReconnectDelayMs;
    if (socketConnectTimer)
        socketConnectTimer->stop();
    emit statusChanged(QString::fromUtf8(kIronbeamLive));
    if (!pingTimer) {
        pingTimer = new QTimer(this);
        connect(pingTimer, &QTimer::timeout, this, [this] {
            if (socket && wsConnected)
                socket->ping(QByteArray());
        });
    }
    pingTimer->start(endpoint_.pingIntervalMs);
    // A subscription names the stream id in its path, so each new stream needs its own.
    if (!symbols.isEmpty())
        subscribeDepth();
}

void IronbeamSession::onWsTextMessage(const QString& msg)
{
    if (sender() != socket)
        return;
    const QJsonValue entries = QJsonDocument::fromJson(msg.toUtf8()).object().value(QStringLiteral("d"));
    // Text that is not JSON, or has no "d" list, ends here without an error.
    if (!entries.isArray())
        return;
    handleDepthEntries(entries.toArray());
}

void IronbeamSession::handleDepthEntries(const QJsonArray& entries)
{
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        const QString brokerSymbol = entry.value(QStringLiteral("s")).toString();
        if (brokerSymbol.isEmpty())
            continue;
        // A side missing from the entry becomes an empty list. Nothing is merged with earlier
        // depth; each entry is passed on as it came.
        const QJsonObject depth{{QStringLiteral("bids"), convertDepthLevels(entry.value(QStringLiteral("b")).toArray())},
                                {QStringLiteral("asks"), convertDepthLevels(entry.value(QStringLiteral("a")).toArray())}};
        emit marketDepthReceived(ironbeamTerminalSymbol(brokerSymbol), depth);
    }
}

void IronbeamSession::onWsDisconnected()
{
    if (sender() != socket)
        return;
    wsConnected = false;
    if (pingTimer)
        pingTimer->stop();
    if (socketConnectTimer)
        socketConnectTimer->stop();
    emit statusChanged(QString::fromUtf8(kIronbeamOffline));
    scheduleReconnect();
}

void IronbeamSession::failAndReconnect(const QString& reason)
{
    emit errorOccurred(reason);
    emit statusChanged(QString::fromUtf8(kIronbeamOffline));
    scheduleReconnect();
}

void IronbeamSession::scheduleReconnect()
{
    // Without a user name connectToBroker has not stored a login, so there is nothing to retry
    // with.
    if (username.isEmpty())
        return;
    const int delay = reconnectDelayMs;
    // The waits run 1000, 2000, 4000, 8000 and 16000 ms, then 30000, where doubling to 32000 meets
    // the cap, and stay there until a stream opens.
    reconnectDelayMs = std::min(2 * delay, kMaxReconnectDelayMs);
    // The weak pointer is needed because a scheduler set through the endpoint may run this after
    // the session is gone. The chain number is copied now; as connectToBroker raises it, only the
    // first of several waits from one chain takes effect.
    auto reconnect = [self = QPointer<IronbeamSession>(this), scheduledChain = chain] {
        // A connect request made meanwhile has already started a newer chain.
        if (!self || self->chain != scheduledChain)
            return;
        self->connectToBroker(self->username, self->password, self->apiKey, self->demo);
    };
    if (endpoint_.scheduleReconnect)
        endpoint_.scheduleReconnect(delay, std::move(reconnect));
    else
        QTimer::singleShot(delay, this, std::move(reconnect));
}

QString IronbeamSession::host() const
{
    if (!endpoint_.host.isEmpty())
        return endpoint_.host;
    return QString::fromLatin1(demo ? kIronbeamDemoHost : kIronbeamLiveHost);
}

QString IronbeamSession::restBaseUrl() const
{
    return QStringLiteral("https://") + host() + QStringLiteral("/v2");
}

QUrl IronbeamSession::streamSocketUrl() const
{
    QUrl url(QStringLiteral("wss://%1/v2/stream/").arg(host()) + ironbeamEncoded(streamId));
    // Encoding keeps a "+", "&" or "=" in the token from being read as part of the query's syntax.
    url.setQuery(QStringLiteral("token=") + ironbeamEncoded(token));
    return url;
}

QNetworkReply* IronbeamSession::takeReply(QPointer<QNetworkReply>& pending)
{
    // sender() is set only while a slot runs for a signal, so this has to be called from the
    // reply's own handler.
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply)
        return nullptr;
    // Deletion waits for the event loop, so the caller can still read the returned reply within
    // its slot. A superseded reply is deleted too, but null is returned and the handler stops.
    reply->deleteLater();
    if (reply != pending)
        return nullptr;
    pending.clear();
    return reply;
}

void IronbeamSession::dropChainReplies()
{
    dropReplies({&authReply, &streamReply});
}

void IronbeamSession::dropReplies(std::initializer_list<QPointer<QNetworkReply>*> replies)
{
    for (QPointer<QNetworkReply>* pending : replies) {
        if (QNetworkReply* reply = *pending) {
            // abort() emits finished at once. Were the handler still connected, it would take the
            // cancel for a failure and schedule a reconnect.
            reply->disconnect(this);
            reply->abort();
            reply->deleteLater();
        }
        pending->clear();
    }
}

// The old socket's close must not count as a drop of the new stream.
void IronbeamSession::dropSocket()
{
    if (!socket)
        return;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    socket = nullptr;
    // Reset by hand, because onWsDisconnected no longer runs for this socket.
    wsConnected = false;
    if (pingTimer)
        pingTimer->stop();
}

QJsonArray convertDepthLevels(const QJsonArray& levels)
{
    QJsonArray converted;
    for (const QJsonValue& value : levels) {
        const QJsonObject level = value.toObject();
        const double price = ironbeamNumber(level.value(QStringLiteral("p")));
        const double size = ironbeamNumber(level.value(QStringLiteral("sz")));
        // Unreadable levels are dropped rather than shown; zero sizes stay.
        if (!std::isfinite(price) || !std::isfinite(size) || size < 0)
            continue;
        converted.append(QJsonObject{{QStringLiteral("price"), price}, {QStringLiteral("size"), size}});
    }
    return converted;
}

QString ironbeamTerminalSymbol(const QString& brokerSymbol)
{
    QString symbol = brokerSymbol;
    const qsizetype colon = symbol.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        symbol = symbol.mid(colon + 1);
    const qsizetype dot = symbol.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return symbol;
    // A view into symbol, which must not change while the view is used. For "XCME:ES.Z25" symbol
    // is now "ES.Z25", dot is 2 and the view is "Z25"; its first and last characters give "ESZ5".
    const QStringView contract = QStringView(symbol).mid(dot + 1);
    // The exchange's own ticker keeps the month and the year's last digit, so each month
    // reaches its own ladder.
    if (isDatedContractSuffix(contract))
        return symbol.left(dot) + contract.front() + contract.back();
    return symbol.left(dot);
}

} // namespace veltrane
