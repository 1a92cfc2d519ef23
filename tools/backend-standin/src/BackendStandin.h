// The maker's backend as the terminal sees it, on 127.0.0.1: the HTTP API, the browser
// sign-in page and the market stream ("/ws"), over a deterministic synthetic market.
// Market answers are made on a pool of threads, each on its own copy of the market that
// makes the same prints, so the stream keeps its pace while they are made.
// Tests drive it through this class: scripted replies per path, pushed stream frames,
// silenced pings, dropped or refused connections, and a record of everything received.
#pragma once

#include "AsrModelReplies.h"
#include "FaultModes.h"
#include "HttpMessage.h"
#include "Market.h"
#include "Recorder.h"
#include "StreamHub.h"
#include "TapeRandom.h"
#include "TokenIssuer.h"

#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QTcpServer>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace veltrane::standin {

class HttpConnection;

// Test harnesses set it, in UTC milliseconds, so the stand-ins they start trade in a session.
inline constexpr char kSessionClockVariable[] = "VELTRANE_STANDIN_SESSION_CLOCK";

struct StandinOptions {
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);  // a loopback address; start() refuses others
    quint16 port = 0;                 // 0: a free port
    std::optional<quint16> wsPort;    // a second port for "/ws" (0: a free one); unset: the HTTP port
    QString fixturesDir;              // panel fixture files
    quint32 seed = kDefaultSeed;
    double printsPerSecond = 4.0;     // per symbol, on average
    qint64 depthIntervalMs = StreamHub::kDepthIntervalMs;  // between two books of a depth channel
    std::function<qint64()> clockMs;  // unset: the wall clock
    // Where the market hours are read: unset, on the clock (at kSessionClockVariable's
    // milliseconds when that is set); set, on a clock that stands here when the stand-in is
    // made and runs with its clock from there. Prints keep the clock's times, so a harness
    // pointed at a session trades at any hour while the terminal beside it keeps its own.
    std::optional<qint64> sessionClockMs;
    int pumpIntervalMs = 10;
    // One line per request nobody answers (404), naming its path; unset: standard error.
    std::function<void(const QString&)> logLine;
    bool logRequests = false;         // a line for every request and its status
    QList<PathFault> faults;          // set at start, as setFault would
    AsrModelForm asrModelForm = AsrModelForm::Files;  // what the model manifest describes
    // Called on the pool thread that makes a market answer, before it does.
    std::function<void(const HttpRequest&)> beforeReply;

};

// A report the terminal posted: "activation", "launch", "crash" or "bug-report".
struct Submission {
    QString kind;
    QJsonObject body;
    HttpRequest request;
};

class BackendStandin : public QObject {
    Q_OBJECT
public:
    explicit BackendStandin(StandinOptions options = {}, QObject* parent = nullptr);
    ~BackendStandin() override;

    bool start();
    QString errorString() const { return error; }

    quint16 port() const;
    quint16 wsPort() const;
    QUrl httpUrl() const;
    QUrl wsUrl() const;
    // VELTRANE_BACKEND_URL, VELTRANE_API_URL, VELTRANE_WEB_URL, VELTRANE_WS_URL,
    // VELTRANE_UPDATE_URL and VELTRANE_NO_SELF_UPDATE for a terminal pointed at this stand-in.
    QList<QPair<QString, QString>> terminalEnvironment() const;

    // Scripted HTTP replies, per path (without the query), first in first out; a path
    // with nothing queued is answered as usual.
    void queueReply(const QString& path, const HttpReply& reply);
    void clearQueuedReplies();

    // A fault for every request of a path (without the query) until it is cleared; scripted
    // replies still go first. Also reachable over HTTP at kFaultControlPath: GET lists,
    // POST ?path=&mode= sets, DELETE ?path= clears one and DELETE alone clears all.
    void setFault(const QString& path, const Fault& fault);
    void clearFault(const QString& path);
    void clearFaults();
    QHash<QString, Fault> currentFaults() const { return faults; }
    static constexpr char kFaultControlPath[] = "/__standin/faults";

