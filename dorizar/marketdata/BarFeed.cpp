/*
 * Polls a backend for chart history and quotes and writes the bars into the engine. fetchBars only
 * decides whether a symbol may join the queue; drainQueue sends requests while slots are free, so
 * each path that frees a slot must drain again. A history reply is checked in onReplyFinished,
 * parsed on the pool and ingested by onHistoryRead, and its symbol keeps its slot meanwhile.
 * Failures go through recordFailure, which schedules a retry or a rest. Quotes take a separate
 * path with no queue and no retry.
 */
#include "marketdata/BarFeed.h"

#include "engine/EngineError.h"
#include "engine/EngineHandle.h"
#include "marketdata/BarCache.h"
#include "marketdata/CryptoBackendSymbol.h"
#include "services/BackendAddress.h"
#include "services/CappedNetworkAccessManager.h"
#include "services/Logger.h"
#include "services/PoolTask.h"
#include "services/ReplyBodyCap.h"
#include "ui/Fnv1a64.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrlQuery>

#include <limits>
#include <vector>

namespace veltrane {

namespace {

const QByteArray kUserAgent = QByteArrayLiteral("VeltraneDorizar/BarFeed");
const QString kChartPath = QStringLiteral("/api/chart");
const QString kBatchQuotePath = QStringLiteral("/api/panels/batch-quote");
const QString kHistoryResolution = QStringLiteral("1D");
const QString kHistoryDays = QStringLiteral("800");
const QString kBadJson = QStringLiteral("bad json");
const QString kNoBars = QStringLiteral("no bars (skipped empty ingest)");
// Carries the symbol from sendHistoryRequest to onReplyFinished, which is given nothing but the
// sender.
const char* const kSymbolProperty = "symbol";
constexpr int64_t kDaySeconds = 86'400;
constexpr int kDecimatedProbeBars = 3;

// Fed from batch quotes only; the backend has no chart history for them.
bool isQuoteOnly(const QString& symbol)
{
    for (const char* quoteOnly : {"DXY", "10Y", "GLD", "WTI", "BTC"}) {
        // The match is exact, so BTC is quote-only while BTC-PERP has its history requested.
        if (symbol == QLatin1StringView(quoteOnly))
            return true;
    }
    return false;
}

// Casting a double outside the int64 range is undefined, so such times are pinned to the ends. The
// limit is 2^63, which a double holds exactly while the greatest int64 it does not. Within the
// range the fraction is cut toward zero: 1700000000.9 gives 1700000000 and -1.5 gives -1.
int64_t truncatedSeconds(double time)
{
    constexpr double kLimit = 9.2233720368547758e18;
    if (time >= kLimit)
        return std::numeric_limits<int64_t>::max();
    if (time <= -kLimit)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(time);
}

// A missing or non-numeric member reads as 0.
double number(const QJsonObject& object, QLatin1StringView key)
{
    return object.value(key).toDouble();
}

// Qt's JSON parser refuses non-finite numbers outright (the body reads as bad JSON),
// so a negative volume is the one unreadable value left to drop.
bool readableBar(const EngineBar& bar)
{
    return bar.volume >= 0.0;
}

// The buy and sell volumes go to aux1 and aux2; a row without them, or with a negative
// one, records no flow (0) but keeps its prices.
double flowVolume(const QJsonObject& object, QLatin1StringView key)
{
    return std::max(number(object, key), 0.0);
}

// Keeps the rows in the order the reply lists them. A missing "ohlc", or one that is not an array,
// reads as an empty array, and the empty result is later recorded as a failure.
std::vector<EngineBar> barsFromHistory(const QJsonObject& reply)
{
    const QJsonArray ohlc = reply.value(QLatin1StringView("ohlc")).toArray();
    std::vector<EngineBar> bars;
    bars.reserve(static_cast<std::size_t>(ohlc.size()));
    for (const QJsonValue& element : ohlc) {
        // Without this test a non-object would turn into an empty object, and so into a bar of
        // zeros at time 0.
        if (!element.isObject())
            continue;
        const QJsonObject object = element.toObject();
        const EngineBar bar{.time = truncatedSeconds(number(object, QLatin1StringView("time"))),
                            .open = number(object, QLatin1StringView("open")),
                            .high = number(object, QLatin1StringView("high")),
                            .low = number(object, QLatin1StringView("low")),
                            .close = number(object, QLatin1StringView("close")),
                            .volume = number(object, QLatin1StringView("volume")),
                            .aux1 = flowVolume(object, QLatin1StringView("buy_volume")),
                            .aux2 = flowVolume(object, QLatin1StringView("sell_volume"))};
        if (readableBar(bar))
            bars.push_back(bar);
    }
    return bars;
}

// A history reply as read on the pool: a day of minute bars for each of a desk's symbols,
// all answered at the minute's turn, is too much parsing for the GUI thread.
struct BarFeedHistoryRead {
    // Tells a body that is not a JSON object from an object without usable bars. Both leave the
    // vector empty, but each is recorded with its own reason.
    bool isObject = false;
    std::vector<EngineBar> bars;
};

BarFeedHistoryRead readHistoryReply(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return {};
    return BarFeedHistoryRead{true, barsFromHistory(document.object())};
}

// A quote price that is not above 0 is replaced by the last price.
double priceOrLast(double price, double last)
{
    return price > 0.0 ? price : last;
}

// Stands in for the previous day in ingestQuote, where the closing price is all that is known of
// it.
EngineBar flatBar(int64_t time, double price)
{
    return {.time = time,
            .open = price,
            .high = price,
            .low = price,
            .close = price,
            .volume = 0.0,
            .aux1 = 0.0,
            .aux2 = 0.0};
}

// Works only in a slot called by the reply's own signal, where sender() is set. The deletion waits
// for the event loop, so the slot can go on reading the reply after this call.
QNetworkReply* finishedReply(QObject* sender)
{
    auto* reply = qobject_cast<QNetworkReply*>(sender);
    if (reply)
        reply->deleteLater();
    return reply;
}

} // namespace

QStringList BarFeed::defaultSymbols()
{
    return {QStringLiteral("ES"),       QStringLiteral("NQ"),       QStringLiteral("YM"),   QStringLiteral("RTY"),
            QStringLiteral("CL"),       QStringLiteral("GC"),       QStringLiteral("SI"),   QStringLiteral("ZB"),
            QStringLiteral("6E"),       QStringLiteral("6J"),       QStringLiteral("AAPL"), QStringLiteral("MSFT"),
            QStringLiteral("GOOGL"),    QStringLiteral("META"),     QStringLiteral("AMZN"), QStringLiteral("NVDA"),
            QStringLiteral("AMD"),      QStringLiteral("TSLA"),     QStringLiteral("SPY"),  QStringLiteral("QQQ"),
            QStringLiteral("TLT"),      QStringLiteral("IWM"),      QStringLiteral("DIA"),  QStringLiteral("USO"),
            QStringLiteral("NG"),       QStringLiteral("BTC-PERP"), QStringLiteral("ETH-PERP"),
            QStringLiteral("SOL-PERP"), QStringLiteral("DXY"),      QStringLiteral("10Y"),  QStringLiteral("GLD"),
            QStringLiteral("WTI"),      QStringLiteral("BTC"),      QStringLiteral("HG"),   QStringLiteral("ZN"),
            QStringLiteral("NFLX"),     QStringLiteral("ZC")};
}

BarFeed::BarFeed(const EngineHandle* engine, QObject* parent)
    : QObject(parent)
    , engine_(engine)
    , network_(new CappedNetworkAccessManager(this))
    , refreshTimer_(new QTimer(this))
    , token_(currentSessionToken)
    , baseUrl_(backendBaseUrl)
    , nowMs_([] { return QDateTime::currentMSecsSinceEpoch(); })
    , retryScheduler_([this](int delayMs, std::function<void()> action) {
        // The feed is the timer's context, so a retry still pending when the feed is destroyed
        // does not run.
        QTimer::singleShot(delayMs, this, std::move(action));
    })
{
    connect(refreshTimer_, &QTimer::timeout, this, &BarFeed::refreshTick);
}

void BarFeed::setTokenProvider(std::function<QString()> token)
{
    token_ = std::move(token);
}

void BarFeed::setBaseUrlProvider(std::function<QString()> baseUrl)
{
    baseUrl_ = std::move(baseUrl);
}

void BarFeed::setClock(std::function<int64_t()> nowMs)
{
    nowMs_ = std::move(nowMs);
}

void BarFeed::setRetryScheduler(RetryScheduler scheduler)
{
    retryScheduler_ = std::move(scheduler);
}

// A control character would travel into a request URL: such a symbol is never watched.
bool BarFeed::acceptsSymbol(const QString& symbol) const
{
    if (symbol.isEmpty())
        return false;
    if (!hasControlChar(symbol))
        return true;
    logMessage(LogLevel::Warn, "BarFeed: refused a symbol with a control character");
    return false;
}

void BarFeed::addSymbols(const QStringList& symbols)
{
    for (const QString& symbol : symbols) {
        if (acceptsSymbol(symbol))
            watched_.append(symbol);
    }
    // The first of equal names is the one kept, so the order of first watching holds.
    watched_.removeDuplicates();
}

void BarFeed::start()
{
    if (watched_.isEmpty())
        return;
    // The timer first fires a full interval from now, hence the round run by hand after it.
    refreshTimer_->start(kRefreshIntervalMs);
    refreshTick();
}

void BarFeed::watchSymbol(const QString& symbol)
{
    if (!acceptsSymbol(symbol))
        return;
    if (!watched_.contains(symbol))
        watched_.append(symbol);
    // Done for a symbol already watched too, so watching it again asks for fresh history unless it
    // is queued, in flight or resting.
    fetchBars(symbol);
    drainQueue();
}

void BarFeed::refreshTick()
{
    fetchBatchQuotes();
    // The as_const keeps the loop from detaching the implicitly shared list.
    for (const QString& symbol : std::as_const(watched_))
        fetchBars(symbol);
    drainQueue();
}

// Queues the symbol for a history request unless it is quote-only, already queued or in flight, or
// still resting. Nothing is sent until drainQueue runs, so a caller has to call that next. No
// timer ends a rest: one that has run out is erased here, when the symbol is next asked for.
void BarFeed::fetchBars(const QString& symbol)
{
    if (!engine_ || !acceptsSymbol(symbol) || isQuoteOnly(symbol))
        return;
    if (inFlight_.contains(symbol) || queue_.contains(symbol))
        return;
    if (const auto coolUntil = coolUntilMs_.constFind(symbol); coolUntil != coolUntilMs_.cend()) {
        if (nowMs_() < *coolUntil)
            return;
        coolUntilMs_.erase(coolUntil);
    }
    queue_.append(symbol);
}

// Sends from the front of the queue until the slots are full. With ten symbols queued and none in
// flight, four go out and six wait, each sent when an earlier one gives up its slot.
void BarFeed::drainQueue()
{
    while (inFlight_.size() < kMaxInFlight && !queue_.isEmpty()) {
        const QString symbol = queue_.takeFirst();
        if (inFlight_.contains(symbol))
            continue;
        // The slot is taken before the request goes out, and the loop's size test counts it on the
        // next turn.
        inFlight_.insert(symbol);
        sendHistoryRequest(symbol);
    }
}

QNetworkRequest BarFeed::backendRequest(const QString& path, const QUrlQuery& query) const
{
    // An unusable base address gives an empty URL, whose reply fails like any network error.
    QUrl url = backendUrl(baseUrl_(), path);
    // A query would make the empty URL non-empty.
    if (!url.isEmpty())
        url.setQuery(query);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, kUserAgent);
    request.setTransferTimeout(kRequestTimeoutMs);
    attachBearerToken(request, token_());
    return request;
}

