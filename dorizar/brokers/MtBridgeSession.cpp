/*
 * Serves one client at a time on a localhost TCP port, with one JSON object per line in both
 * directions. onNewConnection takes the client and starts the hello timer, onReadyRead cuts the
 * incoming bytes into lines, and handleLine demands a hello with the right token before
 * handleAuthenticatedLine turns further lines into signals. connection, authenticated and
 * readBuffer describe the current client; onDisconnected resets them together, and a listening
 * server then waits for the next one. Separate functions decide from saved settings whether to
 * listen, and a self-test drives it all over loopback sockets.
 */
#include "brokers/MtBridgeSession.h"

#include "services/GuiThreadWork.h"
#include "ui/Translate.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaType>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

namespace veltrane {
namespace {

constexpr auto kListening = "Listening";
constexpr auto kBridgeLive = "Live";
constexpr auto kBridgeOffline = "Offline";
constexpr auto kRejected = "rejected connection (bad/missing token)";

QJsonObject acceptedWelcome()
{
    return QJsonObject{{QStringLiteral("t"), QStringLiteral("welcome")}, {QStringLiteral("ok"), true},
                       {QStringLiteral("proto"), 1}};
}

QJsonObject refusedWelcome()
{
    return QJsonObject{{QStringLiteral("t"), QStringLiteral("welcome")},
                       {QStringLiteral("ok"), false},
                       {QStringLiteral("reason"), QStringLiteral("bad token")}};
}

// Runs as long as the expected token, so the time taken says nothing about how much of
// a guess matched. An empty expected token matches nothing: an unset bridge admits no one.
bool tokenMatches(const QByteArray& presented, const QByteArray& expected)
{
    if (expected.isEmpty())
        return false;
    // A wrong length marks a difference at once, yet the loop still runs. For an expected "abc",
    // "abd" is caught by 'd' ^ 'c' = 7, while "abcd" matches in the loop and is refused by this
    // flag alone.
    unsigned difference = presented.size() == expected.size() ? 0u : 1u;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const char got = i < presented.size() ? presented[i] : '\0';
        // Differences are gathered with OR, so a later matching byte cannot undo an earlier
        // mismatch.
        difference |= static_cast<unsigned char>(got ^ expected[i]);
    }
    return difference == 0;
}

// An empty line counts as blank. So does the lone carriage return left of an empty line that ended
// in CR LF.
bool isBlank(QByteArrayView line)
{
    for (const char c : line)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\f' && c != '\v')
            return false;
    return true;
}

} // namespace

MtBridgeSession::MtBridgeSession(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<QJsonObject>("QJsonObject");
}

MtBridgeSession::~MtBridgeSession()
{
    authenticated = false;
    if (connection) {
        // abort() emits disconnected, so the signals are cut first; otherwise onDisconnected would
        // run and emit a status from within the destructor.
        connection->disconnect(this);
        connection->abort();
        connection->deleteLater();
    }
    if (server)
        server->close();
    readBuffer.clear();
}

void MtBridgeSession::setHelloTimeoutMs(int ms)
{
    // The timer is made on first use; later calls change only its interval.
    if (!helloTimer) {
        helloTimer = new QTimer(this);
        helloTimer->setSingleShot(true);
        connect(helloTimer, &QTimer::timeout, this, &MtBridgeSession::onHelloTimeout);
    }
    helloTimer->setInterval(ms);
}

bool MtBridgeSession::listen(quint16 port, const QString& newToken, const QStringList& newSymbols)
{
    token = newToken;
    symbols.clear();
    for (const QString& symbol : newSymbols) {
        // " eurusd " becomes "EURUSD". Blank entries fall out, duplicates stay.
        const QString cleaned = symbol.trimmed().toUpper();
        if (!cleaned.isEmpty())
            symbols.append(cleaned);
    }
    // Withdrawn even for a client that is already connected, since it proved itself with the old
    // token.
    authenticated = false;

    if (!server) {
        server = new QTcpServer(this);
        connect(server, &QTcpServer::newConnection, this, &MtBridgeSession::onNewConnection);
    }
    // A server that is already listening cannot listen again. Closing it does not end the accepted
    // connection, which has its own socket.
    if (server->isListening())
        server->close();
    // A connected EA stays connected but must say hello again, within the wait.
    if (connection)
        helloTimer->start();

    // When this fails nothing listens any more, not even on the port used before, while the new
    // token and symbols stay in place. Port 0 lets the system choose; serverPort() then tells
    // which one it was.
    if (!server->listen(QHostAddress::LocalHost, port)) {
        emit errorOccurred(translate(QStringLiteral("cannot bind 127.0.0.1:%1 — %2")).arg(QString::number(port),
                                                                               server->errorString()));
        return false;
    }
    emit statusChanged(QString::fromLatin1(kListening));
    return true;
}

