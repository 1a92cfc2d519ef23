/*
 * Turns each text message from one client into a subscription change, a new set of claims or a
 * reply, by dispatching on the JSON "type" field. A channel is recorded twice, in the held set
 * here and with the hub, and the handlers keep the two in step. The socket's closed signal leads
 * to onEnded, which gives the held channels back, lets go of the socket and reports ended once;
 * from then on send, close and drop do nothing.
 */
#include "StreamSession.h"

#include "StreamFrames.h"
#include "StreamHub.h"
#include "StreamSocket.h"

#include <QJsonDocument>

namespace veltrane::standin {
namespace {

const QString kInvalidToken = QStringLiteral("Invalid or expired token");
const QString kSubscriptionLimit =
    QStringLiteral("Subscription limit reached (200 channels per connection). Unsubscribe an existing channel.");

QString channelOf(const QJsonObject& message)
{
    return message.value(QStringLiteral("channel")).toString();
}

}  // namespace

StreamSession::StreamSession(quint64 id, StreamSocket* stream, StreamHub& owner, std::optional<TokenClaims> claims,
                             QObject* parent)
    : QObject(parent), sessionId(id), socket(stream), hub(owner), auth(std::move(claims))
{
    // Ties the socket's lifetime to the session, but only until onEnded takes the parent away
    // again.
    socket->setParent(this);
    connect(socket, &StreamSocket::textReceived, this, &StreamSession::onText);
    connect(socket, &StreamSocket::binaryReceived, this,
            [this] { send(errorFrame(QStringLiteral("binary frames are not supported"))); });
    connect(socket, &StreamSocket::closed, this, &StreamSession::onEnded);
}

StreamSession::~StreamSession() = default;

void StreamSession::send(const QByteArray& frame)
{
    if (socket)
        socket->sendText(frame);
}

void StreamSession::setAnswerPings(bool answer)
{
    if (socket)
        socket->setAnswerPings(answer);
}

void StreamSession::close(quint16 code, const QString& reason)
{
    if (socket)
        socket->close(code, reason);
}

void StreamSession::drop()
{
    if (socket)
        socket->abort();
}

void StreamSession::onEnded()
{
    if (finished)
        return;
    // Set before any call out of this object, so a second closed signal cannot give the channels
    // back or emit ended twice.
    finished = true;
    for (const QString& channel : std::as_const(held))
        hub.unsubscribe(this, channel);
    held.clear();
    // The socket finishes its closing handshake on its own and then deletes itself.
    if (socket) {
        disconnect(socket, nullptr, this, nullptr);
        socket->setParent(nullptr);
        socket = nullptr;
    }
    emit ended(sessionId);
    // The closed signal can be raised from inside this session's own send() or close(), so the
    // object has to outlive the current call stack.
    deleteLater();
}

void StreamSession::onText(const QByteArray& utf8)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return send(errorFrame(QStringLiteral("malformed JSON message")));
    const QJsonObject message = document.object();
    const QString type = message.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("subscribe"))
        return onSubscribe(message);
    if (type == QLatin1String("unsubscribe"))
        return onUnsubscribe(message);
    if (type == QLatin1String("auth"))
        return onAuth(message);
    if (type == QLatin1String("ping")) {
        if (hub.answersTextPings())
            send(replyFrame(QStringLiteral("pong")));
        return;
    }
    if (type.isEmpty())
        return send(errorFrame(QStringLiteral("message has no \"type\"")));
    send(errorFrame(QStringLiteral("unknown message type: %1").arg(type.left(64))));
}

void StreamSession::onSubscribe(const QJsonObject& message)
{
    const QString channel = channelOf(message);
    if (channel.isEmpty())
        return send(errorFrame(QStringLiteral("subscribe needs a \"channel\"")));
    if (held.contains(channel))
        return;
    // A repeat of a held channel has already returned without a reply, so a client at 200 channels
    // can resend one without an error. The 201st distinct channel is refused before the hub hears
    // of it.
    if (held.size() >= kMaxChannels)
        return send(errorFrame(kSubscriptionLimit));
    const QString refusal = hub.subscribe(this, channel);
    if (!refusal.isEmpty())
        return send(errorFrame(refusal));
    // Recorded only once the hub has agreed, so a refused channel neither counts towards the limit
    // nor is unsubscribed at the end.
    held.insert(channel);
}

void StreamSession::onUnsubscribe(const QJsonObject& message)
{
    const QString channel = channelOf(message);
    if (channel.isEmpty())
        return send(errorFrame(QStringLiteral("unsubscribe needs a \"channel\"")));
    // remove() is false for a channel that is not held, so the hub only hears of channels it had
    // accepted from this session.
    if (held.remove(channel))
        hub.unsubscribe(this, channel);
}

void StreamSession::onAuth(const QJsonObject& message)
{
    const QByteArray token = message.value(QStringLiteral("token")).toString().toUtf8();
    std::optional<TokenClaims> claims = hub.verifyToken(token);
    // A failed auth leaves the earlier claims and the held channels as they were.
    if (!claims)
        return send(errorFrame(kInvalidToken));
    auth = std::move(claims);
    send(replyFrame(QStringLiteral("authenticated")));
}

}  // namespace veltrane::standin
