#include "BackendStandin.h"

#include "AsrModelReplies.h"
#include "AuthReplies.h"
#include "BoardReplies.h"
#include "BreadthReplies.h"
#include "ChartReplies.h"
#include "CompanyReplies.h"
#include "CorrelationReplies.h"
#include "EconCalendarReplies.h"
#include "GexReplies.h"
#include "HttpConnection.h"
#include "IndicatorReplies.h"
#include "MacroSheetReplies.h"
#include "DirectFeedReplies.h"
#include "MoversReplies.h"
#include "NewsReplies.h"
#include "OptionChainReplies.h"
#include "PanelFamilies.h"
#include "PanelReplies.h"
#include "PositioningReplies.h"
#include "ReplayReplies.h"
#include "ScannerQuantReplies.h"
#include "SessionRangeReplies.h"
#include "SimilarSessionsReplies.h"
#include "StreamFrames.h"
#include "StreamSocket.h"

#include <QDateTime>
#include <QSet>
#include <QThread>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cstdio>

namespace veltrane::standin {
namespace {

// GET routes answer HEAD as well.
bool methodMatches(const QByteArray& routeMethod, const QByteArray& method)
{
    return routeMethod == method || (routeMethod == "GET" && method == "HEAD");
}

// Paths that act for the user refuse a bearer token this stand-in did not issue, or one that expired.
bool checksBearer(const QString& path)
{
    // "/api/chart" is compared whole, so "/api/chart/similar" is not checked, while the other four
    // are prefixes and cover what lies below them.
    return path == QLatin1String("/api/chart") || path.startsWith(QLatin1String("/replay/")) ||
           path.startsWith(QLatin1String("/api/panels/")) || path.startsWith(QLatin1String("/api/gex/")) ||
           path.startsWith(QLatin1String("/api/stocks/"));
}

// The session clock's lead over the stand-in's clock.
qint64 sessionShiftMs(const StandinOptions& options, qint64 nowMs)
{
    // An explicit option wins over the environment. With a session clock of 1,000,000 and a
    // current time of 400,000 the lead is 600,000, and it stays fixed from then on while both
    // clocks run.
    if (options.sessionClockMs)
        return *options.sessionClockMs - nowMs;
    bool ok = false;
    const qint64 fromEnvironment = qEnvironmentVariable(kSessionClockVariable).toLongLong(&ok);
    return ok && fromEnvironment > 0 ? fromEnvironment - nowMs : 0;
}

}  // namespace

// Members are initialised in the order the class declares them, so options has to stay ahead of
// clock, issuer and marketModel, which read it, and log, issuer and marketModel ahead of hub,
// which is handed all three. Destruction runs in reverse, so the hub goes before what it was
// given.
BackendStandin::BackendStandin(StandinOptions opts, QObject* parent)
    : QObject(parent), options(std::move(opts)),
      clock(options.clockMs ? options.clockMs : [] { return QDateTime::currentMSecsSinceEpoch(); }),
      issuer(options.seed, clock),
      marketModel(std::make_unique<Market>(options.seed, options.printsPerSecond, clock)),
      hub(std::make_unique<StreamHub>(*marketModel, issuer, log))
{
    // The clock is read once here; what the market keeps is the difference, not a time.
    marketModel->setSessionShiftMs(sessionShiftMs(options, clock()));
    hub->setDepthIntervalMs(options.depthIntervalMs);
    // Between two threads and kReplyThreads: a single-core machine still gets 2, so one slow reply
    // does not hold up all others, and a 16-core machine gets 4.
    replyPool.setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 2, kReplyThreads));
    // When a path is listed twice, the later entry replaces the earlier.
    for (const PathFault& entry : options.faults)
        faults.insert(entry.path, entry.fault);
    // Both servers feed the same handler and requests are not told apart by port, so a second port
    // takes ordinary HTTP requests too.
    connect(&httpServer, &QTcpServer::newConnection, this, [this] { onNewConnection(&httpServer); });
    connect(&wsServer, &QTcpServer::newConnection, this, [this] { onNewConnection(&wsServer); });
    pump.setTimerType(Qt::PreciseTimer);
    // A Qt timer with interval 0 fires whenever the event loop is idle and would keep a core busy,
    // hence the floor of 1 ms.
    pump.setInterval(std::max(1, options.pumpIntervalMs));
    connect(&pump, &QTimer::timeout, this, [this] {
        // The market moves first, so the books published next are taken from its new state.
        marketModel->advance();
        hub->publishDepth(clock());
    });
}