quint16 MtBridgeSession::serverPort() const
{
    return server && server->isListening() ? server->serverPort() : 0;
}

void MtBridgeSession::onNewConnection()
{
    // Taken off the server's queue even when it is turned away below, so that it does not stay
    // waiting there.
    QTcpSocket* socket = server->nextPendingConnection();
    if (!socket)
        return;
    // The client already connected keeps its place, and the newcomer is closed without a welcome.
    if (connection) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    connection = socket;
    // The new client starts with no bytes of the last one. authenticated needs no reset here, as
    // onDisconnected cleared it when that client left.
    readBuffer.clear();
    connect(socket, &QTcpSocket::readyRead, this, &MtBridgeSession::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, &MtBridgeSession::onDisconnected);
    // From here on a timer exists whenever there is a connection; listen relies on this when it
    // restarts the wait.
    if (!helloTimer)
        setHelloTimeoutMs(kDefaultHelloTimeoutMs);
    helloTimer->start();
}

// Lines are taken off by moving an offset; the buffer is compacted once per read, so a
// read of many lines costs time in proportion to its bytes.
void MtBridgeSession::onReadyRead()
{
    // The socket is remembered because a slot run from handleLine may close the connection, and
    // the loop has to notice that.
    QTcpSocket* const socket = connection;
    if (!socket)
        return;
    // What stayed from the last read holds no line feed: search only the new bytes.
    qsizetype searchFrom = readBuffer.size();
    readBuffer.append(socket->readAll());

    // With {"t" (4 bytes) left over and :1} plus a line feed plus ab arriving, the search starts
    // at 4 and finds the end at 7. The line is bytes 0 to 6, lineStart becomes 8, and the
    // compaction below leaves "ab" for the next read.
    qsizetype lineStart = 0;
    while (connection == socket) {
        const qsizetype lineEnd = readBuffer.indexOf('\n', searchFrom);
        if (lineEnd < 0)
            break;
        // The view points into readBuffer and holds only until that changes. onDisconnected clears
        // the buffer, so the loop condition is tested before the buffer is touched again.
        const QByteArrayView line(readBuffer.constData() + lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        searchFrom = lineStart;
        // The line feed is not counted, and a line of exactly kMaxLineBytes is still handled.
        if (line.size() > kMaxLineBytes) {
            closeOversized();
            return;
        }
        handleLine(line);
    }
    // The connection went away while a line was handled; its buffer went with it.
    if (connection != socket)
        return;
    readBuffer.remove(0, lineStart);
    // An unfinished line is bounded too; without this, a client that sends no line feed would make
    // the buffer grow without end.
    if (readBuffer.size() > kMaxLineBytes)
        closeOversized();
}

void MtBridgeSession::handleLine(QByteArrayView line)
{
    if (isBlank(line))
        return;
    // The bytes are parsed in place, which works because parsing ends before the view does. Text
    // that is not a JSON object gives an empty type: refused before the hello, ignored after it.
    const QJsonObject message =
        QJsonDocument::fromJson(QByteArray::fromRawData(line.data(), line.size())).object();
    const QString type = message.value(QStringLiteral("t")).toString();

    // Once accepted, a further hello is not checked again; it matches no branch and is ignored.
    if (authenticated) {
        handleAuthenticatedLine(type, message);
        return;
    }
    const bool accepted =
        type == QStringLiteral("hello")
        && tokenMatches(message.value(QStringLiteral("token")).toString().toUtf8(), token.toUtf8());
    if (!accepted) {
        refuse(translateUtf8(kRejected));
        return;
    }
    // Set before anything is sent or emitted, so a slot of statusChanged already finds the session
    // accepted.
    authenticated = true;
    if (helloTimer)
        helloTimer->stop();
    send(acceptedWelcome());
    emit statusChanged(QString::fromLatin1(kBridgeLive));
    const QJsonArray list = QJsonArray::fromStringList(symbols);
    // The subscription follows the welcome, so the client learns first that it was accepted. A
    // slot of statusChanged may have closed the connection meanwhile, which send checks for
    // itself.
    send(QJsonObject{{QStringLiteral("t"), QStringLiteral("subscribe")},
                     {QStringLiteral("depth"), list},
                     {QStringLiteral("quotes"), list}});
}

// Depth, ticks, order results and account messages are passed on whole, "t" and "sym" included. A
// type without a branch is dropped without an error, and a missing "sym" arrives as an empty
// symbol.
void MtBridgeSession::handleAuthenticatedLine(const QString& type, const QJsonObject& message)
{
    const QString symbol = message.value(QStringLiteral("sym")).toString();
    if (type == QStringLiteral("depth")) {
        emit marketDepthReceived(symbol, message);
    } else if (type == QStringLiteral("tick")) {
        emit tickReceived(symbol, message);
    } else if (type == QStringLiteral("order_result")) {
        emit orderUpdate(message);
    } else if (type == QStringLiteral("positions")) {
        // An empty list is a statement too: "items":[] emits no positionUpdate but does emit
        // positionsReceived with nothing in it, so a listener can tell that no position is held.
        const QJsonValue list = message.value(QStringLiteral("items"));
        const QJsonArray items = list.toArray();
        for (const QJsonValue& item : items)
            emit positionUpdate(item.toObject());
        // A message without a list says nothing about what is held.
        if (list.isArray())
            emit positionsReceived(items);
    } else if (type == QStringLiteral("account")) {
        emit accountUpdate(message);
    }
}

void MtBridgeSession::refuse(const QString& reason)
{
    // Queued before the signal, because a slot of errorOccurred may itself end the connection.
    send(refusedWelcome());
    emit errorOccurred(reason);
    // Graceful: what is queued, the refused welcome included, goes out before the close.
    if (connection)
        connection->disconnectFromHost();
}

void MtBridgeSession::onHelloTimeout()
{
    if (!connection || authenticated)
        return;
    const int ms = helloTimer->interval();
    // Whole seconds are shown as seconds, the rest as milliseconds: 5000 gives "5 s", 1500 gives
    // "1500 ms".
    const QString wait = ms % 1000 == 0 ? QStringLiteral("%1 s").arg(ms / 1000) : QStringLiteral("%1 ms").arg(ms);
    refuse(translate(QStringLiteral("rejected connection (no hello within %1)")).arg(wait));
}

void MtBridgeSession::closeOversized()
{
    emit errorOccurred(translate(QStringLiteral("EA line longer than 1 MiB — connection closed")));
    // Read after the signal, since a slot may have ended the connection already; then nothing is
    // left to close.
    QTcpSocket* const socket = connection;
    if (!socket)
        return;
    // Closed here, not through the socket's signal, so the read loop knows it is over.
    socket->disconnect(this);
    socket->abort();
    // Called by hand because the socket's signal is cut. It sets connection to null, and that is
    // what onReadyRead compares with its own socket.
    onDisconnected();
}

void MtBridgeSession::send(const QJsonObject& message)
{
    // A socket that is already closing is skipped as well, so nothing is queued behind a refusal.
    if (!connection || connection->state() != QAbstractSocket::ConnectedState)
        return;
    QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact);
    // Compact JSON escapes line feeds within strings, so this byte can only mean the end of the
    // message.
    bytes.append('\n');
    connection->write(bytes);
}

