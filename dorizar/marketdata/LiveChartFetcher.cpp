/*
 * Turns a symbol and a chart timeframe id into a GET of /api/chart and reports the result through
 * signals. A fetch claims its key in inFlight_, builds the query items and posts the request to
 * the network thread. The reply is posted back to the fetcher's thread, which passes a usable body
 * on to the ingest worker; the worker's signals then release the key and announce the result.
 * Pages of older bars take the same path with their own key and signal. inFlight_ has no lock,
 * because it is touched on the fetcher's thread alone. A path that ended without releasing its key
 * would block that chart from loading again.
 */
#include "marketdata/LiveChartFetcher.h"

#include "marketdata/ChartIngestWorker.h"
#include "marketdata/NetworkWorker.h"
#include "marketdata/CryptoBackendSymbol.h"
#include "marketdata/InstrumentCatalogue.h"
#include "marketdata/ListedFutures.h"
#include "marketdata/Symbols.h"
#include "marketdata/TimeframeIds.h"
#include "services/BackendAddress.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QUrlQuery>

#include <algorithm>
#include <optional>

namespace veltrane {

namespace {

const QString kVolumeTf = QStringLiteral("tpo");
const QByteArray kChartFetcherUserAgent = "veltrane-dorizar/phase-b";
const QString kEmptyBody = QStringLiteral("empty body");
const QString kIngestFailed = QStringLiteral("ingest parse failed");
const QString kDelayedOnLive =
    QStringLiteral("delayed payload on live tier (auth degraded) - dropped, refreshing");
const QString kStaleApi = QStringLiteral("server does not serve %1 bars (stale API) - dropped");
const QString kScreenError = QStringLiteral("screen error");
const QString kInvalidSymbol = QStringLiteral("invalid symbol");

// How a chart timeframe id is requested: the query items after "symbol".
struct ChartRequestForm {
    QString expectBarMode; // empty for time, range and volume requests
    QList<std::pair<QString, QString>> items;
};

// The suffix keeps a page apart from the full history of the same chart, so both can be in flight
// at once.
QString pageKey(const QString& symbol, const QString& tf)
{
    return chartHistoryKey(symbol, tf) + QLatin1StringView("|page");
}

// Six significant digits without trailing zeros: 2.50 becomes "2.5" and 0.1234567 becomes
// "0.123457". Values below 0.0001 come out in exponent form.
QString realText(double value)
{
    return QString::number(value, 'g', 6);
}

// A number in (0, limit]; NaN and infinities fail the comparison.
std::optional<double> boundedReal(QStringView text, double limit)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !(value > 0 && value <= limit))
        return std::nullopt;
    return value;
}

// Both ends are included. Empty text, a fraction, or a number too large for qint64 is refused like
// one out of range.
std::optional<qint64> boundedInteger(QStringView text, qint64 low, qint64 high)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

// The size test comes first so that `at` stays inside the string. Case matters: "R10" passes for
// "R", while "r10" and "RX" do not.
bool letterThenDigit(const QString& tf, QLatin1StringView letters)
{
    return tf.size() > letters.size() && tf.startsWith(letters) && tf.at(letters.size()).isDigit();
}

struct PointAndFigure {
    double box = 0;
    qint64 reversal = 3;
};

// Splits the text after the two-letter prefix at the first 'x'. In "PF2.5x4" the x is at index 5,
// so the box is the three characters "2.5" and the reversal is 4; "PF2.5" keeps the reversal of 3.
std::optional<PointAndFigure> pointAndFigure(const QString& tf)
{
    const qsizetype x = tf.indexOf(u'x', 2);
    QStringView boxText = QStringView(tf).mid(2);
    qint64 reversal = 3;
    // At least one box character must stand before the x. In "PFx3" it is at index 2, so "x3" is
    // read as the box, which fails to parse and refuses the id.
    if (x >= 3) {
        boxText = QStringView(tf).mid(2, x - 2);
        const std::optional<qint64> parsed = boundedInteger(QStringView(tf).mid(x + 1), 1, 10);
        if (!parsed)
            return std::nullopt;
        reversal = *parsed;
    }
    const std::optional<double> box = boundedReal(boxText, 1000);
    if (!box)
        return std::nullopt;
    return PointAndFigure{*box, reversal};
}