BackendStandin::~BackendStandin()
{
    pump.stop();
    // Pool tasks use this object and its options, so they must all end before any member is
    // destroyed. The results they post are queued on this object and are discarded with it if they
    // have not run by then.
    replyPool.waitForDone();
    hub->dropAll();
}

bool BackendStandin::listen(QTcpServer& server, quint16 port)
{
    // Port 0 lets the system choose; the caller reads the real number back from the server. On
    // failure the reason is left in error for errorString().
    if (server.listen(options.address, port))
        return true;
    error = QStringLiteral("cannot listen on %1:%2: %3").arg(options.address.toString(), QString::number(port),
                                                             server.errorString());
    return false;
}

bool BackendStandin::start()
{
    // It answers sign-in and fault requests from anyone who can reach it: this machine only.
    if (!options.address.isLoopback()) {
        error = QStringLiteral("the stand-in listens on loopback only, not on %1").arg(options.address.toString());
        return false;
    }
    // The archive form's zip, tens of megabytes made once per process, is made before any
    // client can ask: on a loaded machine making it on the first request outlasts a client's wait.
    if (options.asrModelForm == AsrModelForm::Archive)
        static_cast<void>(asrModelArchive());
    // Listening starts only after the loopback check and the archive, so no client can connect to
    // a server that start() then refuses to run or that is still preparing.
    if (!listen(httpServer, options.port))
        return false;
    // Read back from the server because options.port may be 0; setRefuseConnections later needs
    // the real number to reopen the same port.
    boundPort = httpServer.serverPort();
    boundWsPort = boundPort;
    // Tests whether a second port was asked for, not its value: 0 is still a request, for a free
    // port. When it is unset, the stream shares the HTTP port assigned above.
    if (options.wsPort) {
        if (!listen(wsServer, *options.wsPort))
            return false;
        boundWsPort = wsServer.serverPort();
    }
    // Started last, so a start() that failed leaves the market's timer stopped.
    pump.start();
    return true;
}

quint16 BackendStandin::port() const
{
    // Is 0 until start() has bound the port, and keeps its value while connections are being
    // refused.
    return boundPort;
}

quint16 BackendStandin::wsPort() const
{
    return boundWsPort;
}

namespace {

// QUrl puts an IPv6 host in brackets by itself, so either kind of loopback address gives a valid
// URL. No path is set: the text ends at the port.
QUrl loopbackUrl(const char* scheme, const QHostAddress& address, quint16 port)
{
    QUrl url;
    url.setScheme(QString::fromLatin1(scheme));
    url.setHost(address.toString());
    url.setPort(port);
    return url;
}

}  // namespace

QUrl BackendStandin::httpUrl() const
{
    return loopbackUrl("http", options.address, boundPort);
}

// Does not include "/ws", the one path that onRequest upgrades to a stream.
QUrl BackendStandin::wsUrl() const
{
    return loopbackUrl("ws", options.address, boundWsPort);
}

// Call it after start(): before that the ports in these URLs are still 0.
QList<QPair<QString, QString>> BackendStandin::terminalEnvironment() const
{
    const QString http = httpUrl().toString();
    return {{QStringLiteral("VELTRANE_BACKEND_URL"), http},
            {QStringLiteral("VELTRANE_API_URL"), http},
            {QStringLiteral("VELTRANE_WEB_URL"), http},
            {QStringLiteral("VELTRANE_WS_URL"), wsUrl().toString()},
            {QStringLiteral("VELTRANE_UPDATE_URL"), http},
            {QStringLiteral("VELTRANE_NO_SELF_UPDATE"), QStringLiteral("1")}};
}

