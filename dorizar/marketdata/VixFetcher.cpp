/*
 * Runs a chain of asynchronous requests: fetch asks the chart service, onYahooFinished publishes
 * its answer or starts fetchFallback, and onStooqFinished publishes the CSV quote or gives up.
 * Both handlers find their reply through sender(), so they do their work only when a reply's
 * signal calls them. Publishing stores the two bars first and emits the signal second. The
 * handlers share prevClose_, which the chart path writes and the CSV path only reads.
 */
#include "marketdata/VixFetcher.h"

#include "services/SettingsBehind.h"
#include "engine/EngineError.h"
#include "engine/EngineHandle.h"
#include "services/BackendAddress.h"
#include "services/CappedNetworkAccessManager.h"
#include "services/Logger.h"
#include "services/ReplyBodyCap.h"
#include "ui/Fnv1a64.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace veltrane {

namespace {

const QString kVixChartPath = QStringLiteral("/v8/finance/chart/^VIX?range=5d&interval=1d");
const QString kVixQuotePath = QStringLiteral("/q/l/?s=^vix&f=sd2t2ohlcv&h&e=csv");
const QByteArray kVixChartUserAgent = QByteArrayLiteral(
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/130.0.0.0 Safari/537.36");
const QByteArray kVixQuoteUserAgent = QByteArrayLiteral("veltrane-dorizar/1.0");
const QString kVixSeriesName = QStringLiteral("VIX");
constexpr int64_t kVixDaySeconds = 86'400;
// Counted from 0 and tied to the field list in the quote path: s, d2, t2, o, h, l, c, v puts c at
// 6. A change to that list moves it.
constexpr qsizetype kVixQuoteCloseField = 6;

bool usableVixPrice(double value)
{
    return std::isfinite(value) && value > 0.0;
}

// A value that is no array, or an empty one, ends as an empty object, because Qt gives an
// undefined value for an index out of range. A reply of the wrong shape therefore needs no checks
// on the way down and shows up as a price of 0.
QJsonObject firstVixObject(const QJsonValue& array)
{
    return array.toArray().at(0).toObject();
}

// Whole UTC days since the epoch: 1700000000 / 86400 gives day 19675. A missing time arrives as 0
// and gives day 0, which the caller takes as unknown.
int64_t vixDayNumber(double epochSeconds)
{
    if (!std::isfinite(epochSeconds))
        return 0;
    return static_cast<int64_t>(std::trunc(epochSeconds)) / kVixDaySeconds;
}

// The close of the newest day before the market time's day; without a market time, the
// newest close. Closes that are not above 0 (nulls included) are skipped.
double vixCloseBeforeMarketDay(const QJsonArray& closes, const QJsonArray& timestamps, int64_t marketDay)
{
    // Walks back from the newest entry, relying on oldest-first order; the shorter length keeps
    // both indexes valid. With closes 18, 19, null, 20 on days 100 to 103 and market day 103, 20
    // is not before that day, null reads as 0 and is skipped, and 19 is returned.
    for (qsizetype i = std::min(closes.size(), timestamps.size()) - 1; i >= 0; --i) {
        const double close = closes.at(i).toDouble();
        if (!usableVixPrice(close))
            continue;
        if (marketDay < 1 || vixDayNumber(timestamps.at(i).toDouble()) < marketDay)
            return close;
    }
    return 0.0;
}

// deleteLater waits for the event loop, so the reply stays usable for the rest of the calling
// slot. The result is null when the slot was called directly and there is no sender.
QNetworkReply* finishedVixReply(QObject* sender)
{
    auto* reply = qobject_cast<QNetworkReply*>(sender);
    if (reply)
        reply->deleteLater();
    return reply;
}

} // namespace

VixFetcher::VixFetcher(const EngineHandle* engine, QObject* parent)
    : QObject(parent)
    , engine_(engine)
    , network_(new CappedNetworkAccessManager(this))
    , refreshTimer_(new QTimer(this))
    , nowSeconds_([] { return QDateTime::currentSecsSinceEpoch(); })
{
    refreshTimer_->setInterval(kRefreshIntervalMs);
    connect(refreshTimer_, &QTimer::timeout, this, &VixFetcher::fetch);
}

// The function must be callable, since ingest invokes it without testing it.
void VixFetcher::setClock(std::function<int64_t()> nowSeconds)
{
    nowSeconds_ = std::move(nowSeconds);
}

// An unusable host setting gives an empty URL, whose reply fails like any network error.
QNetworkRequest VixFetcher::requestFor(const char* hostKey, const char* hostEnv, const char* defaultHost,
                                       const QString& pathAndQuery) const
{
    // The host is resolved anew for each request: the environment first, then the setting, then
    // the default.
    const QString overridden = qEnvironmentVariable(hostEnv);
    const QString host = !overridden.isEmpty()
                             ? overridden
                             : settingValue(QLatin1String(hostKey), QLatin1String(defaultHost)).toString();
    QNetworkRequest request(backendUrl(host, pathAndQuery));
    // This bounds a stall, not the whole transfer: Qt aborts when no bytes move for that long.
    request.setTransferTimeout(kRequestTimeoutMs);
    return request;
}

void VixFetcher::fetch()
{
    QNetworkRequest request = requestFor(kChartHostKey, kChartHostEnv, kDefaultChartHost, kVixChartPath);
    request.setHeader(QNetworkRequest::UserAgentHeader, kVixChartUserAgent);
    request.setRawHeader("Accept", "application/json");
    QNetworkReply* reply = network_->get(request);
    capReplyBody(reply, kFeedReplyCap);
    connect(reply, &QNetworkReply::finished, this, &VixFetcher::onYahooFinished);
}

void VixFetcher::fetchFallback()
{
    QNetworkRequest request = requestFor(kQuoteHostKey, kQuoteHostEnv, kDefaultQuoteHost, kVixQuotePath);
    request.setHeader(QNetworkRequest::UserAgentHeader, kVixQuoteUserAgent);
    QNetworkReply* reply = network_->get(request);
    capReplyBody(reply, kFeedReplyCap);
    connect(reply, &QNetworkReply::finished, this, &VixFetcher::onStooqFinished);
}

void VixFetcher::onYahooFinished()
{
    QNetworkReply* const reply = finishedVixReply(sender());
    if (!reply)
        return;
    QString problem;
    const QByteArray body = cappedReplyBody(reply, &problem);
    if (!problem.isEmpty()) {
        logFormat(LogLevel::Warn, "VixFetcher: Yahoo failed ({}) — trying stooq", problem.toStdString());
        fetchFallback();
        return;
    }
    // Qt's reader refuses non-finite numbers, so every number read below is finite.
    const QJsonObject result = firstVixObject(
        QJsonDocument::fromJson(body).object().value(QLatin1String("chart")).toObject().value(QLatin1String("result")));
    const QJsonObject meta = result.value(QLatin1String("meta")).toObject();
    const QJsonArray timestamps = result.value(QLatin1String("timestamp")).toArray();
    const QJsonArray closes =
        firstVixObject(result.value(QLatin1String("indicators")).toObject().value(QLatin1String("quote")))
            .value(QLatin1String("close"))
            .toArray();

    const double last = meta.value(QLatin1String("regularMarketPrice")).toDouble();
    // A reply can arrive without a network error and still carry no price, for instance a body
    // that is not JSON; that too goes to the CSV service.
    if (!usableVixPrice(last)) {
        fetchFallback();
        return;
    }
    const int64_t marketDay = vixDayNumber(meta.value(QLatin1String("regularMarketTime")).toDouble());
    double previous = vixCloseBeforeMarketDay(closes, timestamps, marketDay);
    // Each source is tried only while the ones before it gave nothing usable: the daily closes,
    // the two meta fields, the remembered close and at last the current price. `previous` is thus
    // above 0 when published, and in the last case the change reads as zero.
    if (!usableVixPrice(previous))
        previous = meta.value(QLatin1String("previousClose")).toDouble();
    if (!usableVixPrice(previous))
        previous = meta.value(QLatin1String("chartPreviousClose")).toDouble();
    if (!usableVixPrice(previous))
        previous = prevClose_ > 0.0 ? prevClose_ : last;
    // Remembered for onStooqFinished, which takes only the latest value from its CSV line.
    prevClose_ = previous;
    publish(last, previous);
}

// Ends the chain: each early return publishes nothing, so the stored series and the displayed
// value stay as they were until a later fetch succeeds.
void VixFetcher::onStooqFinished()
{
    QNetworkReply* const reply = finishedVixReply(sender());
    if (!reply)
        return;
    QString problem;
    const QByteArray body = cappedReplyBody(reply, &problem);
    if (!problem.isEmpty()) {
        logFormat(LogLevel::Warn, "VixFetcher: stooq failed ({}) — VIX stays \"—\"", problem.toStdString());
        return;
    }
    // The quote is taken from the second line, so a body with a single line holds none.
    const QStringList lines = QString::fromUtf8(body).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() < 2)
        return;
    const QStringList fields = lines.at(1).split(QLatin1Char(','));
    // At least seven fields are needed for index 6 to exist.
    if (fields.size() <= kVixQuoteCloseField)
        return;
    bool readable = false;
    const double close = fields.at(kVixQuoteCloseField).trimmed().toDouble(&readable);
    // "inf" and "nan" read as numbers; neither is a quote.
    if (!readable || !usableVixPrice(close))
        return;
    // Before the chart service has answered once, the close stands in for the previous close too.
    // prevClose_ is left alone, so this substitute is not carried into later updates.
    publish(close, prevClose_ > 0.0 ? prevClose_ : close);
}

