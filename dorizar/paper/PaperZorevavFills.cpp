// Fills from prints: which resting orders a print triggers and at which price, the
// replay queue model for limit orders, and the brackets a filled entry turns into.
#include "paper/PaperZorevavEngine.h"

#include "marketdata/DepthBook.h"
#include "marketdata/InstrumentCatalogue.h"
#include "marketdata/PriceFormat.h"
#include "services/Logger.h"

#include <QVarLengthArray>

#include <cmath>
#include <utility>

namespace veltrane {

namespace {

// Beyond this many distinct print symbols the match cache starts over, so a feed of
// many symbols cannot grow it without end.
constexpr qsizetype kMaxCachedPrintSymbols = 4096;

// A protection leg before it becomes an order.
struct BracketLeg {
    const QString* kind;
    int qty;
    double price;
};

// A non-finite price would fill every resting market order at it; a negative or
// non-finite size is a damaged print as a whole.
bool readablePrint(double price, double size)
{
    return std::isfinite(price) && std::isfinite(size) && size >= 0.0 && price > 0.0;
}

// A limit placed while the instrument's record was on its way is priced on its kind's
// guess of a tick, maybe off the instrument's grid: until the record comes it fills at the
// print that reached it, never at a price the market cannot trade.
bool limitPriceIsAGuess(const QString& book)
{
    return InstrumentCatalogue::instance().awaitingRecord(book);
}

// The book key of each print symbol of one batch: a batch holds a few symbols, each
// trimmed and upper-cased once.
class BatchPrintKeys {
public:
    const QString& keyOf(const QString& symbol)
    {
        for (const Entry& entry : entries_) {
            if (entry.raw == symbol)
                return entry.key;
        }
        if (entries_.size() >= kMaxEntries) {
            spare_ = symbol.trimmed().toUpper();
            return spare_;
        }
        entries_.append({symbol, symbol.trimmed().toUpper()});
        return entries_.last().key;
    }

private:
    static constexpr qsizetype kMaxEntries = 64;
    struct Entry {
        QString raw;
        QString key;
    };
    QVarLengthArray<Entry, 32> entries_;
    QString spare_;
};

int indexOfId(const QList<PaperOrder>& list, uint64_t id)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).id == id)
            return i;
    }
    return -1;
}

} // namespace

void PaperZorevavEngine::onLiveTrade(const QString& symbol, double price)
{
    processPrint(symbol, price, 0.0, false);
}

void PaperZorevavEngine::onLiveTrades(const QList<TradeTick>& batch)
{
    // One save for the whole batch, after every fill has armed its bracket.
    const SaveBatch save(*this);
    QStringList untold;
    const bool outermost = untoldMarks_ == nullptr;
    if (outermost)
        untoldMarks_ = &untold;
    BatchPrintKeys keys;
    for (const TradeTick& print : batch) {
        if (!readablePrint(print.price, 0.0))
            continue;
        const QString& key = keys.keyOf(print.symbol);
        if (!key.isEmpty())
            processKeyedPrint(key, print.price, 0.0, false);
    }
    if (!outermost)
        return;
    untoldMarks_ = nullptr;
    for (const QString& key : std::as_const(untold))
        emit positionChanged(key);
}

void PaperZorevavEngine::tellMark(const QString& key)
{
    // The position shown with the new mark would hold a fill not on disk yet; the fill
    // tells the mark once it is.
    if (fillAwaitsDisk(key))
        return;
    if (!untoldMarks_) {
        emit positionChanged(key);
        return;
    }
    if (!untoldMarks_->contains(key))
        untoldMarks_->append(key);
}

void PaperZorevavEngine::onReplayTrade(const QString& symbol, double price, double size, bool isBuy)
{
    Q_UNUSED(isBuy);
    processPrint(symbol, price, size, queueAwareLimits);
}

PaperZorevavEngine::SymbolMatches PaperZorevavEngine::symbolMatches(const QString& printSymbol)
{
    // Keys are only ever added, so a table that kept its size kept its keys.
    if (orders_.size() != matchedBookKeys_ || positions_.size() != matchedPositionKeys_
        || symbolMatches_.size() >= kMaxCachedPrintSymbols) {
        invalidateSymbolMatches();
        matchedBookKeys_ = orders_.size();
        matchedPositionKeys_ = positions_.size();
    }
    const auto cached = symbolMatches_.constFind(printSymbol);
    if (cached != symbolMatches_.constEnd())
        return cached.value();

    SymbolMatches matches;
    for (auto it = orders_.cbegin(); it != orders_.cend(); ++it) {
        if (printMatchesSymbol(it.key(), printSymbol))
            matches.books.append(it.key());
    }
    for (auto it = positions_.cbegin(); it != positions_.cend(); ++it) {
        if (printMatchesSymbol(it.key(), printSymbol))
            matches.positions.append(it.key());
    }
    symbolMatches_.insert(printSymbol, matches);
    return matches;
}