// Closing a server stops new connections; those already accepted stay open. The return value tells
// whether the wanted state was reached, with the reason in error when a port could not be taken
// again.
bool BackendStandin::setRefuseConnections(bool refuse)
{
    if (refuse) {
        httpServer.close();
        wsServer.close();
        return true;
    }
    // Listens on the bound port, not on options.port, which may be 0 and would give a different
    // one. A server that is already listening is left alone, so passing false twice does no harm.
    if (!httpServer.isListening() && !listen(httpServer, boundPort))
        return false;
    // True when no second port is in use, when it is already open, or when it could be reopened.
    return !options.wsPort || wsServer.isListening() || listen(wsServer, boundWsPort);
}

void BackendStandin::onNewConnection(QTcpServer* server)
{
    // One newConnection signal may stand for several waiting sockets, so the loop takes them until
    // none is left.
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        // HTTP connections and stream sessions share one limit: with 1000 connections and 24
        // sessions open, the next socket is dropped.
        if (!socket->peerAddress().isLoopback() ||
            openConnections + int(hub->sessionIds().size()) >= kMaxConnections) {
            socket->abort();
            // Sockets from a QTcpServer are its children and would otherwise stay in memory until
            // the server is destroyed.
            socket->deleteLater();
            continue;
        }
        // Paired with the closed signal below, which takes the count down again; the limit above
        // relies on the two staying in balance.
        ++openConnections;
        auto* connection = new HttpConnection(socket, nextConnectionId++, clock, this);
        connect(connection, &HttpConnection::closed, this, [this] { --openConnections; });
        connect(connection, &HttpConnection::requestReceived, this,
                [this, connection](const HttpRequest& request) { onRequest(connection, request); });
    }
}

void BackendStandin::onRequest(HttpConnection* connection, const HttpRequest& request)
{
    // Recorded before any decision, so scripted, faulted and refused requests appear in the record
    // as well.
    log.addRequest(request);
    const QString path = request.path();
    // value() returns an empty queue for an unknown path without adding one to the map. A reply
    // queued for "/ws" takes the place of the handshake, which lets a test answer an upgrade with
    // any status.
    const bool scripted = !script.value(path).isEmpty();
    if (request.isWebSocketUpgrade() && path == QLatin1String("/ws") && !scripted)
        return upgrade(connection, request);
    // An empty result means a market answer, which goes to the pool; any reply is sent at once
    // from this thread.
    if (std::optional<HttpReply> reply = answerHere(request)) {
        logReply(request, *reply);
        connection->respond(*reply);
        return;
    }
    answerOnPool(connection, request);
}

// Market answers are made on the pool, each on a market of its own that agrees with the
// stream's, so the stream keeps its pace while they are made.
void BackendStandin::answerOnPool(HttpConnection* connection, const HttpRequest& request)
{
    // The replica belongs to this request alone until the queued call below puts it back, so the
    // pool thread can use it without a lock.
    std::shared_ptr<ReplyMarket> replica = takeReplyMarket();
    // Fixes the replica's time at the request's arrival: the whole reply sees one instant, however
    // long the task waits for a thread. Set before the task starts, so the two threads never touch
    // it together.
    replica->nowMs = clock();
    // Looked up here because the fault map may only be used on this thread. A fault still present
    // at this point is a delay, as answerHere has already answered the other kinds.
    const auto fault = faults.constFind(request.path());
    const int delayMs = fault != faults.constEnd() ? fault->delayMs : 0;
    // The client may be gone before the reply is ready; the guarded pointer then reads null. It is
    // tested only back on this thread, where the connection lives.
    QPointer<HttpConnection> target(connection);
    replyPool.start([this, request, replica, target, delayMs] {
        if (options.beforeReply)
            options.beforeReply(request);
        HttpReply reply = guardedRoute(request, *replica->market);
        // The longer delay holds, not the sum: a reply with 200 ms of its own under a 500 ms fault
        // waits 500 ms.
        reply.delayMs = std::max(reply.delayMs, delayMs);
        // Brings the result back to this object's thread, where the free list, the main market,
        // the log and the connection may be used.
        QMetaObject::invokeMethod(
            this,
            [this, request, reply, replica, target] {
                replyMarkets.push_back(replica);
                // Tapes a reply began stream from here too, with the same prints.
                marketModel->adoptStartedTapes();
                // Steps the market straight after it has adopted the tapes, without waiting for
                // the next timer tick.
                marketModel->advance();
                logReply(request, reply);
                if (target)
                    target->respond(reply);
            },
            Qt::QueuedConnection);
    });
}