    // The update manifest served at "/dorizar/updates/latest.json". By default it offers
    // version "0.0.0", older than any build, so a terminal never tries to install.
    void setUpdateManifest(const QJsonObject& manifest) { updateManifest = manifest; }
    static QJsonObject noUpdateManifest();

    // Stream scripting.
    void pushFrame(const QByteArray& frame);                          // to every session
    void pushFrame(const QString& channel, const QByteArray& frame);  // to the holders of a channel
    bool pushFrameTo(quint64 sessionId, const QByteArray& frame);
    void pushRoleChanged(const QString& subject, const QString& oldRole, const QString& newRole,
                         const QString& source = QStringLiteral("admin"));
    void pushSessionExpired();
    void setAnswerControlPings(bool answer);  // WebSocket ping frames get no pong
    void setAnswerTextPings(bool answer);     // {"type":"ping"} gets no {"type":"pong"}
    void dropStreamConnections();             // cut without a close frame
    void closeStreamConnections(quint16 code, const QString& reason);
    void setRefuseStreamConnections(bool refuse);  // handshakes answered 503
    // Stops listening (connections are refused) until called with false, on the same ports.
    bool setRefuseConnections(bool refuse);

    // The paths of the fixed routes that answer GET; the panel families answer the rest.
    QStringList fixedGetPaths();

    Recorder& recorder() { return log; }
    Market& market() { return *marketModel; }
    TokenIssuer& tokens() { return issuer; }
    StreamHub& stream() { return *hub; }
    QList<Submission> submissions() const { return intake; }

    static constexpr int kMaxConnections = 1024;
    static constexpr int kReplyThreads = 4;
    static constexpr int kMaxSubmissions = 1000;

private:
    void onNewConnection(QTcpServer* server);
    void onRequest(HttpConnection* connection, const HttpRequest& request);
    void upgrade(HttpConnection* connection, const HttpRequest& request);
    // The answers made on this thread; none for a market answer, which the pool makes.
    std::optional<HttpReply> answerHere(const HttpRequest& request);
    void answerOnPool(HttpConnection* connection, const HttpRequest& request);
    HttpReply faultControl(const HttpRequest& request);
    struct Route {
        QString path;
        QByteArray method;  // GET routes answer HEAD as well
        std::function<HttpReply(const HttpRequest&)> handler;
    };
    std::vector<Route> fixedRoutes(Market& market);
    HttpReply route(const HttpRequest& request, Market& market);
    HttpReply guardedRoute(const HttpRequest& request, Market& market);

    // A pool thread's market: its own tapes, on the stand-in's tape starts, at the clock its
    // request came in at.
    struct ReplyMarket {
        qint64 nowMs = 0;
        std::unique_ptr<Market> market;
    };
    std::shared_ptr<ReplyMarket> takeReplyMarket();
    void logReply(const HttpRequest& request, const HttpReply& reply);
    HttpReply submit(const QString& kind, const HttpRequest& request, const HttpReply& accepted);
    bool listen(QTcpServer& server, quint16 port);

    StandinOptions options;
    std::function<qint64()> clock;
    QString error;
    Recorder log;
    TokenIssuer issuer;
    std::unique_ptr<Market> marketModel;
    std::unique_ptr<StreamHub> hub;
    QTcpServer httpServer;
    QTcpServer wsServer;
    quint16 boundPort = 0;
    quint16 boundWsPort = 0;
    QTimer pump;
    QThreadPool replyPool;
    std::vector<std::shared_ptr<ReplyMarket>> replyMarkets;  // the free ones
    QHash<QString, QQueue<HttpReply>> script;
    QHash<QString, Fault> faults;
    QJsonObject updateManifest = noUpdateManifest();
    QList<Submission> intake;
    quint64 nextConnectionId = 1;
    int openConnections = 0;
    bool refuseStream = false;
};

}  // namespace veltrane::standin