// The series is written before the signal goes out, so a directly connected slot that reads the
// registry finds the new bars, unless the engine refused them.
void VixFetcher::publish(double last, double previousClose)
{
    ingest(last, previousClose);
    emit updated(last, previousClose);
}

void VixFetcher::ingest(double last, double previousClose)
{
    if (!engine_)
        return;
    // Read once, so the two bars lie exactly 86,400 seconds apart. Each bar is flat, its one known
    // price filling open, high, low and close.
    const int64_t now = nowSeconds_();
    const std::vector<EngineBar> bars = {
        {.time = now - kVixDaySeconds,
         .open = previousClose,
         .high = previousClose,
         .low = previousClose,
         .close = previousClose,
         .volume = 0.0,
         .aux1 = 0.0,
         .aux2 = 0.0},
        {.time = now, .open = last, .high = last, .low = last, .close = last, .volume = 0.0, .aux1 = 0.0, .aux2 = 0.0},
    };
    // A refused write leaves the last series; the display is told all the same.
    try {
        // The series is addressed by the hash of its name, so a reader must hash the same
        // spelling. Only EngineError is absorbed; another exception would leave through publish
        // before the signal is emitted.
        engine_->ingestBars(fnv1a64(kVixSeriesName), bars);
    } catch (const EngineError&) {
    }
}

} // namespace veltrane