// Reuses a free replica or makes one when none is free. A replica is taken when the request
// arrives, not when a thread picks it up, so ten requests waiting together hold ten replicas
// though at most four threads run. They go back to the free list afterwards and are kept.
std::shared_ptr<BackendStandin::ReplyMarket> BackendStandin::takeReplyMarket()
{
    if (!replyMarkets.empty()) {
        std::shared_ptr<ReplyMarket> free = std::move(replyMarkets.back());
        replyMarkets.pop_back();
        return free;
    }
    auto replica = std::make_shared<ReplyMarket>();
    // The market's clock function holds a plain pointer: a shared one would make the replica own
    // itself through its market and never be freed. The pointer stays valid because the replica
    // owns the market.
    ReplyMarket* raw = replica.get();
    // The same seed, print rate and tape starts as the main market make the replica agree with the
    // stream. Its clock reads 0 until the caller sets nowMs.
    replica->market = std::make_unique<Market>(options.seed, options.printsPerSecond, [raw] { return raw->nowMs; },
                                               marketModel->tapeStarts(), true);
    // Gives replies the same market hours as the stream.
    replica->market->setSessionShiftMs(marketModel->sessionShift());
    return replica;
}

void BackendStandin::logReply(const HttpRequest& request, const HttpReply& reply)
{
    // A 404 is logged even with logRequests off, so a path nobody serves is noticed; other
    // statuses need the option.
    const bool unanswered = reply.status == 404;
    if (!unanswered && !options.logRequests)
        return;
    // The whole target, so a new query form shows up as well as a new path.
    const QString line = QStringLiteral("veltrane-backend-standin: %1 %2 %3 -> %4")
                             .arg(unanswered ? QStringLiteral("unanswered") : QStringLiteral("answered"),
                                  QString::fromLatin1(request.method),
                                  QString::fromUtf8(request.target.left(400)), QString::number(reply.status));
    if (options.logLine)
        options.logLine(line);
    else
        std::fprintf(stderr, "%s\n", qPrintable(line));
}

void BackendStandin::upgrade(HttpConnection* connection, const HttpRequest& request)
{
    // A refused handshake ends the connection, as the client expects.
    if (refuseStream) {
        HttpReply refusal = HttpReply::error(503, QStringLiteral("stream connections are refused"));
        refusal.headers.emplaceBack("Connection", "close");
        return connection->respond(refusal);
    }
    // Checked before anything is switched over, so a bad handshake still gets an ordinary HTTP
    // error.
    const QByteArray key = request.header("Sec-WebSocket-Key");
    if (request.method != "GET" || request.header("Sec-WebSocket-Version").trimmed() != "13" || key.isEmpty()) {
        HttpReply refusal = HttpReply::error(400, QStringLiteral("WebSocket handshake needs version 13 and a key"));
        // Tells the client which protocol version would be accepted.
        refusal.headers.emplaceBack("Sec-WebSocket-Version", "13");
        refusal.headers.emplaceBack("Connection", "close");
        return connection->respond(refusal);
    }
    HttpReply accepted;
    accepted.status = 101;
    accepted.headers = {{"Upgrade", "websocket"},
                        {"Connection", "Upgrade"},
                        {"Sec-WebSocket-Accept", StreamSocket::acceptKey(key)}};
    // Has to be sent before release(), which takes the socket away from the connection.
    connection->respond(accepted);
    // Bytes the connection had already read beyond the handshake. A client may send its first
    // frame right behind the request, and it would be lost if these were not passed on.
    QByteArray leftover;
    QTcpSocket* socket = connection->release(&leftover);
    // Without a socket there is nothing to stream to.
    if (!socket)
        return;
    // The token is handed on as the query gave it; upgrade() itself does not judge it.
    hub->accept(new StreamSocket(socket, leftover), request.queryItem(QStringLiteral("token")).toUtf8());
}