void BarFeed::sendHistoryRequest(const QString& symbol)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("symbol"), encodedQueryValue(cryptoBackendSymbol(symbol)));
    query.addQueryItem(QStringLiteral("resolution"), kHistoryResolution);
    query.addQueryItem(QStringLiteral("days"), kHistoryDays);
    QNetworkReply* reply = network_->get(backendRequest(kChartPath, query));
    // Set right after the request is made, before the event loop can deliver any of the body.
    capReplyBody(reply, kDocumentReplyCap);
    // The watched symbol, not the chart symbol: bars are stored under its series id.
    reply->setProperty(kSymbolProperty, symbol);
    connect(reply, &QNetworkReply::finished, this, &BarFeed::onReplyFinished);
}

// Sorts a history reply three ways: a reported problem counts as a failure, a body equal to the
// last one ingested frees the slot at once, and anything else goes to the pool for parsing.
void BarFeed::onReplyFinished()
{
    QNetworkReply* const reply = finishedReply(sender());
    if (!reply)
        return;
    const QString symbol = reply->property(kSymbolProperty).toString();
    QString problem;
    const QByteArray body = cappedReplyBody(reply, &problem);
    if (!problem.isEmpty()) {
        // The slot is freed first because recordFailure drains the queue and counts the free
        // slots.
        inFlight_.remove(symbol);
        recordFailure(symbol, problem);
        return;
    }
    // The same answer as last time: nothing to parse or write.
    if (!body.isEmpty() && body == lastBody_.value(symbol)) {
        inFlight_.remove(symbol);
        // lastBody_ holds only bodies the engine accepted, so a match is a success and ends a run
        // of failures.
        failures_.remove(symbol);
        drainQueue();
        return;
    }
    // The symbol stays in flight until its bars are read, so it is not asked again meanwhile.
    runOnPool(
        this, [body] { return readHistoryReply(body); },
        [this, symbol, body](const BarFeedHistoryRead& read) { onHistoryRead(symbol, body, read.isObject, read.bars); });
}