void PaperZorevavEngine::invalidateSymbolMatches()
{
    symbolMatches_.clear();
    matchedBookKeys_ = -1;
    matchedPositionKeys_ = -1;
}

void PaperZorevavEngine::processPrint(const QString& symbol, double price, double size, bool queueModel)
{
    if (!readablePrint(price, size))
        return;
    const QString printSymbol = symbol.trimmed().toUpper();
    if (!printSymbol.isEmpty())
        processKeyedPrint(printSymbol, price, size, queueModel);
}

void PaperZorevavEngine::processKeyedPrint(const QString& printSymbol, double price, double size, bool queueModel)
{
    const int64_t now = depthClockMs();
    // Ids only grow: an order placed by a handler during this print is at or above this.
    const uint64_t firstIdOfThisPrint = nextId_;

    // One save for the whole print, after every fill has armed its bracket.
    const SaveBatch batch(*this);
    // Taken before any signal: a handler may add a book or a position meanwhile.
    const SymbolMatches matches = symbolMatches(printSymbol);

    for (const QString& key : matches.positions) {
        const auto it = positions_.find(key);
        if (it == positions_.end())
            continue;
        it->lastMs = now;
        if (it->last == price)
            continue;
        it->last = price;
        if (it->qty != 0)
            tellMark(key);
    }

    bool anyFilled = false;
    QVarLengthArray<uint64_t, 16> triggered;
    for (const QString& book : matches.books) {
        triggered.clear();
        {
            const auto it = orders_.find(book);
            if (it == orders_.end())
                continue;
            for (PaperOrder& order : *it) {
                if (order.id >= firstIdOfThisPrint)
                    continue;
                if (triggers(order, price, size, queueModel))
                    triggered.append(order.id);
            }
        }
        if (triggered.isEmpty())
            continue;

        for (const uint64_t id : triggered) {
            // Handlers of the previous fill may have cancelled, resized or moved it.
            const auto it = orders_.find(book);
            if (it == orders_.end())
                break;
            const int index = indexOfId(*it, id);
            if (index < 0)
                continue;
            const PaperOrder order = it->takeAt(index);
            if (fillGate_ && !fillGate_(book, order.buy, order.qty)) {
                dropGatedOrder(book, order);
                anyFilled = true;
                continue;
            }
            if (order.groupId != 0)
                onBracketChildFilled(book, order);
            const bool atItsLimit = order.kind == kPaperLimitKind && !limitPriceIsAGuess(book);
            const double fillPrice = atItsLimit ? order.price : price;
            const int opened = bookFill(book, order.buy, order.qty, fillPrice, order.kind, order.child, order.id);
            anyFilled = true;
            const auto spec = pendingBrackets_.constFind(order.id);
            if (spec != pendingBrackets_.constEnd()) {
                const PaperBracketSpec wanted = spec.value();
                if (opened > 0)
                    armBracket(book, order.id, order.buy, opened, fillPrice, wanted);
                pendingBrackets_.remove(order.id);
            }
        }
        tellBookOnceSaved(book);
    }

    if (anyFilled)
        saveState();
}

void PaperZorevavEngine::dropGatedOrder(const QString& book, const PaperOrder& order)
{
    pendingBrackets_.remove(order.id);
    if (order.groupId != 0)
        removeGroupIfUnused(book, order.groupId);
    logFormat(LogLevel::Warn, "paper: {} {} {} {} at {} cancelled instead of filled: the fill gate refused it",
              order.buy ? "BUY" : "SELL", order.qty, book.toStdString(), order.kind.toStdString(), order.price);
}

bool PaperZorevavEngine::triggers(PaperOrder& order, double price, double size, bool queueModel)
{
    if (order.kind == kPaperMarketKind)
        return true;
    if (order.kind == kPaperStopKind)
        return order.buy ? price >= order.price : price <= order.price;
    if (order.kind != kPaperLimitKind)
        return false;
    if (!queueModel)
        return order.buy ? price <= order.price : price >= order.price;

    const double tolerance = order.tick > 0.0 ? order.tick / 2.0 : 1e-9;
    if (order.buy ? price < order.price - tolerance : price > order.price + tolerance)
        return true;
    if (std::abs(price - order.price) > tolerance)
        return false;
    if (size > 0.0)
        order.tradedAtPrice += size;
    // The tolerance sits on the volume side so whole-contract prints clear a whole order.
    return order.tradedAtPrice + tolerance >= order.qty + order.queueAhead;
}

