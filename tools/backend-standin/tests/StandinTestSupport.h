// Shared pieces of the stand-in tests: the application object, a started stand-in, and
// real clients (QNetworkAccessManager, QWebSocket) that wait with bounded timeouts.
#pragma once

#include "BackendStandin.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace veltrane::standin::testing {

// How long a wait runs before it counts as hung: every wait ends as soon as its answer
// comes, and a loaded machine can take seconds to build one (the screener's is the largest).
constexpr int kWaitMs = 30000;

// Where the clock of a clock-driven test starts: 2024-06-30 13:30:07.123 UTC.
inline constexpr qint64 kStartMs = 1'719'754'207'123;
// A Wednesday in session: 2024-07-03 14:00 UTC, 10:00 in New York.
inline constexpr qint64 kWednesdayMs = 1'720'015'200'000;
inline constexpr qint64 kMinuteMs = 60'000;
inline constexpr qint64 kDayMs = 86'400'000;

// The stream's subscribe and unsubscribe messages for one channel.
QJsonObject subscribe(const QString& channel);
QJsonObject unsubscribe(const QString& channel);

// The UTC milliseconds of a UTC wall-clock time.
qint64 utcMs(int year, int month, int day, int hour, int minute);

// A stand-in listening on free loopback ports; the test fails at once when it cannot start.
std::unique_ptr<BackendStandin> startStandin(StandinOptions options = {});
// The same with its clock standing still at `clockMs`, the market hours read there too.
std::unique_ptr<BackendStandin> startStandinAt(qint64 clockMs, quint32 seed = StandinOptions{}.seed);

// Processes events until the predicate holds or the time is up.
bool waitFor(const std::function<bool()>& predicate, int timeoutMs = kWaitMs);

struct Response {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;
    QUrl finalUrl;

    QJsonObject json() const;
    QByteArray header(const QByteArray& name) const;
};

class HttpClient {
public:
    Response get(const QUrl& url, const QList<QPair<QByteArray, QByteArray>>& headers = {});
    Response post(const QUrl& url, const QByteArray& body, const QList<QPair<QByteArray, QByteArray>>& headers = {});
    QNetworkAccessManager& manager() { return network; }

private:
    Response finish(QNetworkReply* reply);
    QNetworkAccessManager network;
};

// A market-stream client that keeps every text frame it receives.
class StreamClient {
public:
    explicit StreamClient(const QUrl& url);
    bool isConnected() const;
    void send(const QJsonObject& message);
    void sendRaw(const QString& text);
    QList<QJsonObject> frames() const { return received; }
    QList<QJsonObject> framesOn(const QString& channel) const;
    QList<QJsonObject> replies() const;  // frames without a channel
    bool waitForFrames(const QString& channel, int count, int timeoutMs = kWaitMs);
    bool waitForReplies(int count, int timeoutMs = kWaitMs);
    bool waitForDisconnect(int timeoutMs = kWaitMs);
    QWebSocket& socket() { return *webSocket; }

private:
    std::unique_ptr<QWebSocket> webSocket;
    QList<QJsonObject> received;
};

QUrl endpoint(const BackendStandin& standin, const QString& pathAndQuery);

// The JSON object of a GET, checking its status on the way.
QJsonObject getJson(const BackendStandin& standin, const QString& pathAndQuery, int expectedStatus = 200);

// Every GET path the stand-in answers: its fixed routes and every panel family's.
QStringList everyGetPath(BackendStandin& standin);

// The answers of many GETs asked at once, in the order asked, each with its status, body and
// headers; a reply not finished within `timeoutMs` has status 0.
QList<Response> getAll(const BackendStandin& standin, const QStringList& pathsAndQueries, int timeoutMs = 120'000);

// The JSON objects of many GETs asked at once (each status checked), in the order asked: a
// sweep over every route of a family without waiting out each reply in turn.
QList<QJsonObject> getJsonAll(const BackendStandin& standin, const QStringList& pathsAndQueries);

// ES prices lie on its quarter-point grid.
bool onEsGrid(double price);

// A stand-in on a clock the test moves; ES has traded for ten minutes. The market hours are
// read on `sessionClockMs` when given (the harness's session clock otherwise).
class EsTapeTest : public ::testing::Test {
protected:
    explicit EsTapeTest(std::optional<qint64> sessionClockMs = std::nullopt);

    void moveClock(qint64 ms);
    double esLastPrice() const;

    qint64 nowMs = kStartMs;
    std::unique_ptr<BackendStandin> standin;
    HttpClient http;
};

// A stand-in whose clock stands at kStartMs, and a client for it.
class StillClockTest : public ::testing::Test {
protected:
    Response get(const QString& pathAndQuery) { return http.get(endpoint(*standin, pathAndQuery)); }

    std::unique_ptr<BackendStandin> standin = startStandinAt(kStartMs);
    HttpClient http;
};

}  // namespace veltrane::standin::testing