void BarFeed::onHistoryRead(const QString& symbol, const QByteArray& body, bool isObject,
                            const std::vector<EngineBar>& bars)
{
    // Freed ahead of the returns below, since each way out drains the queue, directly or through
    // recordFailure.
    inFlight_.remove(symbol);
    if (!isObject) {
        recordFailure(symbol, kBadJson);
        return;
    }
    // An empty list is a failure and never reaches the engine, so the bars the series already
    // holds stay.
    if (bars.empty()) {
        recordFailure(symbol, kNoBars);
        return;
    }
    // ingestQuote derives the id from the symbol in the same way, so history and quotes write to
    // one series.
    const uint64_t seriesId = fnv1a64(symbol);
    try {
        // There is no null test here because fetchBars queues nothing without an engine, so no
        // history reply gets this far.
        engine_->ingestBars(seriesId, bars);
    } catch (const EngineError& error) {
        recordFailure(symbol, error.message);
        return;
    }
    // The panels' copies of the old series must not answer their reads of the new one.
    BarCache::instance().forgetSeries(seriesId);
    // Stored only after the ingest succeeded. Kept any earlier, a body the engine refused would be
    // skipped as unchanged when it came again, and its bars would never be written.
    lastBody_.insert(symbol, body);
    failures_.remove(symbol);
    logFormat(LogLevel::Info, "BarFeed: ingested {} real bars for {} (seed {})", bars.size(), symbol.toStdString(),
              seriesId);
    // Sent after the cache has forgotten the series, so a receiver that reads through the cache at
    // once gets the new bars.
    emit barsIngested(symbol, static_cast<int>(bars.size()));
    drainQueue();
}

