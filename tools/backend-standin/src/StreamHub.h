// The market stream: its sessions, who holds which channel, and the frames that go out —
// each new print to the "trades:" holders of its symbol, a book to the "depth:" holders
// every depth interval (kDepthIntervalMs unless set).
#pragma once

#include "TokenIssuer.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>

#include <algorithm>
#include <optional>

namespace veltrane::standin {

class Market;
class Recorder;
class StreamSession;
class StreamSocket;

class StreamHub : public QObject {
    Q_OBJECT
public:
    StreamHub(Market& market, TokenIssuer& tokens, Recorder& recorder, QObject* parent = nullptr);
    ~StreamHub() override;

    // A connection that completed its handshake; `token` is its "token" query item.
    void accept(StreamSocket* socket, const QByteArray& token);

    // Called by sessions. subscribe returns the refusal text, empty when subscribed.
    QString subscribe(StreamSession* session, const QString& channel);
    void unsubscribe(StreamSession* session, const QString& channel);
    std::optional<TokenClaims> verifyToken(const QByteArray& token) const;

    // Sends a book to every depth channel whose last one is a depth interval old.
    void publishDepth(qint64 nowMs);
    void setDepthIntervalMs(qint64 ms) { depthIntervalMs = std::max<qint64>(1, ms); }

    // Scripting.
    void sendToAll(const QByteArray& frame);
    void sendToChannel(const QString& channel, const QByteArray& frame);
    bool sendToSession(quint64 sessionId, const QByteArray& frame);
    void closeAll(quint16 code, const QString& reason);
    void dropAll();
    void setAnswerControlPings(bool answer);
    void setAnswerTextPings(bool answer) { textPings = answer; }
    bool answersTextPings() const { return textPings; }
    QList<quint64> sessionIds() const;
    QSet<QString> channelsOf(quint64 sessionId) const;

    static constexpr qint64 kDepthIntervalMs = 200;

signals:
    void sessionOpened(quint64 id);
    void sessionClosed(quint64 id);

private:
    void onPrintsMade(const QString& key, qint64 count);
    void sendBook(const QString& key);

    Market& market;
    TokenIssuer& tokens;
    Recorder& recorder;
    quint64 nextSessionId = 1;
    QMap<quint64, StreamSession*> sessions;
    QHash<QString, QSet<StreamSession*>> holders;           // channel -> sessions
    QHash<QString, QMap<QString, int>> tradeSymbols;        // tape key -> symbol -> holders
    QHash<QString, QMap<QString, int>> depthSymbols;        // tape key -> symbol -> holders
    QHash<QString, qint64> lastBookMs;                       // tape key -> time of its last book
    qint64 depthIntervalMs = kDepthIntervalMs;
    bool controlPings = true;
    bool textPings = true;
};

}  // namespace veltrane::standin
