#include "journal/TradeStore.h"

#include "journal/JournalChipPalette.h"
#include "journal/JournalDb.h"
#include "marketdata/AverageFillPrice.h"
#include "marketdata/DepthBook.h"
#include "marketdata/SideText.h"
#include "marketdata/Symbols.h"
#include "services/Logger.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

namespace veltrane {
namespace {

// A text for a log line, converted only when the line is written.
struct StoreLogText {
    const QString& text;
};

} // namespace
} // namespace veltrane

template <>
struct fmt::formatter<veltrane::StoreLogText> : fmt::formatter<std::string_view> {
    auto format(const veltrane::StoreLogText& value, format_context& ctx) const
    {
        const QByteArray utf8 = value.text.toUtf8();
        return fmt::formatter<std::string_view>::format(std::string_view(utf8.constData(), std::size_t(utf8.size())),
                                                        ctx);
    }
};

namespace veltrane {

namespace {

constexpr char kReversalRestKeySuffix[] = "/rest";

const QString kSimAccount = QStringLiteral("SIM");

// A planned price the trader did not give, or gave as nonsense, is no plan.
double plannedOrNaN(double price)
{
    return std::isfinite(price) && price > 0.0 ? price : kJournalNaN;
}

int64_t wallClockNow()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Most round trips take one entry and one exit: the first fill of a side gets a list of
// exactly one, where a list's own growth would allocate room for two.
void appendTripFill(QList<JournalFill>& fills, const JournalFill& fill)
{
    if (fills.isEmpty())
        fills.reserve(1);
    fills.append(fill);
}

// A symbol of blanks would key a trip that no symbol ever matches again.
bool fillValuesReadable(const QString& symbol, int32_t qty, double price, double fee, double intentPrice)
{
    return qty >= 1 && std::isfinite(price) && price > 0.0 && std::isfinite(fee) && std::isfinite(intentPrice)
           && !symbol.trimmed().isEmpty();
}

} // namespace

TradeStore& TradeStore::instance()
{
    static TradeStore* store = new TradeStore;
    return *store;
}

TradeStore::TradeStore()
    : wallClock_(&wallClockNow)
{
    undoTimer_.setSingleShot(true);
    undoTimer_.setInterval(kUndoWindowMs);
    connect(&undoTimer_, &QTimer::timeout, this, &TradeStore::commitPendingDelete);
    retryTimer_.setInterval(kRetryIntervalMs);
    connect(&retryTimer_, &QTimer::timeout, this, &TradeStore::retryPendingCloses);
    markTimer_.setSingleShot(true);
    markTimer_.setTimerType(Qt::PreciseTimer);
    connect(&markTimer_, &QTimer::timeout, this, &TradeStore::tellUntoldMarks);

    const bool dbOpen = JournalDb::instance().open();
    if (dbOpen) {
        loadFromDatabase();
        restoreOpenTrips();
        startWriter();
    } else {
        // Read before this run appends its own held closes to the same file.
        earlierHeldCloses();
    }
    // Held closes must reach the recovery file at quit even when the database never opened.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &TradeStore::quitFlush);

    if (tags_.isEmpty()) {
        defaultTagTaxonomy(tagGroups_, tags_);
        if (!dbOpen) {
            logFormat(LogLevel::Warn,
                      "Journal: DB unavailable — using the in-memory default tag taxonomy ({} tags, session-only)",
                      tags_.size());
        }
    }
}

QString TradeStore::tripKey(const QString& account, const QString& symbol, const QString& book)
{
    QString key = account.trimmed().toUpper() + QLatin1Char('|') + symbol.trimmed().toUpper();
    const QString trimmedBook = book.trimmed();
    if (!trimmedBook.isEmpty())
        key += QLatin1Char('|') + trimmedBook;
    return key;
}

namespace {

// `text` trimmed and in upper case, as QString's trimmed().toUpper() gives it, appended.
void appendTrimmedUpper(QString& out, const QString& text)
{
    const QStringView view = QStringView(text).trimmed();
    const bool ascii = std::all_of(view.begin(), view.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii) {
        out += view.toString().toUpper();
        return;
    }
    // Written in place: appending a character at a time checks the capacity each time.
    const qsizetype at = out.size();
    out.resize(at + view.size());
    std::transform(view.begin(), view.end(), out.data() + at,
                   [](QChar c) { return c >= u'a' && c <= u'z' ? QChar(c.unicode() - (u'a' - u'A')) : c; });
}

} // namespace

const QString& TradeStore::tripKeyOf(const QString& account, const QString& symbol, const QString& book)
{
    // Kept at its capacity while no trip holds it; the one a new trip keys on is copied.
    tripKeyBuffer_.resize(0);
    appendTrimmedUpper(tripKeyBuffer_, account);
    tripKeyBuffer_ += QLatin1Char('|');
    appendTrimmedUpper(tripKeyBuffer_, symbol);
    const QStringView trimmedBook = QStringView(book).trimmed();
    if (!trimmedBook.isEmpty()) {
        tripKeyBuffer_ += QLatin1Char('|');
        tripKeyBuffer_ += trimmedBook;
    }
    return tripKeyBuffer_;
}

const QString& TradeStore::trimmedUpperOf(TrimmedUpperText& last, const QString& text)
{
    if (last.text.isNull() || text != last.text) {
        last.text = text;
        last.upper = text.trimmed().toUpper();
    }
    return last.upper;
}

const TradeStore::SymbolFacts& TradeStore::symbolFactsOf(const QString& symbol)
{
    auto it = symbolFacts_.constFind(symbol);
    if (it == symbolFacts_.cend())
        it = symbolFacts_.insert(symbol, SymbolFacts{symbol.trimmed().toUpper(), pointValueFor(symbol)});
    return *it;
}

QString TradeStore::importDedupKey(const QString& source, const QString& importKey)
{
    return source + QChar(0x1f) + importKey;
}

bool TradeStore::recordFill(const QString& symbol, const QString& side, int32_t qty, double price, double fee,
                            const QString& orderId, double intentPrice, const QString& account, int64_t timeMs,
                            const QString& source, const QString& importKey, int32_t feeSource,
                            const QString& book)
{
    if (refuseFills_ || !fillValuesReadable(symbol, qty, price, fee, intentPrice))
        return false;
    const std::optional<bool> isBuy = sideTextIsBuy(side);
    if (!isBuy) {
        logFormat(LogLevel::Warn, "Journal fill refused — unknown side \"{}\" for {}", side.toStdString(),
                  symbol.trimmed().toUpper().toStdString());
        return false;
    }
    // Only a fill that will be booked may claim its key.
    if (!importKey.isEmpty()) {
        if (importKeyTaken(source, importKey))
            return false;
        sessionImportKeys_.insert(importDedupKey(source, importKey));
    }

    int32_t q = *isBuy ? qty : -qty;
    // The key's text shared with the open trip's own, or with the store's set of keys when
    // the fill opens one: a receiver of the signals below may record a fill and refill the
    // buffer.
    const QString& lookup = tripKeyOf(account, symbol, book);
    auto it = openTrips_.find(lookup);
    const QString key = it != openTrips_.end() ? it.key() : *tripKeys_.insert(lookup);
    const double feePerUnit = fee / qty;
    JournalFill fill;
    fill.unixMs = timeMs;
    fill.price = price;
    fill.orderId = orderId;
    fill.intentPrice = intentPrice;
    fill.source = source;
    fill.importKey = importKey;
    fill.feeSource = feeSource;

    for (;;) {
        if (it == openTrips_.end()) {
            fill.qty = q;
            fill.fee = feePerUnit * std::abs(q);
            openTripWith(key, account, symbol, book, fill);
            break;
        }
        if ((it->posQty > 0) == (q > 0)) {
            fill.qty = q;
            fill.fee = fee;
            scaleIn(*it, fill);
            break;
        }
        const int32_t size = std::min(std::abs(it->posQty), std::abs(q));
        const int32_t c = q > 0 ? size : -size;
        fill.qty = c;
        fill.fee = feePerUnit * size;
        reduce(key, *it, fill);
        if (c == q)
            break;
        // A reversal: the rest opens the other way under the same key. Found again: the
        // receivers of the close may have recorded fills of their own.
        q -= c;
        it = openTrips_.find(key);
        // The rest is a row of its own in the database, which takes an import key once.
        if (!fill.importKey.isEmpty())
            fill.importKey = reversalRestKey(importKey);
    }
    return true;
}

QString TradeStore::reversalRestKey(const QString& importKey)
{
    return importKey + QLatin1String(kReversalRestKeySuffix);
}

bool TradeStore::acceptsFill(const QString& symbol, const QString& side, int32_t qty, double price, double fee,
                             double intentPrice, const QString& source, const QString& importKey) const
{
    return !refuseFills_ && fillValuesReadable(symbol, qty, price, fee, intentPrice) && sideTextIsBuy(side)
           && (importKey.isEmpty() || !importKeyTaken(source, importKey));
}

bool TradeStore::importKeyTaken(const QString& source, const QString& importKey) const
{
    const QString dedupKey = importDedupKey(source, importKey);
    return knownImportKeys_.contains(dedupKey) || sessionImportKeys_.contains(dedupKey);
}

void TradeStore::recordFill(const QString& symbol, const QString& side, int32_t qty, double price, double fee,
                            const QString& orderId, double intentPrice, const QString& account, int32_t feeSource,
                            const QString& book)
{
    recordFill(symbol, side, qty, price, fee, orderId, intentPrice, account, depthClockMs(), QString(), QString(),
               feeSource, book);
}

void TradeStore::openTripWith(const QString& key, const QString& account, const QString& symbol,
                              const QString& book, const JournalFill& fill)
{
    // Made in place: a JournalTrade moved by construction is copied.
    const auto it = openTrips_.insert(key, OpenTrip{});
    OpenTrip& trip = *it;
    JournalTrade& trade = trip.trade;
    trade.id = nextProvisionalId_--;
    trip.book = book.trimmed();
    trip.key = key;
    trade.account = trimmedUpperOf(upperAccount_, account);
    const SymbolFacts& facts = symbolFactsOf(symbol);
    trade.symbol = facts.upper;
    trade.direction = fill.qty > 0 ? 1 : -1;
    trade.multiplier = facts.multiplier;
    trade.openMs = fill.unixMs;
    appendTripFill(trade.entryFills, fill);
    trade.fees += fill.fee;
    trip.posQty = fill.qty;
    trip.avgOpenPx = fill.price;
    trade.qtyMax = std::abs(fill.qty);

    if (const auto plan = pendingPlans_.constFind(key); plan != pendingPlans_.cend()) {
        trade.plannedStop = plan->first;
        trade.plannedTarget = plan->second;
        pendingPlans_.erase(plan);
    }

    announceCheckpointed(Announcement::Kind::Opened, trip);
}

void TradeStore::scaleIn(OpenTrip& trip, const JournalFill& fill)
{
    const double held = std::abs(trip.posQty);
    const double added = std::abs(fill.qty);
    trip.avgOpenPx = (held * trip.avgOpenPx + added * fill.price) / (held + added);
    trip.posQty += fill.qty;
    trip.trade.qtyMax = std::max(trip.trade.qtyMax, double(std::abs(trip.posQty)));
    appendTripFill(trip.trade.entryFills, fill);
    trip.trade.fees += fill.fee;
    announceCheckpointed(Announcement::Kind::Updated, trip);
}

void TradeStore::reduce(const QString& key, OpenTrip& trip, const JournalFill& fill)
{
    appendTripFill(trip.trade.exitFills, fill);
    trip.trade.fees += fill.fee;
    trip.realizedPts -= (fill.price - trip.avgOpenPx) * fill.qty;
    trip.posQty += fill.qty;
    if (trip.posQty != 0) {
        announceCheckpointed(Announcement::Kind::Updated, trip);
        return;
    }
    // Moved by assignment, which takes the lists and texts without copying them.
    OpenTrip flat;
    flat = std::move(trip);
    openTrips_.remove(key);
    closeRoundTrip(flat, fill.unixMs);
}

void TradeStore::closeRoundTrip(OpenTrip& trip, int64_t closeMs)
{
    JournalTrade& trade = trip.trade;
    trade.closeMs = closeMs;
    double points = 0.0;
    double fees = 0.0;
    for (const QList<JournalFill>* fills : {&trade.entryFills, &trade.exitFills}) {
        for (const JournalFill& fill : *fills) {
            points -= fill.qty * fill.price;
            fees += fill.fee;
        }
    }
    trade.grossPnl = points * trade.multiplier;
    trade.fees = fees;
    trade.netPnl = trade.grossPnl - trade.fees;
    refreshFeeFlags(trade);

    // The risk base is the average entry over every scale-in, sized at the peak position.
    if (std::isfinite(trade.plannedStop) && trade.plannedStop > 0.0) {
        const double distance = std::abs(averageFillPrice(trade.entryFills) - trade.plannedStop);
        if (distance > 1e-9) {
            trade.initialRisk = distance * trade.qtyMax * trade.multiplier;
            trade.rMultiple = trade.netPnl / trade.initialRisk;
        }
    }

    Announcement closed;
    closed.kind = Announcement::Kind::Closed;
    closed.provisionalId = trade.id;
    closed.closeMs = closeMs;
    // An import's closes carry its tag into their one write.
    if (importing_ && importTagId_ > 0 && !trade.tagIds.contains(importTagId_))
        trade.tagIds.append(importTagId_);
    const bool queued = (writerTakesWrites() || importOnWriter_) && !failCloseWrites_;
    if (queued) {
        // Under its row id; in the book and told once the writer has committed it, or held
        // it under a provisional id. An import's closes are in the book at once, its
        // summary counts them; the book is told of them once they are committed.
        trade.id = takeRowId();
        std::unique_ptr<JournalTrade> written = writer_->spareTrade();
        *written = trade;
        writer_->post(TradeStoreWriter::CloseWrite{std::move(written), trip.key});
    } else {
        writeCloseHere(trade, trip.key);
    }
    closed.id = trade.id;
    if (queued && importing_)
        insertClosed(std::move(trade));
    else if (queued)
        // Moved by assignment: a JournalTrade moved by construction is copied.
        landing_.emplace_back() = std::move(trade);
    if (importing_)
        return;
    closed.entryJson = trip.entryJson;
    closed.entryMissing = trip.entryContextMissing;
    announce(std::move(closed));
}

void TradeStore::announceTrip(Announcement::Kind kind, int64_t id)
{
    if (importing_)
        return;
    Announcement trip;
    trip.kind = kind;
    trip.id = id;
    announce(std::move(trip));
}

void TradeStore::announceCheckpointed(Announcement::Kind kind, const OpenTrip& trip)
{
    if (importing_)
        return;
    Announcement change;
    change.kind = kind;
    change.id = trip.trade.id;
    if (checkpointDue(trip)) {
        change.checkpointed = true;
        change.unsaved = !checkpoint(trip, &change.checkpointJob);
        if (change.unsaved)
            reportUnsavedTrips({trip.key});
    }
    announce(std::move(change));
}

void TradeStore::markUnsavedCheckpoints(const std::vector<TradeStoreWriter::RefusedCheckpoint>& refused)
{
    if (refused.empty())
        return;
    QStringList tripKeys;
    for (const TradeStoreWriter::RefusedCheckpoint& checkpoint : refused) {
        // A trip closed since is held with its close, or stored.
        if (openTrips_.contains(checkpoint.tripKey) && !tripKeys.contains(checkpoint.tripKey))
            tripKeys.append(checkpoint.tripKey);
        // Queued still: its job settles with these results.
        const auto from = std::lower_bound(
            announcements_.begin(), announcements_.end(), checkpoint.job,
            [](const Announcement& announcement, uint64_t job) { return announcement.afterJob < job; });
        for (auto it = from; it != announcements_.end() && it->afterJob == checkpoint.job; ++it) {
            if (it->checkpointJob == checkpoint.job)
                it->unsaved = true;
        }
    }
    reportUnsavedTrips(tripKeys);
}

void TradeStore::sayTrip(const Announcement& announcement)
{
    const int64_t id = announcement.id;
    // A restart would not bring that change back: it is not told.
    if (announcement.unsaved) {
        if (announcement.kind == Announcement::Kind::Opened)
            openedUntold_.insert(id);
        return;
    }
    if (openedUntold_.contains(id)) {
        // Told as opened with the first of its checkpoints on disk; a mark before that tells nothing.
        if (!announcement.checkpointed)
            return;
        openedUntold_.remove(id);
        emit tradeOpened(id);
        return;
    }
    if (announcement.kind == Announcement::Kind::Opened)
        emit tradeOpened(id);
    else
        emit tradeUpdated(id);
}

bool TradeStore::settled(const Announcement& announcement) const
{
    return (!writer_ || writerSettled_ >= announcement.afterJob) && heldFileSettled_ >= announcement.afterHeldFile;
}

void TradeStore::announce(Announcement&& announcement)
{
    announcement.afterJob = writer_ ? writer_->postedJobs() : 0;
    announcement.afterHeldFile = heldFile_ ? heldFile_->postedJobs() : 0;
    if (announcements_.empty() && settled(announcement)) {
        say(announcement);
        return;
    }
    announcements_.push_back(std::move(announcement));
}

void TradeStore::whenBooked(std::function<void()> done)
{
    if (!done)
        return;
    Announcement booked;
    booked.kind = Announcement::Kind::Booked;
    booked.booked = std::move(done);
    announce(std::move(booked));
}

void TradeStore::announceSettled()
{
    // A listener may book fills: what it queues waits behind, in order.
    while (!announcements_.empty() && settled(announcements_.front())) {
        Announcement next = std::move(announcements_.front());
        announcements_.pop_front();
        say(next);
    }
}

void TradeStore::say(Announcement& announcement)
{
    switch (announcement.kind) {
    case Announcement::Kind::Opened:
    case Announcement::Kind::Updated:
        sayTrip(announcement);
        return;
    case Announcement::Kind::Booked:
        announcement.booked();
        return;
    case Announcement::Kind::Closed:
        break;
    }
    // Refused by the writer: held under an id of its own, on disk in the recovery file.
    int64_t id = announcement.id;
    if (const auto refused = refusedRowIds_.constFind(id); refused != refusedRowIds_.cend()) {
        id = refused.value();
        refusedRowIds_.erase(refused);
    }
    if (const JournalTrade* trade = closedTradeAt(id, announcement.closeMs)) {
        logFormat(LogLevel::Info, "Journal round trip closed — {} {} x{} net ${:.2f} (id {})",
                  StoreLogText{trade->symbol}, directionText(*trade), trade->qtyMax, trade->netPnl, id);
    }
    openedUntold_.remove(announcement.provisionalId);
    lastClosedId_ = id;
    lastClosedEntryJson_ = std::move(announcement.entryJson);
    lastClosedEntryMissing_ = announcement.entryMissing;
    if (id != announcement.provisionalId)
        emit tradeIdChanged(announcement.provisionalId, id);
    emit tradeClosed(id);
}

void TradeStore::writeCloseHere(JournalTrade& trade, const QString& key)
{
    const int64_t rowId = writeClose(trade, key, nullptr);
    if (rowId > 0) {
        trade.id = rowId;
        // Keys of a held trade stay in this session's set until its write succeeds.
        rememberImportKeys(trade);
    }
    insertClosed(trade);
    // Held before anyone hears of the close: a receiver that quits or crashes the run
    // still finds it in the recovery file. A close whose fills the journal holds already
    // is held too; its retry tells whether they are still there.
    if (rowId <= 0)
        holdFailedClose(trade, key);
}

void TradeStore::setPlannedStopTarget(const QString& symbol, double stop, double target, const QString& account,
                                      const QString& book)
{
    if (symbol.isEmpty())
        return;
    stop = plannedOrNaN(stop);
    target = plannedOrNaN(target);
    // Setting nothing never clears a plan.
    if (std::isnan(stop) && std::isnan(target))
        return;
    const QString key = tripKey(account, symbol, book);
    const auto it = openTrips_.find(key);
    if (it == openTrips_.end()) {
        pendingPlans_.insert(key, {stop, target});
        return;
    }
    it->trade.plannedStop = stop;
    it->trade.plannedTarget = target;
    announceCheckpointed(Announcement::Kind::Updated, *it);
}

void TradeStore::clearPlannedStopTarget(const QString& symbol, const QString& book)
{
    if (!symbol.isEmpty())
        pendingPlans_.remove(tripKey(kSimAccount, symbol, book));
}

void TradeStore::markPrice(const QString& symbol, double price, const QString& account, const QString& book)
{
    markTrips(symbol, price, account, book, true);
}

void TradeStore::markExcursion(const QString& symbol, double price, const QString& account)
{
    markTrips(symbol, price, account, QString(), false);
}

void TradeStore::markTrips(const QString& symbol, double price, const QString& account, const QString& book,
                           bool openPnl)
{
    if (openTrips_.isEmpty() || !std::isfinite(price) || price <= 0.0 || symbol.isEmpty())
        return;
    const QString upper = symbol.trimmed().toUpper();
    const int64_t now = wallClock_();
    // Announced after the walk: a receiver may record a fill and change the open trips.
    QVarLengthArray<int64_t, 32> updated;
    for (OpenTrip& trip : openTrips_) {
        JournalTrade& trade = trip.trade;
        if (trade.symbol != upper)
            continue;
        if (account.isEmpty()) {
            // The simulator's trips are marked by the replay window with its own account.
            if (trade.account == kSimAccount)
                continue;
        } else if (trade.account != account || (!book.isEmpty() && trip.book != book)) {
            continue;
        }
        const double open = ((price - trip.avgOpenPx) * trip.posQty + trip.realizedPts) * trade.multiplier;
        if (open > trade.mfe) {
            trade.mfe = open;
            trade.timeToMfeMs = now - trade.openMs;
        }
        if (open < trade.mae) {
            trade.mae = open;
            trade.timeToMaeMs = now - trade.openMs;
        }
        if (!openPnl)
            continue;
        trade.grossPnl = open;
        trade.netPnl = open - trade.fees;
        if (now - trip.lastUpdateEmitMs >= kMarkThrottleMs) {
            trip.lastUpdateEmitMs = now;
            trip.markUntold = false;
            updated.append(trade.id);
        } else {
            // The row ends on the latest mark: told when this window ends.
            trip.markUntold = true;
        }
    }
    if (!openPnl)
        return;
    armMarkTimer(now);
    // Behind the announcements of the trips' fills, never before their opening.
    for (const int64_t id : updated)
        announceTrip(Announcement::Kind::Updated, id);
}

void TradeStore::armMarkTimer(int64_t now)
{
    int64_t due = INT64_MAX;
    for (const OpenTrip& trip : std::as_const(openTrips_)) {
        if (trip.markUntold)
            due = std::min(due, trip.lastUpdateEmitMs + kMarkThrottleMs);
    }
    if (due == INT64_MAX) {
        markTimer_.stop();
        return;
    }
    // A clock set back never holds a mark longer than one window.
    const int wait = int(std::clamp<int64_t>(due - now, 0, kMarkThrottleMs));
    if (!markTimer_.isActive() || markTimer_.remainingTime() > wait)
        markTimer_.start(wait);
}

void TradeStore::tellUntoldMarks()
{
    const int64_t now = wallClock_();
    QVarLengthArray<int64_t, 32> updated;
    for (OpenTrip& trip : openTrips_) {
        // A clock set back ends the window too.
        if (!trip.markUntold || (now - trip.lastUpdateEmitMs < kMarkThrottleMs && now >= trip.lastUpdateEmitMs))
            continue;
        trip.markUntold = false;
        trip.lastUpdateEmitMs = now;
        updated.append(trip.trade.id);
    }
    armMarkTimer(now);
    for (const int64_t id : updated)
        announceTrip(Announcement::Kind::Updated, id);
}

double TradeStore::openPnl(const QString& excludedAccount) const
{
    double total = 0.0;
    for (const OpenTrip& trip : openTrips_) {
        if (!excludedAccount.isEmpty() && trip.trade.account.compare(excludedAccount, Qt::CaseInsensitive) == 0)
            continue;
        total += trip.realizedPts * trip.trade.multiplier - trip.trade.fees;
    }
    return total;
}

const TradeStore::OpenTrip* TradeStore::openTrip(const QString& key) const
{
    const auto it = openTrips_.constFind(key);
    return it == openTrips_.cend() ? nullptr : &*it;
}

std::optional<TradeStore::OrderFillFacts> TradeStore::fillFactsOfOrder(const QString& orderId,
                                                                       const QString& exceptImportKey) const
{
    if (orderId.isEmpty())
        return std::nullopt;
    OrderFillFacts facts;
    int64_t latestMs = INT64_MIN;
    double notional = 0.0;
    // A fill that turned the position is stored in two parts.
    const QString exceptRest = exceptImportKey.isEmpty() ? QString() : reversalRestKey(exceptImportKey);
    const auto take = [&](const JournalTrade& trade) {
        for (const QList<JournalFill>* fills : {&trade.entryFills, &trade.exitFills}) {
            for (const JournalFill& fill : *fills) {
                if (fill.orderId != orderId)
                    continue;
                if (fill.unixMs >= latestMs) {
                    latestMs = fill.unixMs;
                    facts.symbol = trade.symbol;
                    facts.buy = fill.qty > 0;
                }
                if (!exceptImportKey.isEmpty() && fill.source.isEmpty()
                    && (fill.importKey == exceptImportKey || fill.importKey == exceptRest))
                    continue;
                facts.bookedQty += std::abs(fill.qty);
                notional += std::abs(fill.qty) * fill.price;
            }
        }
    };
    for (const OpenTrip& trip : openTrips_)
        take(trip.trade);
    for (const JournalTrade& trade : landing_)
        take(trade);
    for (const JournalTrade& trade : closedList_)
        take(trade);
    if (latestMs == INT64_MIN)
        return std::nullopt;
    facts.averagePrice = facts.bookedQty > 0 ? notional / facts.bookedQty : 0.0;
    return facts;
}

std::optional<int64_t> TradeStore::fillTimeOfKey(const QString& source, const QString& importKey) const
{
    if (importKey.isEmpty())
        return std::nullopt;
    const auto timeIn = [&](const JournalTrade& trade) -> std::optional<int64_t> {
        for (const QList<JournalFill>* fills : {&trade.entryFills, &trade.exitFills}) {
            for (const JournalFill& fill : *fills) {
                if (fill.importKey == importKey && fill.source == source)
                    return fill.unixMs;
            }
        }
        return std::nullopt;
    };
    for (const OpenTrip& trip : openTrips_) {
        if (const std::optional<int64_t> ms = timeIn(trip.trade))
            return ms;
    }
    for (const JournalTrade& trade : closedList_) {
        if (const std::optional<int64_t> ms = timeIn(trade))
            return ms;
    }
    return std::nullopt;
}

bool TradeStore::tradeById(int64_t id, JournalTrade& out) const
{
    for (const OpenTrip& trip : openTrips_) {
        if (trip.trade.id == id) {
            out = trip.trade;
            refreshFeeFlags(out);
            return true;
        }
    }
    for (const JournalTrade& trade : closedList_) {
        if (trade.id == id) {
            out = trade;
            return true;
        }
    }
    return false;
}

bool TradeStore::tradeById(int64_t id, JournalTrade* out) const
{
    JournalTrade copy;
    if (!tradeById(id, copy))
        return false;
    if (out)
        *out = std::move(copy);
    return true;
}

JournalTrade* TradeStore::findTrade(int64_t id)
{
    for (OpenTrip& trip : openTrips_) {
        if (trip.trade.id == id)
            return &trip.trade;
    }
    for (JournalTrade& trade : closedList_) {
        if (trade.id == id)
            return &trade;
    }
    return nullptr;
}

int32_t TradeStore::countMatching(const TradeFilter& filter) const
{
    int32_t count = 0;
    for (const OpenTrip& trip : openTrips_)
        count += filter.matches(trip.trade) ? 1 : 0;
    for (const JournalTrade& trade : closedList_)
        count += filter.matches(trade) ? 1 : 0;
    return count;
}

QStringList TradeStore::accounts() const
{
    QStringList out;
    const auto take = [&out](const QString& account) {
        if (account.isEmpty())
            return;
        const bool known = std::any_of(out.cbegin(), out.cend(), [&](const QString& taken) {
            return taken.compare(account, Qt::CaseInsensitive) == 0;
        });
        if (!known)
            out.append(account);
    };
    for (const OpenTrip& trip : openTrips_)
        take(trip.trade.account);
    for (const JournalTrade& trade : closedList_)
        take(trade.account);
    std::sort(out.begin(), out.end());
    return out;
}

ExitEfficiency TradeStore::exitEfficiency(const TradeFilter& filter) const
{
    QHash<int32_t, QColor> colors;
    for (const JournalTag& tag : tags_)
        colors.insert(tag.id, journalChipColor(tag.colorIndex));
    TradeFilter closedOnly = filter;
    closedOnly.includeOpen = false;
    QList<JournalTrade> list = trades(closedOnly);
    std::reverse(list.begin(), list.end());
    return veltrane::exitEfficiency(list, colors);
}

QList<JournalTrade> TradeStore::trades(const TradeFilter& filter) const
{
    QList<JournalTrade> out;
    if (filter.includeOpen) {
        for (const OpenTrip& trip : openTrips_) {
            if (!filter.matches(trip.trade))
                continue;
            out.append(trip.trade);
            refreshFeeFlags(out.last());
        }
    }
    for (auto it = closedList_.crbegin(); it != closedList_.crend(); ++it) {
        if (filter.matches(*it))
            out.append(*it);
    }
    return out;
}

TradeSummary TradeStore::summary(const TradeFilter& filter) const
{
    // Read in place, in the order trades(filter) lists them: the sums come out the same.
    TradeSummary sum;
    const auto add = [&sum](const JournalTrade& trade) {
        ++sum.trades;
        sum.netPnl += trade.netPnl;
        if (trade.closeMs <= 0)
            return;
        if (trade.netPnl > 0) {
            ++sum.winners;
            sum.winSum += trade.netPnl;
        } else if (trade.netPnl < 0) {
            ++sum.losers;
            sum.lossSum -= trade.netPnl;
        }
        if (!std::isnan(trade.rMultiple)) {
            ++sum.rCount;
            sum.rSum += trade.rMultiple;
        }
        sum.holdMsSum += trade.openMs > 0 ? trade.closeMs - trade.openMs : 0;
        ++sum.holdCount;
    };
    if (filter.includeOpen) {
        for (const OpenTrip& trip : openTrips_) {
            if (filter.matches(trip.trade))
                add(trip.trade);
        }
    }
    for (auto it = closedList_.crbegin(); it != closedList_.crend(); ++it) {
        if (filter.matches(*it))
            add(*it);
    }
    return sum;
}

void TradeStore::resetLastClosed()
{
    lastClosedId_ = 0;
    lastClosedEntryJson_.clear();
    lastClosedEntryMissing_ = false;
}

void TradeStore::storeTrade(const JournalTrade& trade)
{
    const auto same = std::find_if(closedList_.begin(), closedList_.end(),
                                   [&](const JournalTrade& held) { return held.id == trade.id; });
    if (same != closedList_.end()) {
        *same = trade;
        return;
    }
    insertClosed(trade);
}

void TradeStore::clearTradesForTests()
{
    // Results of writes queued before the clear must not land in the empty book.
    flushWrites();
    openTrips_.clear();
    pendingPlans_.clear();
    closedList_.clear();
    landing_.clear();
    openedUntold_.clear();
    heldCloses_.clear();
    heldCloseTags_.clear();
    heldOnTheirWay_.clear();
    heldJoiningBook_.clear();
    restoredTripKeys_.clear();
    retryTimer_.stop();
    markTimer_.stop();
    sessionImportKeys_.clear();
    knownImportKeys_.clear();
    importing_ = false;
    legacyImportAsked_ = false;
    failCloseWrites_ = false;
    resetLastClosed();
    wallClock_ = &wallClockNow;
    // A fresh book writes as a started terminal's does, even after an earlier test's quit
    // ended the writer.
    startWriter();
}

void TradeStore::setWallClock(std::function<int64_t()> clock)
{
    wallClock_ = clock ? std::move(clock) : std::function<int64_t()>(&wallClockNow);
}


} // namespace veltrane
