// Board 6's data: the bracketed live trades of the filter, the recorded one-minute bars
// after each entry from the backend, and each trade held to its bracket on them (kept for
// the life of the view).
#include "journal/JournalAnalyticsView.h"

#include "journal/TradeStore.h"
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/Symbols.h"
#include "services/BackendAddress.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kMaxBarItems = 200;
constexpr int kMaxBarInFlight = 3;
constexpr int kBarsTimeoutMs = 15000;
constexpr int64_t kBarsReachMs = 21600000; // six hours after the entry
constexpr int64_t kMinuteMs = 60000;
// A time above this bound is taken as milliseconds and a smaller one as seconds, so 1700000000
// becomes 1700000000000 while 1700000000000 stays as it is.
constexpr double kMillisecondTimes = 1e12;
const QString kMinuteBarsPath = QStringLiteral("/api/chart");

bool isPlanLevel(double price)
{
    return std::isfinite(price) && price > 0.0;
}

// Both planned prices are part of the key, so a trade whose bracket is edited misses the cache and
// is replayed against its new levels instead of showing the old outcome.
QString planKey(const JournalTrade& trade)
{
    return QStringLiteral("%1:%2:%3:%4")
        .arg(QString::number(trade.id), QString::number(trade.openMs), QString::number(trade.plannedTarget, 'g', 12),
             QString::number(trade.plannedStop, 'g', 12));
}

// A body that is not JSON, or has no "ohlc" array, gives an empty list rather than an error, and a
// field missing from a bar reads as 0.
QList<MinuteBar> minuteBarsOf(const QByteArray& body)
{
    const QJsonArray ohlc = QJsonDocument::fromJson(body).object().value(QStringLiteral("ohlc")).toArray();
    QList<MinuteBar> bars;
    bars.reserve(ohlc.size());
    for (const QJsonValue& value : ohlc) {
        const QJsonObject bar = value.toObject();
        const double time = bar.value(QStringLiteral("time")).toDouble();
        const double ms = time > kMillisecondTimes ? time : time * 1000.0;
        // Saturate: a time past the int64 range cannot be a minute of the tape.
        const int64_t timeMs = std::isfinite(ms) && std::abs(ms) < 9.2e18 ? int64_t(ms) : 0;
        bars.append({timeMs, bar.value(QStringLiteral("open")).toDouble(), bar.value(QStringLiteral("high")).toDouble(),
                     bar.value(QStringLiteral("low")).toDouble(), bar.value(QStringLiteral("close")).toDouble()});
    }
    // The result is in ascending time whatever order the reply had; bars of the same minute keep
    // their reply order.
    std::stable_sort(bars.begin(), bars.end(), [](const MinuteBar& a, const MinuteBar& b) { return a.unixMs < b.unixMs; });
    return bars;
}

} // namespace

namespace analytics {

QString minuteBarsPath(const QString& symbol, int64_t fromS, int64_t toS)
{
    if (symbol.isEmpty() || hasControlChar(symbol))
        return {};
    QUrlQuery query;
    // Encoded before it enters the query, so a symbol's own delimiters cannot split it: "A&B"
    // travels as "A%26B" and stays one value.
    query.addQueryItem(QStringLiteral("symbol"), QString::fromLatin1(QUrl::toPercentEncoding(symbol)));
    query.addQueryItem(QStringLiteral("resolution"), QStringLiteral("1m"));
    query.addQueryItem(QStringLiteral("from"), QString::number(fromS));
    query.addQueryItem(QStringLiteral("to"), QString::number(toS));
    return kMinuteBarsPath + u'?' + query.query(QUrl::FullyEncoded);
}

} // namespace analytics

// Requests already out are not cancelled. Raising the generation disowns them: their handlers
// compare the number they captured with the current one and return early.
void JournalAnalyticsView::startBarFetch()
{
    ++barGeneration;
    barItems.clear();
    barNextIndex = 0;
    // Can restart from zero because replies of an older generation return before they reach the
    // decrement.
    barInFlight = 0;
    barFailures = 0;
    barPending = false;

    TradeFilter closedOnly = filter;
    closedOnly.includeOpen = false;
    const QList<JournalTrade> trades = TradeStore::instance().trades(closedOnly);
    for (const JournalTrade& trade : trades) {
        // One usable level, target or stop, is enough to keep a trade; only a trade with neither
        // is passed over here.
        if (!isLiveJournalTrade(trade) || (!isPlanLevel(trade.plannedTarget) && !isPlanLevel(trade.plannedStop))
            || trade.entryFills.isEmpty() || trade.isOpen())
            continue;
        BarItem item;
        item.trade = trade;
        item.key = planKey(trade);
        // A cached trade needs no request. A failed one was never cached, so it is asked for again
        // the next time a fetch starts.
        item.answered = barCache.contains(item.key);
        barItems.append(item);
        if (barItems.size() >= kMaxBarItems)
            break;
    }
    // Runs before the requests so that outcomes already in the cache show without waiting for the
    // backend.
    rebuildPlanOutcomes();
    pumpBarRequests();
}

