// Board 5's data: the live fills of the filter, the recorded book around each of them from
// the backend, their grades (kept for the life of the view) and the summary the board paints.
#include "journal/JournalAnalyticsView.h"

#include "journal/TradeStore.h"
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/Symbols.h"
#include "services/BackendAddress.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

// The cap counts fills, not trades, so startBookFetch can stop partway through a trade: with 399
// items held, a trade with two entry fills adds only its first.
constexpr int kMaxBookItems = 400;
// Shared by both kinds of depth request, top of book and placement, through the one counter
// bookInFlight.
constexpr int kMaxBookInFlight = 3;
constexpr int kBookTimeoutMs = 15000;
// Both edges are offsets from the fill: a fill at 100000 ms asks for snapshots from 97000 to
// 161000.
constexpr int64_t kTopBeforeMs = 3000;
constexpr int64_t kTopAfterMs = 61000;
// Offsets from the order's placement, not from the fill.
constexpr int64_t kPlacementBeforeMs = 1500;
constexpr int64_t kPlacementAfterMs = 500;
// The order behind a fill may have rested since before the session's first fill.
constexpr int64_t kEventsLookBackMs = 25200000;
const QString kSimAccount = QStringLiteral("SIM");
const QString kReplayAccountMark = QStringLiteral("REPLAY");
const QString kAssistantPaperNote = QStringLiteral("Tavrin duza, paper.");
const QString kSimulatedLegSource = QStringLiteral("SIM_THEO");
const QString kDepthPath = QStringLiteral("/api/depth");

// Price is read from "p" and size from "s"; an absent key reads as 0.0. The array's order is kept,
// so a caller that needs the best price first sorts afterwards.
QList<BookLevel> depthLevels(const QJsonArray& levels)
{
    QList<BookLevel> out;
    out.reserve(levels.size());
    for (const QJsonValue& value : levels) {
        const QJsonObject level = value.toObject();
        out.append({level.value(QStringLiteral("p")).toDouble(), level.value(QStringLiteral("s")).toDouble()});
    }
    return out;
}

// A body that is not valid JSON, or that holds no snapshots array, comes out as an empty array, so
// the ingest methods loop zero times instead of handling an error.
QJsonArray depthSnapshots(const QByteArray& body)
{
    return QJsonDocument::fromJson(body).object().value(QStringLiteral("snapshots")).toArray();
}

} // namespace

// SIM must be the whole trimmed account name, in any case, while REPLAY may stand anywhere in it:
// " sim " and "Replay-3" are both turned down, and so is a blank account. A trade without entry
// fills passes the last test, because none_of is true for an empty range.
bool isLiveJournalTrade(const JournalTrade& trade)
{
    const QString account = trade.account.trimmed();
    if (account.isEmpty() || account.compare(kSimAccount, Qt::CaseInsensitive) == 0
        || account.contains(kReplayAccountMark, Qt::CaseInsensitive) || trade.note.contains(kAssistantPaperNote))
        return false;
    return std::none_of(trade.entryFills.cbegin(), trade.entryFills.cend(),
                        [](const JournalFill& fill) { return fill.source == kSimulatedLegSource; });
}

namespace analytics {

QString depthPath(const QString& root, int64_t fromMs, int64_t toMs, int levels)
{
    if (root.isEmpty() || hasControlChar(root))
        return {};
    QUrlQuery query;
    // The root is encoded before it is added, since QUrlQuery leaves delimiters to its caller:
    // "A&B" goes out as symbol=A%26B, where a bare & would begin another parameter.
    query.addQueryItem(QStringLiteral("symbol"), QString::fromLatin1(QUrl::toPercentEncoding(root)));
    query.addQueryItem(QStringLiteral("from"), QString::number(fromMs));
    query.addQueryItem(QStringLiteral("to"), QString::number(toMs));
    query.addQueryItem(QStringLiteral("levels"), QString::number(levels));
    return kDepthPath + u'?' + query.query(QUrl::FullyEncoded);
}

} // namespace analytics

// The loader is used at the next startBookFetch. Without one no placement becomes known, and fills
// are graded from the top of book alone.
void JournalAnalyticsView::setSessionEventsLoader(SessionEventsLoader loader)
{
    sessionEventsLoader_ = std::move(loader);
}

// Stops new requests only: replies already on their way are still ingested, and startBookFetch
// still builds its items and a summary from cached grades.
void JournalAnalyticsView::disableFetching()
{
    bookRequestsOff = true;
    barRequestsOff = true;
}