// Crypto and futures take the shorter window: "1h" gives 130 days for them and 320 for other
// symbols. An id outside the table gives nullopt, and the request then carries no "days" item.
std::optional<int> daysFor(const QString& tf, bool cryptoOrFuture)
{
    struct Days {
        const char* tf;
        int short_;
        int long_;
    };
    static constexpr Days kDays[] = {{"1m", 4, 6},     {"5m", 15, 30},   {"15m", 30, 90},
                                     {"30m", 46, 60},  {"1h", 130, 320}, {"4h", 400, 730}};
    for (const Days& row : kDays) {
        if (tf == QLatin1StringView(row.tf))
            return cryptoOrFuture ? row.short_ : row.long_;
    }
    return std::nullopt;
}

// The id is passed on as the resolution without a check, so an id unknown here still reaches the
// server.
ChartRequestForm timeForm(const QString& symbol, const QString& tf)
{
    ChartRequestForm form{{}, {{QStringLiteral("resolution"), tf}}};
    if (const std::optional<int> days = daysFor(tf, isCryptoSymbol(symbol) || isListedFuturesRoot(symbol)))
        form.items.append({QStringLiteral("days"), QString::number(*days)});
    return form;
}

// The mode goes into the query and also into expectBarMode, which travels with the request so that
// the reply can be screened against it. The item order (bar, value, days) matters to the
// point-and-figure branch, which inserts by index.
ChartRequestForm barModeForm(const QString& mode, const QString& key, const QString& value)
{
    return {mode, {{QStringLiteral("bar"), mode}, {key, value}, {QStringLiteral("days"), QStringLiteral("2")}}};
}

// A brick or box smaller than one tick draws nothing: the instrument's tick is the least.
std::optional<ChartRequestForm> specialForm(const QString& symbol, const QString& tf)
{
    const double leastBox = InstrumentCatalogue::instance().tickFor(symbol);
    const QStringView rest1 = QStringView(tf).mid(1);
    if (letterThenDigit(tf, QLatin1StringView("R"))) {
        const std::optional<double> range = boundedReal(rest1, 1000);
        if (!range)
            return std::nullopt;
        return ChartRequestForm{{},
                                {{QStringLiteral("bar"), QStringLiteral("range")},
                                 {QStringLiteral("range"), realText(*range)},
                                 {QStringLiteral("days"), QStringLiteral("2")}}};
    }
    if (letterThenDigit(tf, QLatin1StringView("T"))) {
        const std::optional<qint64> count = boundedInteger(rest1, 1, 100000);
        if (!count)
            return std::nullopt;
        return barModeForm(QStringLiteral("tick"), QStringLiteral("count"), QString::number(*count));
    }
    if (letterThenDigit(tf, QLatin1StringView("S"))) {
        const std::optional<qint64> secs = boundedInteger(rest1, 1, 3600);
        if (!secs)
            return std::nullopt;
        return barModeForm(QStringLiteral("second"), QStringLiteral("secs"), QString::number(*secs));
    }
    if (letterThenDigit(tf, QLatin1StringView("K"))) {
        const std::optional<double> brick = boundedReal(rest1, 1000);
        if (!brick)
            return std::nullopt;
        // With a tick of 0.25, "K0.1" is requested as a brick of 0.25, while "K2" stays 2.
        return barModeForm(QStringLiteral("renko"), QStringLiteral("brick"), realText(std::max(leastBox, *brick)));
    }
    if (tf.size() > 2 && tf.startsWith(QLatin1StringView("PF"))) {
        const std::optional<PointAndFigure> pnf = pointAndFigure(tf);
        if (!pnf)
            return std::nullopt;
        ChartRequestForm form =
            barModeForm(QStringLiteral("pnf"), QStringLiteral("box"), realText(std::max(leastBox, pnf->box)));
        // Index 2 puts the reversal after the box and before the days.
        form.items.insert(2, {QStringLiteral("reversal"), QString::number(pnf->reversal)});
        return form;
    }
    // nullopt stands both for an id of no special kind and for one whose number is out of range,
    // such as "T0"; the caller treats the two alike.
    return std::nullopt;
}

