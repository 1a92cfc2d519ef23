// The terminal's end of the MetaTrader 5 bridge: a loopback TCP server that accepts one
// expert advisor at a time, checks its token, tells it which symbols to stream and
// re-emits its JSON lines as signals.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace veltrane {

class MtBridgeSession : public QObject {
    Q_OBJECT
public:
    // An EA line may not grow past this; a longer one closes the connection.
    static constexpr qsizetype kMaxLineBytes = 1024 * 1024;
    static constexpr int kDefaultHelloTimeoutMs = 10'000;

    explicit MtBridgeSession(QObject* parent = nullptr);
    ~MtBridgeSession() override;

    // (Re)starts listening on 127.0.0.1:port; true when the port was bound.
    bool listen(quint16 port, const QString& token, const QStringList& symbols);

    // The bound port (useful after listening on port 0); 0 when not listening.
    quint16 serverPort() const;

    // The start-up self-test listens on 39071-39073. Tests pass ports the system just
    // handed out: a fixed port in the ephemeral range can be held by another socket's
    // TIME_WAIT for a minute.
    struct SelfTestPorts {
        quint16 handshake = 39071;
        quint16 badToken = 39072;
        quint16 launch = 39073;
    };
    static bool runSelfTest(QString* report) { return runSelfTest(report, SelfTestPorts{}); }
    static bool runSelfTest(QString* report, SelfTestPorts ports);

    // Test seam: how long a connected EA may take to say hello.
    void setHelloTimeoutMs(int ms);

signals:
    void statusChanged(const QString& state);
    void marketDepthReceived(const QString& symbol, const QJsonObject& depth);
    void tickReceived(const QString& symbol, const QJsonObject& tick);
    void orderUpdate(const QJsonObject& row);
    void positionUpdate(const QJsonObject& row);
    // The advisor's whole position list of one "positions" message, an empty one included.
    void positionsReceived(const QJsonArray& items);
    void accountUpdate(const QJsonObject& row);
    void errorOccurred(const QString& reason);

private slots:
    void onNewConnection();
    void onReadyRead();
    void onDisconnected();

private:
    friend QString startBridgeFromSaved(MtBridgeSession*, const QString&, const QString&, const QStringList&, bool*);

    void handleLine(QByteArrayView line);
    void handleAuthenticatedLine(const QString& type, const QJsonObject& message);
    void refuse(const QString& reason);
    void closeOversized();
    void send(const QJsonObject& message);
    void onHelloTimeout();

    QTcpServer* server = nullptr;
    QPointer<QTcpSocket> connection;
    QByteArray readBuffer;
    QString token;
    QStringList symbols;
    bool authenticated = false;

    QTimer* helloTimer = nullptr;
};

struct BridgeLaunchPlan {
    bool listen = false;
    bool tell = false;
    quint16 port = 0;
    QString message;
};

BridgeLaunchPlan planBridgeLaunch(const QString& portText, const QString& token);

// Starts the bridge from the saved port text and token; returns one line for the user.
QString startBridgeFromSaved(MtBridgeSession* session, const QString& portText, const QString& token,
                             const QStringList& symbols, bool* listening);

} // namespace veltrane
