/*
 * One window of historical ticks is requested at a time, and a new request replaces the one
 * before. On the application's thread the request goes through the shared network worker,
 * elsewhere through a manager of the fetcher's own, and both routes meet in the same outcome
 * handler. The body is then parsed on the pool and the ticks are signalled back. A serial number,
 * raised by each cancel, ties these stages together: a result carrying an older serial is dropped.
 */
#include "journal/HistoricalTickFetcher.h"

#include "marketdata/NetworkWorker.h"
#include "services/BackendAddress.h"
#include "services/CappedNetworkAccessManager.h"
#include "services/PoolTask.h"
#include "services/ReplyBodyCap.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <cmath>
#include <utility>

namespace veltrane {

namespace {

constexpr double kSecondsBelow = 1e12;
constexpr double kMicrosecondsAbove = 1e14;
// 2^63: the first double past the signed 64-bit range.
constexpr double kInt64Bound = 9223372036854775808.0;

// Encodes reserved characters, so an ampersand in a symbol cannot start a new query parameter.
QByteArray replayQueryValue(const QString& value)
{
    return QUrl::toPercentEncoding(value);
}

struct ParsedWindow {
    QList<HistoricalTick> ticks;
    bool truncated = false;
    bool clamped = false;
};

// The shared network thread's worker, for a fetcher that lives on the application's thread.
NetworkWorker* networkWorkerFor(const QObject& fetcher)
{
    // Null off the application's thread or without an application, which sends the caller to its
    // own network manager.
    const QCoreApplication* app = QCoreApplication::instance();
    return app && fetcher.thread() == app->thread() ? panelNetworkWorker() : nullptr;
}

} // namespace

HistoricalTickFetcher::HistoricalTickFetcher(QObject* parent) : QObject(parent) {}

HistoricalTickFetcher::~HistoricalTickFetcher()
{
    // Only the reply is dropped here: a subclass's override is already gone.
    HistoricalTickFetcher::cancel();
}

void HistoricalTickFetcher::cancel()
{
    // A reply already being read is forgotten too.
    ++requestSerial_;
    // The id is cleared as it is read, so a second cancel does not abort the same request again.
    if (const quint64 id = std::exchange(threadedId_, 0)) {
        if (NetworkWorker* worker = networkWorkerFor(*this))
            worker->abortLater(id);
    }
    if (!reply_)
        return;
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    // Aborting emits the finished signal at once. Without clearing the pointer and disconnecting
    // first, a cancelled request would be handled as a failed one.
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
}

void HistoricalTickFetcher::fetchWindow(const QString& symbol, qint64 fromMs, qint64 toMs)
{
    // Comes before the checks, so even a rejected window ends the request in progress. It also
    // raises the serial before the symbol and times change, which keeps a late result from being
    // reported under the new window.
    cancel();
    symbol_ = symbol.toUpper();
    fromMs_ = fromMs;
    toMs_ = toMs;
    // Such a window fails by signal before this call returns, so listeners must be connected
    // beforehand.
    if (symbol_.isEmpty() || hasControlChar(symbol_) || fromMs < 1 || fromMs >= toMs) {
        emit windowFailed(symbol_, fromMs, toMs, 0, QString::fromLatin1(kInvalidWindow));
        return;
    }
    QUrl url = backendUrl(backendBaseUrl(), QString::fromLatin1(kTicksPath));
    if (!url.isValid()) {
        emit windowFailed(symbol_, fromMs, toMs, 0, QStringLiteral("invalid backend address"));
        return;
    }
    url.setQuery(QByteArrayLiteral("symbol=") + replayQueryValue(symbol_) + QByteArrayLiteral("&from=") +
                     QByteArray::number(fromMs) + QByteArrayLiteral("&to=") + QByteArray::number(toMs),
                 QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(kUserAgent));
    request.setRawHeader("Accept", "application/json");
    request.setTransferTimeout(kTransferTimeoutMs);
    attachBearerToken(request, currentSessionToken());
    if (NetworkWorker* worker = networkWorkerFor(*this)) {
        sendOnNetworkThread(*worker, request);
        return;
    }
    // Created on first use and kept for later requests, with the fetcher as its parent.
    if (!network_)
        network_ = new CappedNetworkAccessManager(this);
    reply_ = network_->get(request);
    capReplyBody(reply_, kDocumentReplyCap);
    connect(reply_, &QNetworkReply::finished, this, &HistoricalTickFetcher::onReplyFinished);
}

// A full window runs to megabytes, arriving in pieces: taken on the network thread, not the GUI's.
void HistoricalTickFetcher::sendOnNetworkThread(NetworkWorker& worker, const QNetworkRequest& request)
{
    threadedId_ = worker.send(this, request, [this, serial = requestSerial_](quint64, const NetworkReplyOutcome& outcome) {
        // Checked before the id is cleared, since a late outcome would otherwise wipe the id of
        // the request that replaced it and leave that one impossible to abort.
        if (serial != requestSerial_)
            return;
        threadedId_ = 0;
        onOutcome(outcome);
    });
}

void HistoricalTickFetcher::onReplyFinished()
{
    QNetworkReply* reply = reply_;
    // Cleared before the outcome is handled: a listener may start another fetch from the failure
    // signal, and its cancel must not touch this finished reply.
    reply_ = nullptr;
    if (!reply)
        return;
    reply->deleteLater();
    onOutcome(replyOutcome(*reply, readCappedReply(*reply)));
}

void HistoricalTickFetcher::onOutcome(const NetworkReplyOutcome& outcome)
{
    if (outcome.error != QNetworkReply::NoError) {
        emit windowFailed(symbol_, fromMs_, toMs_, outcome.status, outcome.errorString);
        return;
    }
    // A full window is megabytes of JSON: too slow to read on the GUI thread.
    const quint64 request = requestSerial_;
    // The parsing step holds only the body and touches no member, because it runs on another
    // thread. The second step compares serials, and while they match the stored symbol and times
    // still belong to this request.
    runOnPool(
        this,
        [body = outcome.body] {
            ParsedWindow parsed;
            parsed.ticks = parseTicksJson(body, &parsed.truncated, &parsed.clamped);
            return parsed;
        },
        [this, request](ParsedWindow parsed) {
            if (request == requestSerial_)
                emit windowReady(symbol_, fromMs_, toMs_, parsed.ticks, parsed.truncated, parsed.clamped);
        });
}

// Brings seconds, milliseconds and microseconds to milliseconds by size alone: 1700000000 is
// multiplied, 1700000000000000 is divided, and both become 1700000000000, a value that itself
// passes unchanged.
int64_t HistoricalTickFetcher::replayTimeMs(double t)
{
    if (t <= kSecondsBelow)
        t *= 1000;
    else if (t > kMicrosecondsAbove)
        t /= 1000;
    // Must come before the cast, as converting an out-of-range double to an integer is undefined.
    // The 0 returned makes the parser drop the tick.
    if (!std::isfinite(t) || t >= kInt64Bound || t <= -kInt64Bound)
        return 0;
    return int64_t(t);
}

QList<HistoricalTick> HistoricalTickFetcher::parseTicksJson(const QByteArray& body, bool* truncated, bool* clamped)
{
    // Both flags are reset first, so each early return leaves them false along with an empty list.
    if (truncated)
        *truncated = false;
    if (clamped)
        *clamped = false;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return {};
    const QJsonObject root = document.object();
    if (root.contains(QLatin1String("error")))
        return {};
    if (truncated)
        *truncated = root.value(QLatin1String("truncated")).toBool(false);
    if (clamped)
        *clamped = root.value(QLatin1String("clamped")).toBool(false);

    const QJsonArray array = root.value(QLatin1String("ticks")).toArray();
    QList<HistoricalTick> ticks;
    ticks.reserve(array.size());
    // Keeps the result in ascending time by dropping any tick earlier than the last one kept.
    // Equal times stay: seconds 5, 9, 7, 9 keep 5, 9, 9.
    int64_t lastMs = 0;
    for (const QJsonValue& value : array) {
        const QJsonObject item = value.toObject();
        HistoricalTick tick;
        tick.tsMs = replayTimeMs(item.value(QLatin1String("t")).toDouble(0));
        tick.price = item.value(QLatin1String("p")).toDouble(0);
        // A missing size reads as 0 and the tick is kept, whereas a missing time or price also
        // reads as 0 and the tick is dropped.
        tick.size = item.value(QLatin1String("s")).toDouble(0);
        // Only an exact lowercase "s" marks a sale; any other value, or none, counts as a buy.
        tick.isBuy = item.value(QLatin1String("side")).toString() != QLatin1String("s");
        // Unreadable numbers are dropped like any other unusable tick.
        if (tick.tsMs <= 0 || !(tick.price > 0) || !std::isfinite(tick.price) || !std::isfinite(tick.size) ||
            tick.tsMs < lastMs)
            continue;
        lastMs = tick.tsMs;
        ticks.append(tick);
    }
    return ticks;
}

} // namespace veltrane