void MtBridgeSession::onDisconnected()
{
    // All state is reset before the status goes out, so a slot sees a session ready for the next
    // client.
    authenticated = false;
    if (helloTimer)
        helloTimer->stop();
    if (connection)
        connection->deleteLater();
    connection = nullptr;
    readBuffer.clear();
    // The server outlives its client, so the usual status after a disconnect is "Listening";
    // "Offline" is left for when the listener is closed.
    const bool listening = server && server->isListening();
    emit statusChanged(QString::fromLatin1(listening ? kListening : kBridgeOffline));
}

// The results list listen, tell, port and message in that order. tell marks settings the user has
// to complete or correct; a port never entered is not such a case and keeps it false.
BridgeLaunchPlan planBridgeLaunch(const QString& portText, const QString& token)
{
    const QString trimmed = portText.trimmed();
    if (trimmed.isEmpty())
        return {false, false, 0, QStringLiteral("MetaTrader bridge not set up - nothing to listen on")};
    // Only the digits 0 to 9 count, so "+9070", which toLongLong would accept, is refused.
    bool isNumber = !trimmed.isEmpty();
    for (const QChar c : trimmed)
        isNumber = isNumber && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    // At most six characters are converted: "009070" gives 9070, while "0009070" is refused. The
    // -1 for unusable text falls below 1024 and so shares the message for a port out of range.
    const qlonglong value = isNumber && trimmed.size() <= 6 ? trimmed.toLongLong() : -1;
    if (value < 1024 || value > 65535)
        return {false, true, 0,
                QStringLiteral("MetaTrader bridge: the saved port is not 1024-65535 - open Broker Connections > "
                               "MetaTrader and Save")};
    const auto port = static_cast<quint16>(value);
    // A token of spaces only counts as none, since startBridgeFromSaved trims it before use.
    if (token.trimmed().isEmpty())
        return {false, true, port,
                QStringLiteral("MetaTrader bridge: no saved token - open Broker Connections > MetaTrader, Generate, "
                               "Save, and paste the token into the EA")};
    return {true, false, port, QString()};
}

