#include "StandinTestSupport.h"

#include "PanelFamilies.h"

#include <algorithm>
#include <QDateTime>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane::standin::testing {
namespace {

class QtApplication : public ::testing::Environment {
public:
    void SetUp() override
    {
        // QCoreApplication keeps references to argc and argv, so they must outlive it; locals of
        // SetUp() would dangle as soon as it returned.
        static int argc = 1;
        static char name[] = "veltrane_standin_tests";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override { app.reset(); }

private:
    std::unique_ptr<QCoreApplication> app;
};

// Registration happens during static initialisation, before main runs the tests. gtest takes
// ownership of the environment, so nothing here deletes it.
[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtApplication);

}  // namespace

std::unique_ptr<BackendStandin> startStandin(StandinOptions options)
{
    auto standin = std::make_unique<BackendStandin>(std::move(options));
    EXPECT_TRUE(standin->start()) << standin->errorString().toStdString();
    return standin;
}

qint64 utcMs(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC).toMSecsSinceEpoch();
}

std::unique_ptr<BackendStandin> startStandinAt(qint64 clockMs, quint32 seed)
{
    StandinOptions options;
    // The time is captured by value, so this clock never moves; a test that needs to move it
    // passes its own lambda to startStandin().
    options.clockMs = [clockMs] { return clockMs; };
    // The moment is the test's: the market hours are read there too.
    options.sessionClockMs = clockMs;
    options.seed = seed;
    return startStandin(options);
}

bool waitFor(const std::function<bool()>& predicate, int timeoutMs)
{
    return QTest::qWaitFor(predicate, timeoutMs);
}

QJsonObject Response::json() const
{
    // A body that is not JSON, or whose top level is an array, gives an empty object rather than
    // an error.
    return QJsonDocument::fromJson(body).object();
}

QByteArray Response::header(const QByteArray& name) const
{
    // Header names are case-insensitive in HTTP. The first match wins, and an absent header looks
    // the same as an empty one.
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

Response HttpClient::get(const QUrl& url, const QList<QPair<QByteArray, QByteArray>>& headers)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(kWaitMs);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    return finish(network.get(request));
}

Response HttpClient::post(const QUrl& url, const QByteArray& body, const QList<QPair<QByteArray, QByteArray>>& headers)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(kWaitMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    return finish(network.post(request, body));
}

Response HttpClient::finish(QNetworkReply* reply)
{
    // Waits twice the transfer timeout, so Qt aborts a stalled request first and the reply
    // finishes with an error. Without an HTTP answer the status attribute is unset and status
    // becomes 0.
    waitFor([reply] { return reply->isFinished(); }, kWaitMs * 2);
    Response response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.error = reply->error();
    response.body = reply->readAll();
    response.headers = reply->rawHeaderPairs();
    response.finalUrl = reply->url();
    // Deleted through the event loop, after everything needed has been copied out.
    reply->deleteLater();
    return response;
}

StreamClient::StreamClient(const QUrl& url) : webSocket(std::make_unique<QWebSocket>())
{
    // Connected before open(), so no early frame is missed. The lambda holds this, so a
    // StreamClient must stay at its address while the socket lives.
    QObject::connect(webSocket.get(), &QWebSocket::textMessageReceived, webSocket.get(), [this](const QString& text) {
        received.append(QJsonDocument::fromJson(text.toUtf8()).object());
    });
    webSocket->open(url);
    // The result is not reported here; a test that depends on the connection asks isConnected().
    waitFor([this] { return webSocket->state() == QAbstractSocket::ConnectedState; });
}

bool StreamClient::isConnected() const
{
    return webSocket->state() == QAbstractSocket::ConnectedState;
}