// Restarts the whole pass: builds one item per fill, asks for the order events, then lets
// pumpBookRequests send the depth requests. Each reply updates bookCache, rebuilds the summary and
// pumps again, which keeps the queue moving without a timer.
void JournalAnalyticsView::startBookFetch()
{
    // Replies to the previous pass carry the old number and are dropped, so they can neither write
    // into the new items by index nor lower the counter that is reset just below.
    ++bookGeneration;
    bookItems.clear();
    bookNextIndex = 0;
    bookInFlight = 0;
    bookFailures = 0;
    bookPending = false;
    bookEventsApplied = false;

    // Works on a copy, so the view's own filter keeps its setting for open trades.
    TradeFilter closedOnly = filter;
    closedOnly.includeOpen = false;
    const QList<JournalTrade> trades = TradeStore::instance().trades(closedOnly);
    for (const JournalTrade& trade : trades) {
        if (bookItems.size() >= kMaxBookItems)
            break;
        if (!isLiveJournalTrade(trade))
            continue;
        const QString root = futuresFamilyRoot(trade.symbol);
        const double tick = tickSizeForSymbol(trade.symbol);
        // A multiplier stored on the trade wins; zero or less falls back to the value looked up by
        // symbol.
        const double pointValue = trade.multiplier > 0.0 ? trade.multiplier : pointValueFor(trade.symbol);
        // The pairs hold pointers, so the fill lists are not copied. Entries are queued before
        // exits.
        for (const auto& [fills, letter] : {std::pair{&trade.entryFills, u'e'}, std::pair{&trade.exitFills, u'x'}}) {
            for (qsizetype i = 0; i < fills->size() && bookItems.size() < kMaxBookItems; ++i) {
                BookItem item;
                item.tradeId = trade.id;
                item.fill = fills->at(i);
                item.symbol = trade.symbol;
                item.root = root;
                // The second entry fill of trade 12 at 5000 ms gets the key "12:e:1:5000". The
                // letter keeps an entry and an exit with the same index and time apart, and the
                // key carries no generation, so grades survive a restart of the pass.
                item.key = QStringLiteral("%1:%2:%3:%4").arg(QString::number(trade.id), QChar(letter),
                                                             QString::number(i), QString::number(item.fill.unixMs));
                item.tickSize = tick;
                item.pointValue = pointValue;
                item.cachedAtStart = bookCache.contains(item.key);
                // Marked as answered when there is nothing to ask: either no root to query by, or
                // a grade is already cached.
                item.topAnswered = root.isEmpty() || item.cachedAtStart;
                bookItems.append(item);
            }
        }
    }

    if (!bookItems.isEmpty() && sessionEventsLoader_) {
        // The items follow trade order, entries before exits, so the time range has to be searched
        // for rather than read off the ends.
        int64_t earliest = bookItems.first().fill.unixMs;
        int64_t latest = earliest;
        for (const BookItem& item : std::as_const(bookItems)) {
            earliest = std::min(earliest, item.fill.unixMs);
            latest = std::max(latest, item.fill.unixMs);
        }
        const int generation = bookGeneration;
        // The look-back of 25200000 ms is seven hours before the earliest fill. The items are
        // complete by now, so even a loader that answers at once finds them all.
        sessionEventsLoader_(earliest - kEventsLookBackMs, latest, this,
                             [this, generation](QList<RecordedOrderEvent> events) {
                                 applySessionEvents(generation, events);
                             });
    }
    rebuildBookSummary();
    pumpBookRequests();
}

void JournalAnalyticsView::applySessionEvents(int generation, const QList<RecordedOrderEvent>& events)
{
    // Events count once per pass; a second delivery or one from an earlier pass changes nothing.
    if (generation != bookGeneration || bookEventsApplied)
        return;
    bookEventsApplied = true;
    for (BookItem& item : bookItems) {
        if (item.root.isEmpty())
            continue;
        const OrderIntentMatch match = findOrderIntent({item.fill.unixMs, item.fill.price, item.fill.qty},
                                                       item.symbol, item.tickSize, events);
        // Exactly one matching order is needed. With two candidates the placement time would be a
        // guess, so the item stays without one.
        if (!match.found || match.matches != 1)
            continue;
        item.placementKnown = true;
        item.placementMs = match.eventMs;
        // A fill whose grade was cached when the pass began gets no placement request.
        item.placementAnswered = item.cachedAtStart;
    }
    pumpBookRequests();
}

// Not a plain getter: when a fetch is pending, asking for the count starts it, so that the number
// belongs to the current filter.
int JournalAnalyticsView::bookItemCount()
{
    if (bookPending)
        startBookFetch();
    return int(bookItems.size());
}