// Not a plain getter: when a filter change is still pending it starts the fetch first, so the
// count belongs to the current filter.
int JournalAnalyticsView::barItemCount()
{
    if (barPending)
        startBarFetch();
    return int(barItems.size());
}

void JournalAnalyticsView::pumpBarRequests()
{
    if (barRequestsOff)
        return;
    // Keeps up to three requests out. Answered items are stepped over without using a slot, and
    // the reply handlers call back here to fill the slot they free.
    while (barInFlight < kMaxBarInFlight && barNextIndex < barItems.size()) {
        const int index = barNextIndex++;
        if (barItems.at(index).answered)
            continue;
        ++barInFlight;
        issueBars(index);
    }
}

void JournalAnalyticsView::issueBars(int index)
{
    const JournalTrade& trade = barItems.at(index).trade;
    auto* fetcher = new PanelDataFetcher(this);
    const int generation = barGeneration;
    connect(fetcher, &PanelDataFetcher::fetched, this, [this, fetcher, generation, index](const QByteArray& body) {
        fetcher->deleteLater();
        ingestBars(generation, index, body);
    });
    // Marks the item answered although nothing is cached, so the failure is counted once and the
    // queue moves on instead of retrying within the same generation.
    const auto fail = [this, fetcher, generation, index](const QString&) {
        fetcher->deleteLater();
        if (generation != barGeneration || index < 0 || index >= barItems.size())
            return;
        barInFlight = std::max(0, barInFlight - 1);
        barItems[index].answered = true;
        ++barFailures;
        rebuildPlanOutcomes();
        pumpBarRequests();
    };
    connect(fetcher, &PanelDataFetcher::failed, this, fail);

    const QString root = futuresFamilyRoot(trade.symbol);
    // Rounds down to the start of the entry's minute, in seconds: an entry at 90500 ms gives 1 *
    // 60 = 60.
    const int64_t fromS = trade.openMs / kMinuteMs * 60;
    // The window ends now or six hours after the entry, whichever comes first, and spans at least
    // one minute. An entry at 100 s read at 110 s starts at 60 and would end at 110, so the end is
    // moved to 120.
    int64_t toS = std::min<int64_t>(QDateTime::currentMSecsSinceEpoch(), trade.openMs + kBarsReachMs) / 1000;
    if (toS < fromS + 60)
        toS = fromS + 60;
    const QString path = analytics::minuteBarsPath(root.isEmpty() ? trade.symbol : root, fromS, toS);
    // Queued so that the failure runs from the event loop; called directly, it would re-enter
    // pumpBarRequests from inside its own loop.
    if (path.isEmpty()) {
        // A symbol that cannot travel in a query is never sent; it counts as not fetched.
        QMetaObject::invokeMethod(fetcher, [fail] { fail(QStringLiteral("unusable symbol")); }, Qt::QueuedConnection);
        return;
    }
    fetcher->fetch(path, kBarsTimeoutMs);
}

void JournalAnalyticsView::ingestBars(int generation, int index, const QByteArray& body)
{
    if (generation != barGeneration || index < 0 || index >= barItems.size())
        return;
    barInFlight = std::max(0, barInFlight - 1);
    BarItem& item = barItems[index];
    item.answered = true;
    // The replay is cached even when the body held no bars, so an unreadable reply is not
    // requested again for the same key.
    barCache.insert(item.key, replayPlan(item.trade, minuteBarsOf(body), tickSizeForSymbol(item.trade.symbol)));
    rebuildPlanOutcomes();
    pumpBarRequests();
}

// Follows the order of the items, not the order in which replies arrived, so the outcomes keep the
// store's trade order; items without a cached replay are left out.
void JournalAnalyticsView::rebuildPlanOutcomes()
{
    planOutcomes.clear();
    for (const BarItem& item : std::as_const(barItems)) {
        const auto cached = barCache.constFind(item.key);
        if (cached != barCache.cend())
            planOutcomes.append(*cached);
    }
    planSummary = summarizePlanReplays(planOutcomes);
    if (isVisible())
        update();
}

int64_t JournalAnalyticsView::planTime(int index) const
{
    return index >= 0 && index < barItems.size() ? barItems.at(index).trade.openMs : 0;
}

} // namespace veltrane