namespace {

// Whether a path's answer reads or changes the stand-in's own state (reports, tokens, the
// update manifest) rather than the market's: those are answered on the stand-in's thread.
bool answeredHere(const HttpRequest& request)
{
    // The handlers of these paths use the submissions, the token issuer or the update manifest,
    // which have no lock. A new route that touches such state must be added here, or it will run
    // on a pool thread. "/ws" is listed for plain requests, which get a 400.
    static const QSet<QString> paths = {
        QStringLiteral("/api/panels/activation"), QStringLiteral("/api/support/dorizar-crash"),
        QStringLiteral("/dorizar/bug-report"),    QStringLiteral("/api/auth/refresh"),
        QStringLiteral("/dorizar-auth"),          QStringLiteral("/dorizar/updates/latest.json"),
        QStringLiteral("/ws"),
    };
    return paths.contains(request.path());
}

}  // namespace

std::optional<HttpReply> BackendStandin::answerHere(const HttpRequest& request)
{
    const QString path = request.path();
    // Comes first so that no scripted reply or fault, not even one set on this very path, can
    // block the way to clear faults.
    if (path == QLatin1String(kFaultControlPath))
        return faultControl(request);
    auto queued = script.find(path);
    // Emptied queues stay in the map, so finding the path is not enough. Each request uses up one
    // reply.
    if (queued != script.end() && !queued->isEmpty())
        return queued->dequeue();
    const auto fault = faults.constFind(path);
    // A delay needs the real answer, so it is let through and applied later, below or in
    // answerOnPool.
    if (fault != faults.constEnd() && fault->kind != Fault::Kind::Delay)
        return faultReply(*fault, path);
    const QByteArray bearer = request.bearerToken();
    // A request without a token passes; only one that carries a token the issuer does not accept
    // gets 401. Scripted replies and faults have already had their turn.
    if (checksBearer(path) && !bearer.isEmpty() && !issuer.verify(bearer))
        return HttpReply::error(401, QStringLiteral("Invalid or expired token"));
    if (!answeredHere(request))
        return std::nullopt;
    // Uses the main market directly, which is allowed because this runs on its thread.
    HttpReply reply = guardedRoute(request, *marketModel);
    if (fault != faults.constEnd())
        reply.delayMs = fault->delayMs;
    return reply;
}

HttpReply BackendStandin::guardedRoute(const HttpRequest& request, Market& market)
{
    try {
        // An exception that left a pool task would end the whole process; here it becomes a 500
        // that names the failure, and the server goes on.
        return route(request, market);
    } catch (const std::exception& failure) {
        return HttpReply::error(500, QStringLiteral("stand-in fault: %1").arg(QString::fromUtf8(failure.what())));
    }
}

HttpReply BackendStandin::faultControl(const HttpRequest& request)
{
    const QString path = request.queryItem(QStringLiteral("path"));
    if (request.method == "GET") {
        QStringList paths = faults.keys();
        // QHash has no stable order, so the paths are sorted to make the listing the same each
        // time.
        paths.sort();
        QJsonArray list;
        for (const QString& faulty : paths)
            list.append(QJsonObject{{QStringLiteral("path"), faulty}, {QStringLiteral("mode"), faults.value(faulty).mode()}});
        return HttpReply::json(200, {{QStringLiteral("faults"), list}});
    }
    if (request.method == "DELETE") {
        // Clearing a path that has no fault is not an error: it gets the same empty success reply.
        if (path.isEmpty())
            clearFaults();
        else
            clearFault(path);
        return HttpReply::noContent();
    }
    if (request.method != "POST")
        return HttpReply::error(405, QStringLiteral("use GET, POST or DELETE"));
    QString problem;
    // Joins the two query items into the "path=mode" text that parsePathFault reads, so the parser
    // decides what is valid and supplies the message for the 400.
    const std::optional<PathFault> entry =
        parsePathFault(path + QLatin1Char('=') + request.queryItem(QStringLiteral("mode")), &problem);
    if (!entry)
        return HttpReply::error(400, problem);
    setFault(entry->path, entry->fault);
    return HttpReply::json(200, {{QStringLiteral("path"), entry->path}, {QStringLiteral("mode"), entry->fault.mode()}});
}

