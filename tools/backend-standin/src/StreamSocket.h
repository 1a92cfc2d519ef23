// The server side of one WebSocket connection (RFC 6455) after the opening handshake.
// Qt's own WebSocket always answers pings on its own; the stand-in must be able to stay
// silent to them, so it frames the connection itself.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace veltrane::standin {

class StreamSocket : public QObject {
    Q_OBJECT
public:
    // Takes over the socket; `leftover` holds bytes already read past the handshake.
    StreamSocket(QTcpSocket* socket, const QByteArray& leftover, QObject* parent = nullptr);
    ~StreamSocket() override;

    void sendText(const QByteArray& utf8);
    void sendPong(const QByteArray& payload);
    // Sends a close frame with the code and reason; the connection ends when the client
    // answers it, or after kCloseGraceMs.
    void close(quint16 code, const QString& reason);
    // Ends the connection at once, without a close frame.
    void abort();

    bool isOpen() const { return open; }
    void setAnswerPings(bool answer) { answerPings = answer; }

    // The handshake's Sec-WebSocket-Accept for a client key.
    static QByteArray acceptKey(const QByteArray& clientKey);

    static constexpr qint64 kMaxMessageBytes = 1024 * 1024;
    static constexpr qint64 kMaxQueuedBytes = 32 * 1024 * 1024;
    static constexpr int kCloseGraceMs = 2000;

signals:
    void textReceived(const QByteArray& utf8);
    void binaryReceived(const QByteArray& bytes);
    void pingReceived(const QByteArray& payload);
    void pongReceived(const QByteArray& payload);
    void closeReceived(quint16 code, const QString& reason);
    void closed();

private:
    struct Frame {
        bool fin = false;
        int opcode = 0;
        QByteArray payload;
    };
    enum class Take { Frame, NeedMore, Violation };

    void onReadyRead();
    Take takeFrame(qint64 dataLimit, Frame* frame, quint16* code, QString* reason);
    bool readFrame();
    void drainWhileClosing();
    void deliver(int opcode, const QByteArray& payload);
    void sendFrame(int opcode, const QByteArray& payload);

    QPointer<QTcpSocket> socket;
    QByteArray buffer;
    QByteArray message;        // fragments of the message in progress
    int messageOpcode = 0;     // 0: none in progress
    bool open = true;
    bool closing = false;  // our close frame is out; waiting for the client's
    QTimer closeGrace;
    qint64 skipBytes = 0;  // rest of a frame being skipped while closing
    bool answerPings = true;
};

}  // namespace veltrane::standin