// Counts failures in a row. The first brings a retry after 5 s, the second one after 15 s, and the
// third a rest of 300 s with fetchFailed emitted. The count is dropped as the rest begins, so
// afterwards the symbol again has three attempts.
void BarFeed::recordFailure(const QString& symbol, const QString& reason)
{
    const int32_t attempts = failures_.value(symbol) + 1;
    if (attempts >= kFailuresBeforeCoolDown) {
        failures_.remove(symbol);
        coolUntilMs_.insert(symbol, nowMs_() + kCoolDownMs);
        logFormat(LogLevel::Warn, "BarFeed: {} failed {} attempts ({}) — cooling down 5m", symbol.toStdString(),
                  attempts, reason.toStdString());
        emit fetchFailed(symbol, reason);
    } else {
        failures_.insert(symbol, attempts);
        const int delayMs = attempts == 1 ? kFirstRetryDelayMs : kFirstRetryDelayMs * 3;
        retryScheduler_(delayMs, [this, symbol] {
            // Going through fetchBars means the retry adds nothing if a minute round has already
            // queued or sent the symbol.
            fetchBars(symbol);
            drainQueue();
        });
    }
    // The failed symbol no longer holds a slot, so others can use it while this one waits.
    drainQueue();
}

// Asks for all watched symbols in one request, the quote-only ones included. It is not counted in
// inFlight_, so it may run beside four history requests.
void BarFeed::fetchBatchQuotes()
{
    if (!engine_ || watched_.isEmpty())
        return;
    QStringList symbols;
    symbols.reserve(watched_.size());
    // Each symbol is encoded by itself and joined afterwards, so the separating commas do not pass
    // through the encoder.
    for (const QString& symbol : std::as_const(watched_))
        symbols << encodedQueryValue(symbol);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("symbols"), symbols.join(QLatin1Char(',')));
    QNetworkReply* reply = network_->get(backendRequest(kBatchQuotePath, query));
    capReplyBody(reply, kAnswerReplyCap);
    connect(reply, &QNetworkReply::finished, this, &BarFeed::onBatchReply);
}