QString startBridgeFromSaved(MtBridgeSession* session, const QString& portText, const QString& token,
                             const QStringList& symbols, bool* listening)
{
    // Set first, so that each early return leaves the caller's flag defined.
    if (listening)
        *listening = false;
    const BridgeLaunchPlan plan = planBridgeLaunch(portText, token);
    if (!plan.listen || !session)
        return plan.message;
    if (session->listen(plan.port, token.trimmed(), symbols)) {
        if (listening)
            *listening = true;
        return QStringLiteral("MetaTrader bridge listening on 127.0.0.1:%1").arg(plan.port);
    }
    const QString reason = session->server ? session->server->errorString() : QString();
    return QStringLiteral("MetaTrader bridge: couldn't bind 127.0.0.1:%1 - %2").arg(QString::number(plan.port), reason);
}

// ---- self-test on real loopback sockets -------------------------------------------

namespace {

// Runs the modes' pump in 10 ms slices until `done` holds or `limitMs` passes.
bool waitFor(const std::function<bool()>& done, int limitMs = 2000)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds succeeds without pumping
    // events, and one met in the last slice still counts.
    while (!done()) {
        if (clock.elapsed() >= limitMs)
            return false;
        // The timer is connected to nothing; it is only there to give the event wait something to
        // wake up for after 10 ms.
        QTimer slice;
        slice.setSingleShot(true);
        slice.start(10);
        waitEventsForMode();
    }
    return true;
}

void runFor(int ms)
{
    // A condition that never holds turns the wait into a fixed run of the event loop.
    waitFor([] { return false; }, ms);
}

struct SelfTestClient {
    QTcpSocket socket;
    QByteArray received;

    bool connectTo(quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(2000))
            return false;
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
        return true;
    }

    void sendLine(const QJsonObject& message)
    {
        socket.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
        socket.waitForBytesWritten(1000);
    }

    void sendHello(const QString& token, bool withMt = true)
    {
        QJsonObject hello{{QStringLiteral("t"), QStringLiteral("hello")}, {QStringLiteral("token"), token}};
        // handleLine does not read "mt", so a hello is judged by its type and token with or
        // without it.
        if (withMt)
            hello.insert(QStringLiteral("mt"), 5);
        hello.insert(QStringLiteral("proto"), 1);
        sendLine(hello);
    }
};