// The id's request form for the symbol as the caller passed it; the days of
// time-based ids depend on whether it is crypto or a listed future.
ChartRequestForm chartRequestForm(const QString& symbol, const QString& tf)
{
    // fetchTpo passes an empty id to get this same form.
    if (tf.isEmpty() || tf == QLatin1StringView("VOL")) {
        return {{},
                {{QStringLiteral("bar"), QStringLiteral("volume")},
                 {QStringLiteral("n"), QStringLiteral("500")},
                 {QStringLiteral("days"), QStringLiteral("5")}}};
    }
    // The special ids are tried first because timeForm accepts whatever it is given.
    if (std::optional<ChartRequestForm> special = specialForm(symbol, tf))
        return *special;
    return timeForm(symbol, tf);
}

} // namespace

LiveChartFetcher& LiveChartFetcher::instance()
{
    // Built on the first call and owned by the application object, which deletes it and so stops
    // its threads. The first call must therefore come after that object exists, and on its thread.
    static LiveChartFetcher* const fetcher = new LiveChartFetcher(QCoreApplication::instance());
    return *fetcher;
}

LiveChartFetcher::LiveChartFetcher(QObject* parent)
    : QObject(parent)
    , networkThread_(new QThread(this))
    , network_(new NetworkWorker)
    , ingestThread_(new QThread(this))
    , worker_(new ChartIngestWorker)
    , token_(currentSessionToken)
    , baseUrl_([] { return QUrl(backendBaseUrl()); })
    , nowMs_([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    ingestThread_->setObjectName(QStringLiteral("chart-ingest"));
    // A QObject with a parent cannot change threads, which is why both workers are created without
    // one.
    worker_->moveToThread(ingestThread_);
    // The worker emits from the ingest thread, so these automatic connections are queued and the
    // slots run on the fetcher's thread, where inFlight_ may be changed.
    connect(worker_, &ChartIngestWorker::done, this, &LiveChartFetcher::onIngestDone);
    connect(worker_, &ChartIngestWorker::screened, this, &LiveChartFetcher::onScreened);
    connect(worker_, &ChartIngestWorker::pageDone, this, &LiveChartFetcher::onPageDone);
    // Cached bars are announced while the request is still running, so the key stays claimed here.
    // One fetch can thus emit historyArrived twice.
    connect(worker_, &ChartIngestWorker::seeded, this,
            [this](const QString& symbol, const QString&) { emit historyArrived(symbol); });
    // With no parent to delete the worker, the end of its thread does it.
    connect(ingestThread_, &QThread::finished, worker_, &QObject::deleteLater);
    ingestThread_->start(QThread::InheritPriority);

    networkThread_->setObjectName(QStringLiteral("chart-network"));
    network_->moveToThread(networkThread_);
    connect(networkThread_, &QThread::finished, network_, &QObject::deleteLater);
    networkThread_->start(QThread::InheritPriority);
}

LiveChartFetcher::~LiveChartFetcher()
{
    // The requests end first, so no body is handed on to a stopped ingest thread.
    networkThread_->quit();
    // Destroying a QThread that is still running aborts the program, so when the timed wait gives
    // up, the second one waits without a limit.
    if (!networkThread_->wait(2000))
        networkThread_->wait();
    ingestThread_->quit();
    if (!ingestThread_->wait(2000))
        ingestThread_->wait();
}

// The function is called later without a test, as are those of the next two setters; an empty one
// would throw std::bad_function_call at its next use.
void LiveChartFetcher::setTokenProvider(std::function<QString()> token)
{
    token_ = std::move(token);
}

void LiveChartFetcher::setBaseUrlProvider(std::function<QUrl()> baseUrl)
{
    baseUrl_ = std::move(baseUrl);
}

void LiveChartFetcher::setClock(std::function<int64_t()> nowMs)
{
    nowMs_ = std::move(nowMs);
}

// Claims the key, or returns false when the same chart is already loading. The key must come out
// the same for the symbol as passed and for its upper-case form, because the release uses the
// latter.
bool LiveChartFetcher::beginFetch(const QString& symbol, const QString& tf)
{
    const QString key = chartHistoryKey(symbol, tf);
    if (inFlight_.contains(key))
        return false;
    inFlight_.insert(key);
    // Queued before the request is sent, and the worker handles its events in order, so the cached
    // bars are seeded before this request's body can be ingested.
    QMetaObject::invokeMethod(worker_, [worker = worker_, symbol, tf] { worker->seedFromCache(symbol, tf); },
                              Qt::QueuedConnection);
    return true;
}

void LiveChartFetcher::fetchHistory(const QString& symbol, const QString& tf)
{
    if (symbol.isEmpty())
        return;
    // Handing these ids over makes them share one key with direct fetchTpo calls, so the same
    // profile is not requested twice at once.
    if (tf.isEmpty() || tf == QLatin1StringView("VOL")) {
        fetchTpo(symbol);
        return;
    }
    // Tested before the key is claimed, so there is nothing to release. Unlike an empty symbol,
    // which is dropped silently, this reports a failure.
    if (hasControlChar(symbol) || hasControlChar(tf)) {
        emit historyFailed(symbol.toUpper(), kInvalidSymbol);
        return;
    }
    if (!beginFetch(symbol, tf))
        return;
    const ChartRequestForm form = chartRequestForm(symbol, tf);
    send({.symbol = symbol, .tf = tf, .items = form.items, .expectBarMode = form.expectBarMode});
}

void LiveChartFetcher::fetchTpo(const QString& symbol)
{
    if (symbol.isEmpty())
        return;
    if (hasControlChar(symbol)) {
        emit historyFailed(symbol.toUpper(), kInvalidSymbol);
        return;
    }
    if (!beginFetch(symbol, kVolumeTf))
        return;
    send({.symbol = symbol, .tf = kVolumeTf, .items = chartRequestForm(symbol, {}).items});
}

// Asks for the kPageBars bar lengths that end at beforeSec: with bars of 300 seconds the window
// starts 450000 seconds earlier. An id with no bar length (0 seconds) has no such window and is
// ignored. A refused or duplicate call emits nothing, so a caller should not wait for
// olderHistoryDone after one.
void LiveChartFetcher::fetchOlderPage(const QString& symbol, const QString& tf, qint64 beforeSec)
{
    const int64_t barSeconds = timeframeSeconds(tf);
    if (symbol.isEmpty() || beforeSec <= 0 || barSeconds == 0 || hasControlChar(symbol))
        return;
    const QString key = pageKey(symbol, tf);
    if (inFlight_.contains(key))
        return;
    inFlight_.insert(key);
    send({.symbol = symbol,
          .tf = tf,
          .items = {{QStringLiteral("resolution"), tf},
                    {QStringLiteral("from"), QString::number(beforeSec - kPageBars * barSeconds)},
                    {QStringLiteral("to"), QString::number(beforeSec)}},
          .pageBeforeSec = beforeSec,
          .isPage = true,
          .timeoutMs = kPageTimeoutMs});
}

void LiveChartFetcher::send(const Request& request)
{
    QUrlQuery query;
    // QUrlQuery leaves characters such as '+' as they are, so values are encoded before they are
    // added.
    query.addQueryItem(QStringLiteral("symbol"), encodedQueryValue(cryptoBackendSymbol(request.symbol)));
    for (const auto& [key, value] : request.items)
        query.addQueryItem(key, encodedQueryValue(value));
    QUrl url = baseUrl_();
    QString basePath = url.path();
    // A base path of "/" or "/v1/" would otherwise give a double slash before "api".
    while (basePath.endsWith(u'/'))
        basePath.chop(1);
    url.setPath(basePath + QLatin1StringView("/api/chart"));
    url.setQuery(query);

    QNetworkRequest networkRequest(url);
    networkRequest.setHeader(QNetworkRequest::UserAgentHeader, kChartFetcherUserAgent);
    networkRequest.setRawHeader("Accept", "application/json");
    // Qt aborts a transfer that moves no bytes for this long. The abort counts as a network error,
    // so a stalled request still releases its key.
    networkRequest.setTransferTimeout(request.timeoutMs);
    // A redirect to another origin is not followed, so the bearer token stays with the configured
    // backend.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    attachBearerToken(networkRequest, token_());

    // A copy of what the reply handler needs, since `request` refers to the caller's temporary and
    // is gone when the answer comes.
    const Sent sent{.symbol = request.symbol.toUpper(),
                    .tf = request.tf,
                    .expectBarMode = request.expectBarMode,
                    .isPage = request.isPage,
                    .pageBeforeSec = request.pageBeforeSec};
    // Posted to this fetcher from the requests' thread, which ends before the fetcher does.
    NetworkWorker::Done done = [this, sent](const NetworkReplyOutcome& outcome) {
        QMetaObject::invokeMethod(this, [this, sent, outcome] { onReplyFinished(sent, outcome); }, Qt::QueuedConnection);
    };
    const quint64 id = ++lastRequestId_;
    QMetaObject::invokeMethod(
        network_, [worker = network_, id, networkRequest, done] { worker->get(id, networkRequest, done); },
        Qt::QueuedConnection);
}

void LiveChartFetcher::onReplyFinished(const Sent& request, const NetworkReplyOutcome& outcome)
{
    const QString& symbol = request.symbol;
    // The fallback must match the id under which the key was claimed.
    const QString tf = request.tf.isEmpty() ? kVolumeTf : request.tf;
    const bool isPage = request.isPage;

    const QByteArray& body = outcome.body;
    // Tested before the body, because an HTTP error can bring a body too, and that must not be
    // ingested as bars.
    if (outcome.error != QNetworkReply::NoError) {
        // A 401 also fails the request as usual; authStale comes on top and may be throttled.
        if (outcome.status == 401)
            raiseAuthStale();
        finishWithFailure(symbol, tf, isPage, outcome.errorString);
        return;
    }
    if (body.isEmpty()) {
        finishWithFailure(symbol, tf, isPage, kEmptyBody);
        return;
    }
    // Pages skip the screening and go straight to ingestion.
    if (isPage) {
        const qint64 beforeSec = request.pageBeforeSec;
        QMetaObject::invokeMethod(
            worker_, [worker = worker_, symbol, tf, body, beforeSec] { worker->ingestPage(symbol, tf, body, beforeSec); },
            Qt::QueuedConnection);
        return;
    }
    // Read here and passed by value, so the ingest thread does not touch a field that the GUI
    // thread may change.
    const bool live = expectLive;
    const QString expectBarMode = request.expectBarMode;
    QMetaObject::invokeMethod(
        worker_,
        [worker = worker_, symbol, tf, body, expectBarMode, live] {
            worker->preScreen(symbol, tf, body, expectBarMode, live);
        },
        Qt::QueuedConnection);
}

// A failed page is reported as -1 added bars, and its reason is dropped because that signal has no
// room for one. The key is released before the signal, so a slot that fetches again at once is not
// refused as a duplicate.
void LiveChartFetcher::finishWithFailure(const QString& symbol, const QString& tf, bool isPage, const QString& reason)
{
    if (isPage) {
        inFlight_.remove(pageKey(symbol, tf));
        emit olderHistoryDone(symbol, tf, -1);
        return;
    }
    inFlight_.remove(chartHistoryKey(symbol, tf));
    emit historyFailed(symbol, reason);
}

void LiveChartFetcher::onIngestDone(const QString& symbol, const QString& tf, bool ok)
{
    inFlight_.remove(chartHistoryKey(symbol, tf));
    if (ok)
        emit historyArrived(symbol);
    else
        emit historyFailed(symbol, kIngestFailed);
}

void LiveChartFetcher::onScreened(const QString& symbol, const QString& tf, int outcome)
{
    inFlight_.remove(chartHistoryKey(symbol, tf));
    switch (outcome) {
    // Counts as a success: the history already held is still current.
    case ChartIngestWorker::Unchanged:
        emit historyArrived(symbol);
        return;
    case ChartIngestWorker::DelayedOnLive:
        // Raised before the failure, so listeners hear of the stale session first.
        raiseAuthStale();
        emit historyFailed(symbol, kDelayedOnLive);
        return;
    case ChartIngestWorker::BarModeMissing:
        emit historyFailed(symbol, kStaleApi.arg(tf));
        return;
    default:
        emit historyFailed(symbol, kScreenError);
    }
}

void LiveChartFetcher::onPageDone(const QString& symbol, const QString& tf, int added)
{
    inFlight_.remove(pageKey(symbol, tf));
    emit olderHistoryDone(symbol, tf, added);
}

// The first call emits, since 0 means none was raised yet. After one at 100000 ms, a call at
// 129999 is swallowed and one at 130000 emits. Swallowed calls leave the stored time alone, so a
// steady run of failures still emits about every 30 seconds.
void LiveChartFetcher::raiseAuthStale()
{
    const int64_t now = nowMs_();
    if (lastAuthStaleMs_ != 0 && now - lastAuthStaleMs_ < kAuthStaleIntervalMs)
        return;
    lastAuthStaleMs_ = now;
    emit authStale();
}

} // namespace veltrane
