#pragma once

// The local feed's tests: a server listening on a free port of 127.0.0.1 with a clock the
// test holds, and real clients (a socket of our own, Debian's curl) that read its answers.

#include "localfeed/LocalDataServer.h"
#include "localfeed/OrderFlowTracker.h"
#include "marketdata/DepthBook.h"

#include "IsolatedHomeFixture.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <vector>

namespace veltrane::testing_support {

inline constexpr int64_t kLocalFeedNowMs = 1'790'000'000'000;

inline void localFeedTestApp()
{
    static int argc = 1;
    static char name[] = "dorizar_localfeed_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

inline quint16 freeLoopbackPort()
{
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    return probe.serverPort();
}

// Spins the event loop until `done` holds; a hang guard of 10 s, never a timing check.
template <typename Done>
bool spinUntil(Done done, int guardMs = 10000)
{
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(guardMs);
    while (!done() && guard.isActive())
        loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 20);
    return done();
}

struct HttpAnswer {
    QByteArray raw;
    int status = 0;
    QList<QByteArray> headers;  // in order, without CR LF
    QByteArray body;

    QByteArray header(const char* name) const
    {
        const QByteArray prefix = QByteArray(name).toLower() + ':';
        for (const QByteArray& line : headers) {
            if (line.toLower().startsWith(prefix))
                return line.mid(prefix.size()).trimmed();
        }
        return {};
    }
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// Whether every object in a compact JSON text lists its members in ascending key order.
inline bool jsonMembersAscending(const QByteArray& text)
{
    std::vector<QByteArray> lastKey;  // per open container; empty for arrays too
    std::vector<bool> isObject;
    bool expectKey = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '{' || c == '[') {
            isObject.push_back(c == '{');
            lastKey.emplace_back();
            expectKey = c == '{';
        } else if (c == '}' || c == ']') {
            isObject.pop_back();
            lastKey.pop_back();
            expectKey = false;
        } else if (c == ',') {
            expectKey = !isObject.empty() && isObject.back();
        } else if (c == '"') {
            qsizetype j = i + 1;
            QByteArray s;
            while (j < text.size() && text.at(j) != '"') {
                if (text.at(j) == '\\')
                    s += text.at(j++);
                s += text.at(j++);
            }
            if (expectKey) {
                const QString key = QString::fromUtf8(s);
                if (!lastKey.back().isEmpty() && QString::fromUtf8(lastKey.back()).compare(key) >= 0)
                    return false;
                lastKey.back() = s.isEmpty() ? QByteArray(" ") : s;
                expectKey = false;
            }
            i = j;
        }
    }
    return true;
}

inline HttpAnswer parseHttpAnswer(const QByteArray& raw)
{
    HttpAnswer answer;
    answer.raw = raw;
    const qsizetype end = raw.indexOf("\r\n\r\n");
    const QByteArray head = end < 0 ? raw : raw.left(end);
    answer.body = end < 0 ? QByteArray() : raw.mid(end + 4);
    const QList<QByteArray> lines = head.split('\n');
    if (!lines.isEmpty()) {
        const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
        if (statusLine.size() >= 2)
            answer.status = statusLine.at(1).toInt();
    }
    for (qsizetype i = 1; i < lines.size(); ++i)
        answer.headers.append(lines.at(i).trimmed());
    return answer;
}

class LocalFeedServerFixture : public IsolatedHomeFixture {
protected:
    LocalFeedServerFixture() { localFeedTestApp(); }

    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        setDepthClockMs(kLocalFeedNowMs);
        server.setClockForTest([this] { return clockMs; });
        tracker.setCollecting(false);
    }
    void TearDown() override
    {
        server.stop();
        testing_support::TestSettings().clear();
        server.applySettings();
        server.setClockForTest({});
        server.setIdleTimeoutForTest(0);
        tracker.setCollecting(false);
        setDepthClockMs(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        IsolatedHomeFixture::TearDown();
    }

    int startAttempts = 0;
    void startServer()
    {
        testing_support::TestSettings settings;
        settings.setValue(QLatin1String(kLocalFeedEnabledKey), true);
        // A free port can be taken by another test process before we bind it: pick again.
        for (startAttempts = 0; startAttempts < 5 && !server.isListening();) {
            ++startAttempts;
            port = freeLoopbackPort();
            settings.setValue(QLatin1String(kLocalFeedPortKey), int(port));
            server.applySettings();
        }
        ASSERT_TRUE(server.isListening()) << server.statusText().toStdString();
    }

    QByteArray hostHeader() const { return "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n"; }

    // A connection of our own: writes `bytes` and reads until the server closes.
    HttpAnswer exchange(const QByteArray& bytes)
    {
        advance();
        QTcpSocket socket;
        QByteArray raw;
        bool closed = false;
        QObject::connect(&socket, &QTcpSocket::connected, [&] { socket.write(bytes); });
        QObject::connect(&socket, &QTcpSocket::readyRead, [&] { raw += socket.readAll(); });
        QObject::connect(&socket, &QTcpSocket::disconnected, [&] { closed = true; });
        QObject::connect(&socket, &QTcpSocket::errorOccurred, [&] { closed = true; });
        socket.connectToHost(QHostAddress::LocalHost, port);
        spinUntil([&] { return closed; });
        raw += socket.readAll();
        return parseHttpAnswer(raw);
    }
    HttpAnswer get(const QByteArray& path, const QByteArray& method = "GET")
    {
        return exchange(method + ' ' + path + " HTTP/1.1\r\n" + hostHeader() + "\r\n");
    }

    // Debian's curl as the client; -i keeps the status line and headers.
    HttpAnswer curl(const QStringList& args)
    {
        advance();
        QProcess process;
        process.start(QStringLiteral("curl"), QStringList{QStringLiteral("-s"), QStringLiteral("-i")} + args);
        spinUntil([&] { return process.state() == QProcess::NotRunning; }, 20000);
        return parseHttpAnswer(process.readAllStandardOutput());
    }
    QString url(const char* path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path); }

    // Each request opens a new rate window unless the test holds the clock.
    void advance()
    {
        if (holdClock)
            return;
        clockMs += 1000;
        setDepthClockMs(clockMs);
    }

    LocalDataServer& server = LocalDataServer::instance();
    OrderFlowTracker& tracker = OrderFlowTracker::instance();
    quint16 port = 0;
    int64_t clockMs = kLocalFeedNowMs;
    bool holdClock = false;
};

// Ten levels a side around 5000, a quarter apart: bids from 4999.75 with sizes 100 up,
// asks from 5000.25 with sizes 120 up.
inline DepthBook esTenLevelDepthBook()
{
    DepthBook book;
    book.tickSize = 0.25;
    for (int i = 0; i < 10; ++i) {
        book.bids.push_back({4999.75 - 0.25 * i, 100 + i});
        book.asks.push_back({5000.25 + 0.25 * i, 120 + i});
    }
    return book;
}

} // namespace veltrane::testing_support