// The self-test's ports sit inside the system's ephemeral range, so on a busy
// machine another process's outgoing socket can hold one for a moment. A held
// port is swapped for one the system hands out rather than failing the check.
quint16 freeOrSubstitute(quint16 wanted)
{
    QTcpServer probe;
    if (probe.listen(QHostAddress::LocalHost, wanted))
        return wanted;
    // Port 0 asks the system for a free one. If even that fails, the wanted port is returned, and
    // the check that uses it shows the failure.
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return wanted;
    qInfo("mtbridge self-test: port %u is held elsewhere, using %u", unsigned(wanted), unsigned(probe.serverPort()));
    // The probe closes on return, which frees the port for the session under test.
    return probe.serverPort();
}

const char* passText(bool passed)
{
    return passed ? "PASS" : "FAIL";
}

} // namespace

bool MtBridgeSession::runSelfTest(QString* report, SelfTestPorts ports)
{
    ports = {freeOrSubstitute(ports.handshake), freeOrSubstitute(ports.badToken), freeOrSubstitute(ports.launch)};
    const QString tokenA = QStringLiteral("selftest-token-a7f3");
    const QString tokenB = QStringLiteral("selftest-token-b91c");
    // Made by the same function the session answers with, so the comparison covers the exact
    // bytes.
    const QByteArray welcomeText = QJsonDocument(acceptedWelcome()).toJson(QJsonDocument::Compact);
    QString text;
    bool allPassed = true;

    {
        MtBridgeSession session;
        QString depthSymbol;
        // -1 stands for no depth yet, which keeps it apart from a depth message without bids.
        qsizetype depthBids = -1;
        connect(&session, &MtBridgeSession::marketDepthReceived, &session,
                [&](const QString& symbol, const QJsonObject& depth) {
                    depthSymbol = symbol;
                    depthBids = depth.value(QStringLiteral("bids")).toArray().size();
                });
        const bool bound = session.listen(ports.handshake, tokenA, {QStringLiteral("EURUSD")});
        SelfTestClient client;
        const bool connected = bound && client.connectTo(ports.handshake);
        if (connected) {
            client.sendHello(tokenA);
            // The result of the wait is not needed: if the time runs out, the conditions tested
            // for `passed` fail by themselves.
            waitFor([&] { return session.authenticated && client.received.contains('\n'); });
            auto level = [](double price, double size) {
                return QJsonObject{{QStringLiteral("price"), price}, {QStringLiteral("size"), size}};
            };
            client.sendLine(QJsonObject{{QStringLiteral("t"), QStringLiteral("depth")},
                                        {QStringLiteral("sym"), QStringLiteral("EURUSD")},
                                        {QStringLiteral("bids"), QJsonArray{level(1.08433, 33)}},
                                        {QStringLiteral("asks"), QJsonArray{level(1.08436, 12)}}});
            waitFor([&] { return depthBids >= 0; });
        }
        const bool passed = bound && connected && session.authenticated && client.received.contains(welcomeText)
                            && depthSymbol == QStringLiteral("EURUSD") && depthBids == 1;
        allPassed = allPassed && passed;
        text += QStringLiteral("[1] handshake + welcome + depth route: %1\n").arg(QLatin1String(passText(passed)));
    }

    {
        MtBridgeSession session;
        const bool bound = session.listen(ports.badToken, tokenA, {QStringLiteral("EURUSD")});
        SelfTestClient client;
        const bool connected = bound && client.connectTo(ports.badToken);
        if (connected) {
            client.sendHello(QStringLiteral("not-the-token"), false);
            // That something does not happen cannot be waited for, so the loop runs its full 600
            // ms before authenticated is looked at.
            runFor(600);
        }
        const bool passed = bound && connected && !session.authenticated;
        allPassed = allPassed && passed;
        text += QStringLiteral("[2] bad token rejected: %1\n").arg(QLatin1String(passText(passed)));
    }

    {
        const BridgeLaunchPlan unset = planBridgeLaunch(QString(), tokenA);
        const BridgeLaunchPlan noToken = planBridgeLaunch(QStringLiteral("9070"), QString());
        const BridgeLaunchPlan badPort = planBridgeLaunch(QStringLiteral("80"), tokenA);
        // The spaces around the port show that it is trimmed before it is judged.
        const BridgeLaunchPlan saved = planBridgeLaunch(QStringLiteral(" 9070 "), tokenA);
        const bool passed = !unset.listen && !unset.tell && noToken.tell
                            && noToken.message.contains(QStringLiteral("token")) && badPort.tell && !badPort.listen
                            && saved.listen && saved.port == 9070;
        allPassed = allPassed && passed;
        text += QStringLiteral("[3] launch plan (unset quiet, no token told, bad port told, saved = listen): %1\n")
                    .arg(QLatin1String(passText(passed)));
    }

    // Declared outside the next block because check 5 needs this session to go on holding its
    // port.
    MtBridgeSession launched;
    QString lastStatus;
    connect(&launched, &MtBridgeSession::statusChanged, &launched,
            [&](const QString& state) { lastStatus = state; });
    {
        bool listening = false;
        const QString line =
            startBridgeFromSaved(&launched, QString::number(ports.launch), tokenB, {QStringLiteral("XAUUSD")}, &listening);
        const bool started = listening && line.contains(QStringLiteral("listening on 127.0.0.1:%1").arg(ports.launch));

        bool c1 = false;
        bool live1 = false;
        bool back = false;
        {
            SelfTestClient first;
            c1 = started && first.connectTo(ports.launch);
            if (c1) {
                first.sendHello(tokenB);
                // The symbol appears only in the subscribe message, so finding it proves that the
                // list was sent as well as the welcome.
                live1 = waitFor([&] {
                    return launched.authenticated && first.received.contains(welcomeText)
                           && first.received.contains("XAUUSD");
                });
                first.socket.disconnectFromHost();
                // Waiting for the session to be free again is essential: while it still holds the
                // first client, onNewConnection would turn the second one away.
                back = waitFor([&] {
                    return !launched.authenticated && !launched.connection
                           && lastStatus == QString::fromLatin1(kListening);
                });
            }
        }
        bool c2 = false;
        bool live2 = false;
        SelfTestClient second;
        c2 = started && second.connectTo(ports.launch);
        if (c2) {
            second.sendHello(tokenB);
            live2 = waitFor([&] {
                // A second subscribe shows that a returning client goes through the whole
                // handshake again.
                return launched.authenticated && second.received.contains(welcomeText)
                       && second.received.contains("\"subscribe\"");
            });
        }
        const bool passed = started && c1 && live1 && back && c2 && live2;
        allPassed = allPassed && passed;
        const QString detail =
            passed ? QString()
                   : QStringLiteral(" (listening=%1 c1=%2 live1=%3 back=%4 c2=%5 live2=%6 line=%7)")
                         .arg(QString::number(int(listening)), QString::number(int(c1)), QString::number(int(live1)),
                              QString::number(int(back)), QString::number(int(c2)), QString::number(int(live2)), line);
        text += QStringLiteral("[4] start on launch + EA redial re-handshakes: %1%2\n")
                    .arg(QLatin1String(passText(passed)), detail);
    }

    {
        MtBridgeSession second;
        // Starts as true so that the check also proves that startBridgeFromSaved clears the flag
        // on failure.
        bool listening = true;
        const QString line = startBridgeFromSaved(&second, QString::number(ports.launch), tokenB, {}, &listening);
        const bool passed = !listening && line.contains(QStringLiteral("couldn't bind 127.0.0.1:%1").arg(ports.launch));
        allPassed = allPassed && passed;
        text += passed ? QStringLiteral("[5] busy port named at launch: PASS\n")
                       : QStringLiteral("[5] busy port named at launch: FAIL (%1)\n").arg(line);
    }

    text += QStringLiteral("RESULT: %1\n").arg(allPassed ? QStringLiteral("ALL PASS") : QStringLiteral("FAILURES"));
    // The report is optional; the return value alone tells whether every check passed.
    if (report)
        *report = text;
    return allPassed;
}

} // namespace veltrane