void StreamClient::send(const QJsonObject& message)
{
    webSocket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void StreamClient::sendRaw(const QString& text)
{
    webSocket->sendTextMessage(text);
}

QList<QJsonObject> StreamClient::framesOn(const QString& channel) const
{
    QList<QJsonObject> matching;
    for (const QJsonObject& frame : received) {
        if (frame.value(QStringLiteral("channel")).toString() == channel)
            matching.append(frame);
    }
    return matching;
}

QList<QJsonObject> StreamClient::replies() const
{
    QList<QJsonObject> matching;
    for (const QJsonObject& frame : received) {
        // A text frame that was not a JSON object was stored as an empty object, so it counts as a
        // reply too.
        if (!frame.contains(QStringLiteral("channel")))
            matching.append(frame);
    }
    return matching;
}

bool StreamClient::waitForFrames(const QString& channel, int count, int timeoutMs)
{
    // Counts every frame since the connection opened, not new ones: after 3 frames on a channel,
    // waiting for 2 more means asking for 5.
    return waitFor([&] { return framesOn(channel).size() >= count; }, timeoutMs);
}

bool StreamClient::waitForReplies(int count, int timeoutMs)
{
    return waitFor([&] { return replies().size() >= count; }, timeoutMs);
}

bool StreamClient::waitForDisconnect(int timeoutMs)
{
    return waitFor([this] { return webSocket->state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
}

QUrl endpoint(const BackendStandin& standin, const QString& pathAndQuery)
{
    // Joined as text so that the question mark still starts the query; QUrl::setPath() would
    // escape it.
    return QUrl(standin.httpUrl().toString() + pathAndQuery);
}

QJsonObject getJson(const BackendStandin& standin, const QString& pathAndQuery, int expectedStatus)
{
    HttpClient http;
    const Response response = http.get(endpoint(standin, pathAndQuery));
    EXPECT_EQ(response.status, expectedStatus)
        << pathAndQuery.toStdString() << ' ' << response.body.left(200).toStdString();
    return response.json();
}

QStringList everyGetPath(BackendStandin& standin)
{
    QStringList paths = standin.fixedGetPaths();
    for (const PanelFamily& family : kPanelFamilies)
        paths += family.paths();
    // Keeps the first occurrence, so a path listed both as a fixed route and by a family is asked
    // once.
    paths.removeDuplicates();
    return paths;
}

QList<Response> getAll(const BackendStandin& standin, const QStringList& pathsAndQueries, int timeoutMs)
{
    // Owns the replies as their parent, so it must live until the last one has been read.
    QNetworkAccessManager network;
    QList<QNetworkReply*> replies;
    for (const QString& path : pathsAndQueries)
        replies.append(network.get(QNetworkRequest(endpoint(standin, path))));
    waitFor([&replies] { return std::all_of(replies.begin(), replies.end(), [](QNetworkReply* r) { return r->isFinished(); }); },
            timeoutMs);
    QList<Response> out;
    for (QNetworkReply* reply : replies) {
        Response response;
        // A reply may know its status from the headers while its body is still arriving; leaving 0
        // marks it as incomplete.
        if (reply->isFinished())
            response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        response.error = reply->error();
        response.body = reply->readAll();
        response.headers = reply->rawHeaderPairs();
        response.finalUrl = reply->url();
        out.append(response);
        reply->deleteLater();
    }
    return out;
}

QList<QJsonObject> getJsonAll(const BackendStandin& standin, const QStringList& pathsAndQueries)
{
    QNetworkAccessManager network;
    QList<QNetworkReply*> replies;
    for (const QString& path : pathsAndQueries)
        replies.append(network.get(QNetworkRequest(endpoint(standin, path))));
    waitFor([&replies] { return std::all_of(replies.begin(), replies.end(), [](QNetworkReply* r) { return r->isFinished(); }); },
            kWaitMs * 4);
    QList<QJsonObject> out;
    // Indexed so that a failed status can name the path it belongs to.
    for (qsizetype i = 0; i < replies.size(); ++i) {
        EXPECT_EQ(replies[i]->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200)
            << pathsAndQueries[i].toStdString();
        out.append(QJsonDocument::fromJson(replies[i]->readAll()).object());
        replies[i]->deleteLater();
    }
    return out;
}

bool onEsGrid(double price)
{
    // Exact comparison works because quarters have exact binary forms: 5000.25 * 4 is 20001, while
    // 5000.10 * 4 is about 20000.4 and fails.
    return price * 4.0 == std::round(price * 4.0);
}

EsTapeTest::EsTapeTest(std::optional<qint64> sessionClockMs)
{
    StandinOptions options;
    options.printsPerSecond = 20.0;
    options.clockMs = [this] { return nowMs; };
    options.sessionClockMs = sessionClockMs;
    standin = startStandin(options);
    // Asked for before the clock moves, so the ten minutes that follow are traded on an ES tape
    // that already exists.
    standin->market().tape(QStringLiteral("ES"));
    moveClock(10 * 60'000);
}

void EsTapeTest::moveClock(qint64 ms)
{
    // The clock moves first, so advance() runs with the new time already in place.
    nowMs += ms;
    standin->market().advance();
}

double EsTapeTest::esLastPrice() const
{
    // Not checked for null: it relies on the constructor having asked for the ES tape. Prints hold
    // a price row, which the instrument turns into a price.
    const MarketTape* tape = standin->market().existingTape(QStringLiteral("ES"));
    return tape->instrument().priceOfRow(tape->lastPrint().row);
}

QJsonObject subscribe(const QString& channel)
{
    return {{QStringLiteral("type"), QStringLiteral("subscribe")}, {QStringLiteral("channel"), channel}};
}

QJsonObject unsubscribe(const QString& channel)
{
    return {{QStringLiteral("type"), QStringLiteral("unsubscribe")}, {QStringLiteral("channel"), channel}};
}

}  // namespace veltrane::standin::testing