void PaperZorevavEngine::armBracket(const QString& symbol, uint64_t entryId, bool buy, int qty, double entry,
                                   const PaperBracketSpec& spec)
{
    const uint64_t groupId = nextGroupId_++;

    QVarLengthArray<BracketLeg, 3> legs;
    bool split = false;
    if (spec.tpAbs > 0.0 || spec.slAbs > 0.0) {
        if (spec.tpAbs > 0.0)
            legs.append({&kPaperLimitKind, qty, spec.tpAbs});
        if (spec.slAbs > 0.0)
            legs.append({&kPaperStopKind, qty, spec.slAbs});
    } else {
        const double direction = buy ? 1.0 : -1.0;
        const double targetDistance = direction * spec.targetTicks * spec.tick;
        split = spec.mode != 0 && qty > 1 && spec.targetTicks > 0;
        if (split) {
            const int first = (qty + 1) / 2;
            legs.append({&kPaperLimitKind, first, entry + targetDistance});
            legs.append({&kPaperLimitKind, qty - first, entry + 2.0 * targetDistance});
        } else if (spec.targetTicks > 0) {
            legs.append({&kPaperLimitKind, qty, entry + targetDistance});
        }
        if (spec.stopTicks > 0)
            legs.append({&kPaperStopKind, qty, entry - direction * spec.stopTicks * spec.tick});
    }

    double stopPx = 0.0;
    double targetPx = 0.0;
    bool created = false;
    for (const BracketLeg& leg : legs) {
        const bool isStop = leg.kind == &kPaperStopKind;
        // A protection price at or below 0 could never fill and the saved book would be
        // refused at the next start.
        if (!std::isfinite(leg.price) || leg.price <= 0.0) {
            logFormat(LogLevel::Info, "paper: bracket leg skipped — {} price {} on {}", isStop ? "stop" : "target",
                      leg.price, symbol.toStdString());
            continue;
        }
        PaperOrder order;
        order.id = nextId_++;
        order.symbol = symbol;
        order.buy = !buy;
        order.qty = leg.qty;
        order.price = cleanPrice(leg.price);
        order.kind = *leg.kind;
        order.groupId = groupId;
        order.child = true;
        order.tick = spec.tick;
        orders_[symbol].append(order);
        created = true;
        if (isStop)
            stopPx = order.price;
        else if (targetPx == 0.0)
            targetPx = order.price;
    }
    if (!created)
        return;

    groups_.insert(groupId, PaperBracketGroup{symbol, entry, spec.mode == 1 && split, false});
    tellBookOnceSaved(symbol);
    const uint64_t outerArming = std::exchange(armingOrderId_, entryId);
    emit bracketArmed(symbol, stopPx, targetPx);
    armingOrderId_ = outerArming;
}

void PaperZorevavEngine::onBracketChildFilled(const QString& symbol, const PaperOrder& order)
{
    const uint64_t groupId = order.groupId;
    const auto list = orders_.find(symbol);

    if (order.kind == kPaperStopKind) {
        // One-cancels-other: the stop takes its group's targets with it.
        if (list != orders_.end())
            list->removeIf([groupId](const PaperOrder& o) { return o.groupId == groupId; });
        groups_.remove(groupId);
        return;
    }

    if (list == orders_.end() || list->isEmpty()) {
        groups_.remove(groupId);
        return;
    }

    int stopIndex = -1;
    int groupOrders = 0;
    for (int i = 0; i < list->size(); ++i) {
        const PaperOrder& o = list->at(i);
        if (o.groupId != groupId)
            continue;
        ++groupOrders;
        if (o.kind == kPaperStopKind)
            stopIndex = i;
    }
    const int targetsLeft = stopIndex >= 0 ? groupOrders - 1 : groupOrders;

    if (stopIndex >= 0) {
        PaperOrder& stop = (*list)[stopIndex];
        stop.qty -= order.qty;
        if (stop.qty > 0 && targetsLeft > 0) {
            const auto group = groups_.find(groupId);
            if (group != groups_.end() && group->breakEven && !group->moved) {
                stop.price = group->entry;
                group->moved = true;
                logFormat(LogLevel::Info, "paper: bracket stop -> break-even @ {}", group->entry);
            }
            return;
        }
        list->removeAt(stopIndex);
    }
    if (targetsLeft == 0)
        groups_.remove(groupId);
}

} // namespace veltrane