// A failed batch is dropped without a count or a retry, since the next minute round asks anew. Of
// the failures only an oversized reply is logged.
void BarFeed::onBatchReply()
{
    QNetworkReply* const reply = finishedReply(sender());
    if (!reply)
        return;
    QString problem;
    const QByteArray bytes = cappedReplyBody(reply, &problem);
    if (!problem.isEmpty()) {
        if (replyTooLarge(*reply))
            logFormat(LogLevel::Warn, "BarFeed: quote batch refused: {}", problem.toStdString());
        return;
    }
    // A body that is not a JSON object gives an empty object here, hence no quotes and a loop that
    // does nothing.
    const QJsonObject body = QJsonDocument::fromJson(bytes).object();
    const QJsonArray quotes = body.value(QLatin1StringView("quotes")).toArray();
    // One time serves the whole batch, in whole seconds as the bars carry it: 1700000000999 ms
    // gives 1700000000.
    const int64_t nowSeconds = nowMs_() / 1000;
    for (const QJsonValue& quote : quotes)
        ingestQuote(quote.toObject(), nowSeconds);
}

// Asks for no more bars than the test needs, however long the series is. An engine error reads as
// not filled, so ingestQuote goes on to its write, where a further refusal is caught as well.
bool BarFeed::seriesFilled(uint64_t seriesId) const
{
    try {
        return engine_->getDecimatedBars(kDecimatedProbeBars, seriesId).size() >= kDecimatedProbeBars;
    } catch (const EngineError&) {
        return false;
    }
}

// One or two synthetic bars, written only while the series holds fewer than three.
void BarFeed::ingestQuote(const QJsonObject& quote, int64_t nowSeconds)
{
    const QString symbol = quote.value(QLatin1StringView("symbol")).toString();
    const double last = number(quote, QLatin1StringView("last"));
    // The last price is both the close and the fallback for open, high and low, so without one
    // above 0 there is no bar to build.
    if (symbol.isEmpty() || last <= 0.0)
        return;
    const uint64_t seriesId = fnv1a64(symbol);
    if (seriesFilled(seriesId))
        return;
    const double prevClose = number(quote, QLatin1StringView("prev_close"));
    const EngineBar today{.time = nowSeconds,
                          .open = priceOrLast(number(quote, QLatin1StringView("open")), last),
                          .high = priceOrLast(number(quote, QLatin1StringView("high")), last),
                          .low = priceOrLast(number(quote, QLatin1StringView("low")), last),
                          .close = last,
                          .volume = number(quote, QLatin1StringView("volume")),
                          .aux1 = 0.0,
                          .aux2 = 0.0};
    if (!readableBar(today))
        return;
    std::vector<EngineBar> bars;
    // The older bar goes first. With last 101 and prev_close 100 at time T, the series gets a flat
    // bar of 100 at T - 86400 and then today's bar closing at 101; without a previous close it
    // gets today's alone.
    if (prevClose > 0.0)
        bars.push_back(flatBar(nowSeconds - kDaySeconds, prevClose));
    bars.push_back(today);
    try {
        engine_->ingestBars(seriesId, bars);
    } catch (const EngineError&) {
        return;
    }
    // As with history, the cached copies go before the signal is sent.
    BarCache::instance().forgetSeries(seriesId);
    emit barsIngested(symbol, static_cast<int>(bars.size()));
}

} // namespace veltrane