QStringList BackendStandin::fixedGetPaths()
{
    QStringList paths;
    // Builds the table just to read it; no handler is run.
    for (const Route& route : fixedRoutes(*marketModel)) {
        if (route.method == "GET")
            paths.append(route.path);
    }
    return paths;
}

// Built anew for each call because the handlers hold a reference to the given market, so the table
// must not outlive it. Pool threads build their own at the same time; a handler not listed in
// answeredHere should therefore use nothing but its market, the request and the unchanging
// options.
std::vector<BackendStandin::Route> BackendStandin::fixedRoutes(Market& market)
{
    const QJsonObject ok{{QStringLiteral("ok"), true}};
    return {
        {QStringLiteral("/api/chart"), "GET", [this, &market](const HttpRequest& r) { return chartReply(market, r); }},
        {QStringLiteral("/api/chart/similar"), "GET",
         [this, &market](const HttpRequest& r) { return similarSessionsReply(r, options.seed, market.nowMs()); }},
        {QStringLiteral("/api/chart/levels"), "GET",
         [this, &market](const HttpRequest& r) { return periodLevelsReply(market, r); }},
        {QStringLiteral("/api/gex/public"), "GET", [this, &market](const HttpRequest& r) { return gexPublicReply(market, r); }},
        {QStringLiteral("/replay/ticks"), "GET",
         [this, &market](const HttpRequest& r) { return replayTicksReply(market, r); }},
        {QStringLiteral("/replay/depth"), "GET",
         [this, &market](const HttpRequest& r) { return replayDepthReply(market, r); }},
        {QStringLiteral("/replay/depth/episodes"), "GET",
         [this, &market](const HttpRequest& r) { return replayDepthEpisodesReply(market, r); }},
        {QStringLiteral("/api/live/session-range"), "GET",
         [this, &market](const HttpRequest& r) { return sessionRangeReply(market, r); }},
        {QStringLiteral("/api/panels/batch-quote"), "GET",
         [this, &market](const HttpRequest& r) { return batchQuoteReply(market, r); }},
        {QStringLiteral("/api/panels/market-status"), "GET",
         [&market](const HttpRequest&) { return marketStatusReply(market.nowMs()); }},
        {QStringLiteral("/api/panels/market-movers"), "GET",
         [this, &market](const HttpRequest&) { return marketMoversReply(market); }},
        {QStringLiteral("/api/panels/econ-calendar"), "GET",
         [this, &market](const HttpRequest&) { return econCalendarReply(market); }},
        {QStringLiteral("/api/v2/public/get_book_summary_by_currency"), "GET",
         [this, &market](const HttpRequest& r) { return deribitBookSummaryReply(market, r); }},
        {QStringLiteral("/api/v5/market/tickers"), "GET", [this, &market](const HttpRequest& r) { return okxTickersReply(market, r); }},
        {QStringLiteral("/api/v5/public/funding-rate"), "GET",
         [this, &market](const HttpRequest& r) { return okxFundingRateReply(market, r); }},
        {QStringLiteral("/api/v5/public/open-interest"), "GET",
         [this, &market](const HttpRequest& r) { return okxOpenInterestReply(market, r); }},
        {QStringLiteral("/oasisapi/SingleZip"), "GET", [this, &market](const HttpRequest& r) { return caisoSingleZipReply(market, r); }},
        {QStringLiteral("/api/v3/coins/markets"), "GET", [this, &market](const HttpRequest& r) { return coinGeckoMarketsReply(market, r); }},
        {QStringLiteral("/api/panels/symbol-search"), "GET", [](const HttpRequest& r) { return symbolSearchReply(r); }},
        {QStringLiteral("/api/panels/security-master"), "GET",
         [](const HttpRequest& r) { return securityMasterReply(r); }},
        {QStringLiteral("/api/panels/fundamentals"), "GET", [&market](const HttpRequest& r) { return fundamentalsReply(r, market); }},
        {QStringLiteral("/api/news"), "GET", [this, &market](const HttpRequest&) { return newsReply(market); }},
        // With a fixtures folder the recorded answers stand in for these two.
        {QStringLiteral("/api/panels/halts"), "GET",
         [this, &market](const HttpRequest& r) {
             // The fixture's reply is returned whatever its status; there is no falling back to
             // the made-up answer as there is for panel paths in route().
             return options.fixturesDir.isEmpty() ? haltsReply(market) : fixtureReply(options.fixturesDir, r);
         }},
        {QStringLiteral("/api/panels/board"), "GET",
         [this, &market](const HttpRequest& r) {
             return options.fixturesDir.isEmpty() ? boardReply(market, r) : fixtureReply(options.fixturesDir, r);
         }},
        {QStringLiteral("/api/panels/options-chain"), "GET",
         [this, &market](const HttpRequest& r) { return optionsChainReply(market, r); }},
        {QStringLiteral("/api/stocks/screener"), "GET", [this, &market](const HttpRequest&) { return screenerReply(market); }},
        {QStringLiteral("/api/panels/institutional-holdings"), "GET",
         [this, &market](const HttpRequest& r) { return institutionalHoldingsReply(market, r); }},
        {QStringLiteral("/api/panels/sector-rotation"), "GET",
         [this, &market](const HttpRequest&) { return sectorRotationReply(market); }},
        {QStringLiteral("/api/panels/heavy-truck-sales"), "GET",
         [this, &market](const HttpRequest&) { return heavyTruckSalesReply(market.nowMs(), options.seed); }},
        {QStringLiteral("/api/panels/correlation-matrix"), "GET",
         [this, &market](const HttpRequest&) { return correlationMatrixReply(market); }},
        {QStringLiteral("/api/panels/macro-indices"), "GET",
         [this, &market](const HttpRequest&) { return macroIndicesReply(market); }},
        {QStringLiteral("/api/panels/activation"), "POST",
         [this, &market](const HttpRequest& r) { return submit(QStringLiteral("activation"), r, HttpReply::noContent()); }},
        {QStringLiteral("/api/support/dorizar-crash"), "POST",
         [this, &market, ok](const HttpRequest& r) { return submit(QStringLiteral("crash"), r, HttpReply::json(200, ok)); }},
        {QStringLiteral("/dorizar/bug-report"), "POST",
         [this, &market, ok](const HttpRequest& r) { return submit(QStringLiteral("bug-report"), r, HttpReply::json(200, ok)); }},
        {QStringLiteral("/api/auth/refresh"), "POST", [this, &market](const HttpRequest& r) { return refreshReply(issuer, r); }},
        {QStringLiteral("/api/backtest/run"), "POST", [this, &market](const HttpRequest& r) { return backtestRunReply(market, r); }},
        {QStringLiteral("/dorizar-auth"), "GET", [this, &market](const HttpRequest& r) { return signInPageReply(issuer, r); }},
        {QStringLiteral("/dorizar/updates/latest.json"), "GET",
         [this, &market](const HttpRequest&) { return HttpReply::json(200, updateManifest); }},
        {QStringLiteral("/ws"), "GET",
         [](const HttpRequest&) { return HttpReply::error(400, QStringLiteral("\"/ws\" expects a WebSocket upgrade")); }},
    };
}

