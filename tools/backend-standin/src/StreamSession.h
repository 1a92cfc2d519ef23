// One market-stream connection: reads the client's subscribe, unsubscribe, ping and auth
// messages and answers them; the hub sends it the frames of the channels it holds.
#pragma once

#include "TokenIssuer.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <optional>

namespace veltrane::standin {

class StreamHub;
class StreamSocket;

class StreamSession : public QObject {
    Q_OBJECT
public:
    StreamSession(quint64 id, StreamSocket* socket, StreamHub& hub, std::optional<TokenClaims> claims,
                  QObject* parent = nullptr);
    ~StreamSession() override;

    quint64 id() const { return sessionId; }
    const std::optional<TokenClaims>& claims() const { return auth; }
    const QSet<QString>& channels() const { return held; }

    void send(const QByteArray& frame);
    void setAnswerPings(bool answer);
    void close(quint16 code, const QString& reason);
    void drop();

    static constexpr int kMaxChannels = 200;

signals:
    void ended(quint64 id);

private:
    void onText(const QByteArray& utf8);
    void onSubscribe(const QJsonObject& message);
    void onUnsubscribe(const QJsonObject& message);
    void onAuth(const QJsonObject& message);
    void onEnded();

    quint64 sessionId;
    QPointer<StreamSocket> socket;
    StreamHub& hub;
    std::optional<TokenClaims> auth;
    QSet<QString> held;
    bool finished = false;
};

}  // namespace veltrane::standin