void JournalAnalyticsView::pumpBookRequests()
{
    if (bookRequestsOff)
        return;
    // Placements found after their top of book came back wait for a free slot here.
    for (int i = 0; i < bookItems.size() && bookInFlight < kMaxBookInFlight; ++i) {
        const BookItem& item = bookItems.at(i);
        // The cached grade must exist first, because the placement reply only fills in fields of
        // it. After a failed top request there is no grade, and no placement is asked for.
        if (item.topAnswered && !item.placementIssued && bookCache.contains(item.key))
            requestPlacementBook(i);
    }
    while (bookInFlight < kMaxBookInFlight && bookNextIndex < bookItems.size()) {
        // The index only moves forward, so within a pass each item is considered once for its top
        // of book.
        const int index = bookNextIndex++;
        if (bookItems.at(index).topAnswered)
            continue;
        // Counted before the request goes out, so the slot is already taken whenever the reply
        // handler gives it back.
        ++bookInFlight;
        issueTopOfBook(index);
    }
}

void JournalAnalyticsView::issueTopOfBook(int index)
{
    const BookItem& item = bookItems.at(index);
    auto* fetcher = new PanelDataFetcher(this);
    const int generation = bookGeneration;
    connect(fetcher, &PanelDataFetcher::fetched, this, [this, fetcher, generation, index](const QByteArray& body) {
        // Released ahead of the generation test, so fetchers from an earlier pass are freed too;
        // deleteLater is needed because the fetcher is still emitting the signal.
        fetcher->deleteLater();
        ingestTopOfBook(generation, index, body);
    });
    connect(fetcher, &PanelDataFetcher::failed, this, [this, fetcher, generation, index](const QString&) {
        fetcher->deleteLater();
        if (generation != bookGeneration || index < 0 || index >= bookItems.size())
            return;
        bookInFlight = std::max(0, bookInFlight - 1);
        // A failed request is not repeated in this pass. Nothing is cached for it, so the next
        // startBookFetch asks again.
        bookItems[index].topAnswered = true;
        ++bookFailures;
        rebuildBookSummary();
        pumpBookRequests();
    });
    fetcher->fetch(analytics::depthPath(item.root, item.fill.unixMs - kTopBeforeMs, item.fill.unixMs + kTopAfterMs, 1),
                   kBookTimeoutMs);
}

// Reached from the pump and straight from ingestTopOfBook. The latter has just given back its own
// slot, so taking one here without testing the limit keeps the count within it.
void JournalAnalyticsView::requestPlacementBook(int index)
{
    if (bookRequestsOff || index < 0 || index >= bookItems.size())
        return;
    BookItem& item = bookItems[index];
    if (!item.placementKnown || item.placementAnswered || item.placementIssued)
        return;
    item.placementIssued = true;
    ++bookInFlight;
    auto* fetcher = new PanelDataFetcher(this);
    const int generation = bookGeneration;
    connect(fetcher, &PanelDataFetcher::fetched, this, [this, fetcher, generation, index](const QByteArray& body) {
        fetcher->deleteLater();
        ingestBookWindow(generation, index, body);
    });
    connect(fetcher, &PanelDataFetcher::failed, this, [this, fetcher, generation, index](const QString&) {
        fetcher->deleteLater();
        if (generation != bookGeneration || index < 0 || index >= bookItems.size())
            return;
        bookInFlight = std::max(0, bookInFlight - 1);
        bookItems[index].placementAnswered = true;
        pumpBookRequests();
    });
    fetcher->fetch(analytics::depthPath(item.root, item.placementMs - kPlacementBeforeMs,
                                        item.placementMs + kPlacementAfterMs, 20),
                   kBookTimeoutMs);
}

void JournalAnalyticsView::ingestTopOfBook(int generation, int index, const QByteArray& body)
{
    if (generation != bookGeneration || index < 0 || index >= bookItems.size())
        return;
    bookInFlight = std::max(0, bookInFlight - 1);
    BookItem& item = bookItems[index];
    item.topAnswered = true;

    QList<TopOfBookQuote> quotes;
    for (const QJsonValue& value : depthSnapshots(body)) {
        const QJsonObject snapshot = value.toObject();
        const QJsonArray bids = snapshot.value(QStringLiteral("bids")).toArray();
        const QJsonArray asks = snapshot.value(QStringLiteral("asks")).toArray();
        // A quote needs both sides, so one-sided snapshots are passed over.
        if (bids.isEmpty() || asks.isEmpty())
            continue;
        const double t = snapshot.value(QStringLiteral("t")).toDouble();
        if (!std::isfinite(t))
            continue;
        // The request asks for one level, so the first entry of each side is taken as its best
        // price.
        quotes.append({int64_t(t), bids.first().toObject().value(QStringLiteral("p")).toDouble(),
                       asks.first().toObject().value(QStringLiteral("p")).toDouble()});
    }
    std::stable_sort(quotes.begin(), quotes.end(),
                     [](const TopOfBookQuote& a, const TopOfBookQuote& b) { return a.unixMs < b.unixMs; });
    const FillPoint fill{item.fill.unixMs, item.fill.price, item.fill.qty};
    bookCache.insert(item.key,
                     gradeFill(fill, item.tradeId, item.symbol, item.root, quotes, item.tickSize, item.pointValue));

    // Covers events that arrived before this reply; when they arrive later, the pump picks the
    // placement up.
    if (item.placementKnown && !item.placementAnswered)
        requestPlacementBook(index);
    rebuildBookSummary();
    pumpBookRequests();
}