HttpReply BackendStandin::route(const HttpRequest& request, Market& market)
{
    const QString path = request.path();
    // The table is tried first and by exact path, so the fixtures and panel families below see
    // only paths it does not hold.
    for (const Route& candidate : fixedRoutes(market)) {
        if (candidate.path != path)
            continue;
        // A known path with the wrong method ends the search with a 405, so a second entry for the
        // same path would never be reached.
        if (!methodMatches(candidate.method, request.method))
            return HttpReply::error(405, QStringLiteral("use %1").arg(QString::fromLatin1(candidate.method)));
        return candidate.handler(request);
    }
    if (request.method == "GET" || request.method == "HEAD") {
        // A fixture file for a panel's path wins over the stand-in's own answer.
        const bool panelPath = path.startsWith(QLatin1String("/api/panels/"));
        std::optional<HttpReply> fixture;
        // The fixture is looked up only for panel paths, and the optional is filled before its
        // status is read. A reply other than 200 is kept for later.
        if (panelPath && (fixture = fixtureReply(options.fixturesDir, request))->status == 200)
            return *fixture;
        for (const PanelFamily& family : kPanelFamilies) {
            // The first family that gives a reply wins; an empty result passes the request to the
            // next.
            if (std::optional<HttpReply> reply = family.reply(request, market))
                return *reply;
        }
        // No family knew the panel, so the fixture lookup's own failure reply is sent in place of
        // the general 404.
        if (fixture)
            return *fixture;
    }
    if (path.startsWith(QLatin1String("/models/asr/")) && request.method == "GET")
        return asrModelReply(request, options.asrModelForm);
    return HttpReply::error(404, QStringLiteral("not found: %1").arg(path.left(200)));
}