void JournalAnalyticsView::ingestBookWindow(int generation, int index, const QByteArray& body)
{
    if (generation != bookGeneration || index < 0 || index >= bookItems.size())
        return;
    bookInFlight = std::max(0, bookInFlight - 1);
    BookItem& item = bookItems[index];
    item.placementAnswered = true;

    bool found = false;
    int64_t bestMs = 0;
    QJsonObject best;
    for (const QJsonValue& value : depthSnapshots(body)) {
        const QJsonObject snapshot = value.toObject();
        const double t = snapshot.value(QStringLiteral("t")).toDouble();
        if (!std::isfinite(t))
            continue;
        const auto ms = int64_t(t);
        // Keeps the newest snapshot at or before the placement. For a placement at 10000 ms,
        // snapshots at 9200, 9900 and 10100 give 9900; anything older than 8500 is refused, and of
        // two with equal times the later one in the reply wins.
        if (ms < item.placementMs - kPlacementBeforeMs || ms > item.placementMs || (found && ms < bestMs))
            continue;
        found = true;
        bestMs = ms;
        best = snapshot;
    }
    const auto cached = bookCache.find(item.key);
    if (found && cached != bookCache.end()) {
        BookSnapshot book;
        book.unixMs = bestMs;
        book.bids = depthLevels(best.value(QStringLiteral("bids")).toArray());
        book.asks = depthLevels(best.value(QStringLiteral("asks")).toArray());
        // Best price first on both sides: bids from the highest down, asks from the lowest up.
        std::stable_sort(book.bids.begin(), book.bids.end(),
                         [](const BookLevel& a, const BookLevel& b) { return a.price > b.price; });
        std::stable_sort(book.asks.begin(), book.asks.end(),
                         [](const BookLevel& a, const BookLevel& b) { return a.price < b.price; });
        // A positive quantity means a buy. Without a usable snapshot the grade keeps what
        // gradeFill gave it.
        cached->queueAhead = queueAheadAtPrice(item.fill.qty > 0, item.fill.price, book, item.tickSize);
        // Placed at 10000 and filled at 14500 gives 4500 ms.
        cached->restingMs = item.fill.unixMs - item.placementMs;
    }
    rebuildBookSummary();
    pumpBookRequests();
}

void JournalAnalyticsView::rebuildBookSummary()
{
    QList<FillQuality> grades;
    grades.reserve(bookItems.size());
    for (const BookItem& item : std::as_const(bookItems)) {
        // A fill without a root can never be graded, yet it enters the summary with its bare
        // facts. Fills still waiting, or whose request failed, are left out.
        if (item.root.isEmpty()) {
            FillQuality bare;
            bare.tradeId = item.tradeId;
            bare.fillMs = item.fill.unixMs;
            bare.symbol = item.symbol;
            bare.qty = item.fill.qty;
            bare.price = item.fill.price;
            grades.append(bare);
            continue;
        }
        const auto cached = bookCache.constFind(item.key);
        if (cached != bookCache.cend())
            grades.append(*cached);
    }
    bookSummary = summarizeFillQuality(grades);
    if (isVisible())
        update();
}

// These accessors take any index; one out of range gives zero, an empty string or false.
int64_t JournalAnalyticsView::fillJobTime(int index) const
{
    return index >= 0 && index < bookItems.size() ? bookItems.at(index).fill.unixMs : 0;
}

int64_t JournalAnalyticsView::fillJobPlacedTime(int index) const
{
    return index >= 0 && index < bookItems.size() ? bookItems.at(index).placementMs : 0;
}

QString JournalAnalyticsView::fillJobBookKey(int index) const
{
    // Returns the root, not the cache key, so fills of the same root share one value.
    return index >= 0 && index < bookItems.size() ? bookItems.at(index).root : QString();
}

bool JournalAnalyticsView::fillJobHasLoggedLimit(int index) const
{
    return index >= 0 && index < bookItems.size() && bookItems.at(index).placementKnown;
}

} // namespace veltrane