HttpReply BackendStandin::submit(const QString& kind, const HttpRequest& request, const HttpReply& accepted)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &parseError);
    // An empty body, broken JSON or a top-level array is refused and not recorded.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return HttpReply::error(400, QStringLiteral("body must be a JSON object"));
    const QJsonObject body = document.object();
    // An activation whose event is "launch" is filed under its own kind, so tests can tell the two
    // apart without reading the body.
    const bool launch = kind == QLatin1String("activation") &&
                        body.value(QStringLiteral("event")).toString() == QLatin1String("launch");
    intake.append({launch ? QStringLiteral("launch") : kind, body, request});
    // Keeps the newest 1000: the 1001st report pushes out the oldest.
    if (intake.size() > kMaxSubmissions)
        intake.removeFirst();
    return accepted;
}

QJsonObject BackendStandin::noUpdateManifest()
{
    return {{QStringLiteral("version"), QStringLiteral("0.0.0")},
            {QStringLiteral("notes"), QStringLiteral("This stand-in publishes no update.")}};
}

void BackendStandin::queueReply(const QString& path, const HttpReply& reply)
{
    // The first reply for a path creates its queue. With two queued, the next two requests get
    // them in order and the third is answered as usual.
    script[path].enqueue(reply);
}

void BackendStandin::clearQueuedReplies()
{
    script.clear();
}

void BackendStandin::setFault(const QString& path, const Fault& fault)
{
    // Replaces an earlier fault on the same path. A reply already being made on the pool keeps the
    // delay it was given on arrival.
    faults.insert(path, fault);
}

void BackendStandin::clearFault(const QString& path)
{
    faults.remove(path);
}

void BackendStandin::clearFaults()
{
    faults.clear();
}

void BackendStandin::pushFrame(const QByteArray& frame)
{
    hub->sendToAll(frame);
}

void BackendStandin::pushFrame(const QString& channel, const QByteArray& frame)
{
    hub->sendToChannel(channel, frame);
}

bool BackendStandin::pushFrameTo(quint64 sessionId, const QByteArray& frame)
{
    return hub->sendToSession(sessionId, frame);
}

void BackendStandin::pushRoleChanged(const QString& subject, const QString& oldRole, const QString& newRole,
                                     const QString& source)
{
    // The channel name is the subject behind "user:", so for subject "u1" the frame goes to the
    // holders of "user:u1".
    hub->sendToChannel(QStringLiteral("user:") + subject, roleChangedFrame(subject, oldRole, newRole, source));
}

void BackendStandin::pushSessionExpired()
{
    // Sends the notice and nothing more; no connection is closed here.
    hub->sendToAll(systemFrame(QStringLiteral("session_expired")));
}

void BackendStandin::setAnswerControlPings(bool answer)
{
    hub->setAnswerControlPings(answer);
}

void BackendStandin::setAnswerTextPings(bool answer)
{
    hub->setAnswerTextPings(answer);
}

void BackendStandin::dropStreamConnections()
{
    hub->dropAll();
}

void BackendStandin::closeStreamConnections(quint16 code, const QString& reason)
{
    hub->closeAll(code, reason);
}

void BackendStandin::setRefuseStreamConnections(bool refuse)
{
    // Read by upgrade() at each handshake, so streams already open go on and ordinary requests are
    // not affected.
    refuseStream = refuse;
}

}  // namespace veltrane::standin
