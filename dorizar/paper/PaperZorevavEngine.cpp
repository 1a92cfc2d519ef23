// Order entry, moves and cancels, the booking of fills into net positions and the netting
// of protection orders. Fills from prints and brackets live in PaperZorevavFills.cpp.
#include "paper/PaperZorevavEngine.h"

#include "marketdata/DepthBook.h"
#include "marketdata/InstrumentCatalogue.h"
#include "marketdata/PriceFormat.h"
#include "marketdata/Symbols.h"
#include "services/StateFileWriter.h"
#include "services/Logger.h"

#include <QCoreApplication>

#include <QLatin1String>
#include <QUuid>

#include <algorithm>
#include <utility>
#include <cmath>
#include <cstdlib>

namespace veltrane {

namespace {

constexpr double kSamePriceEpsilon = 1e-9;

QString bookKey(const QString& symbol)
{
    return symbol.trimmed().toUpper();
}

const char* sideText(bool buy)
{
    return buy ? "BUY" : "SELL";
}

// A price from outside: NaN and infinities are no price at all.
bool isPrice(double value)
{
    return std::isfinite(value) && value > 0.0;
}

// A caller that names no tick gets the instrument's, never a guess of the book's own.
double tickOrDefault(double tick, const QString& symbol)
{
    return isPrice(tick) ? tick : tickSizeForSymbol(symbol);
}

// Unique across runs and books, whatever a restore brought back.
QString newFillKey()
{
    return QLatin1String(kPaperFillKeyPrefix) + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Stored without the sum's binary residue: 2008.35 + 0.05 is 2008.4, not 2008.3999999999999.
// While the instrument's record is on its way its tick is its kind's guess: the fill then
// crosses no half tick and takes the last print, a price on the instrument's own grid.
double immediateFillPrice(const QString& key, double last, bool buy, double tick)
{
    const double half = InstrumentCatalogue::instance().awaitingRecord(key) ? 0.0 : tick / 2.0;
    return cleanPrice(buy ? last + half : last - half);
}

} // namespace

PaperZorevavEngine::PaperZorevavEngine(QObject* parent) : QObject(parent)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &PaperZorevavEngine::flushState);
}

PaperZorevavEngine::~PaperZorevavEngine() = default;

uint64_t PaperZorevavEngine::placeOrder(const QString& symbol, bool buy, int qty, double limitPrice, bool market,
                                        int targetTicks, int stopTicks, double tick, int mode)
{
    const QString key = bookKey(symbol);
    if (key.isEmpty() || qty < 1)
        return 0;
    const SaveBatch batch(*this);
    const PaperPosition position = positionSlot(key);

    const PaperBracketSpec spec{targetTicks, stopTicks, tickOrDefault(tick, key), mode, 0.0, 0.0};
    const bool bracketWanted = targetTicks > 0 || stopTicks > 0;

    if (market)
        return placeMarket(key, buy, qty, position, spec, bracketWanted);

    if (!isPrice(limitPrice))
        return 0;
    const uint64_t id = rest(key, buy, qty, limitPrice, kPaperLimitKind, spec.tick);
    if (bracketWanted)
        pendingBrackets_.insert(id, spec);
    logFormat(LogLevel::Info, "paper: rest {} {} {} @ {} (id {})", sideText(buy), qty, key.toStdString(), limitPrice,
              id);
    tellBookOnceSaved(key);
    saveState();
    return id;
}

uint64_t PaperZorevavEngine::placeTicketOrder(const QString& symbol, bool buy, int qty, double price, bool market,
                                              bool stop, double tpAbs, double slAbs, double tick)
{
    const QString key = bookKey(symbol);
    if (key.isEmpty() || qty < 1)
        return 0;
    const SaveBatch batch(*this);
    const PaperPosition position = positionSlot(key);

    const PaperBracketSpec spec{0, 0, tickOrDefault(tick, key), 0, isPrice(tpAbs) ? tpAbs : 0.0,
                                isPrice(slAbs) ? slAbs : 0.0};
    const bool bracketWanted = spec.tpAbs > 0.0 || spec.slAbs > 0.0;

    if (market)
        return placeMarket(key, buy, qty, position, spec, bracketWanted);

    if (!isPrice(price))
        return 0;
    const QString& kind = stop ? kPaperStopKind : kPaperLimitKind;
    const uint64_t id = rest(key, buy, qty, price, kind, spec.tick);
    if (bracketWanted)
        pendingBrackets_.insert(id, spec);
    logFormat(LogLevel::Info, "paper: rest {} {} {} {} @ {} (id {})", sideText(buy), qty, kind.toStdString(),
              key.toStdString(), price, id);
    tellBookOnceSaved(key);
    saveState();
    return id;
}

// A market order fills at once, half a tick against the trader, while the last price is
// fresh; otherwise it rests until the next print, saved with the book. Either way it takes an id, which its fill carries.
uint64_t PaperZorevavEngine::placeMarket(const QString& key, bool buy, int qty, const PaperPosition& position,
                                         const PaperBracketSpec& spec, bool bracketWanted)
{
    if (hasFreshLast(position)) {
        const double price = immediateFillPrice(key, position.last, buy, spec.tick);
        if (price <= 0.0) {
            logFormat(LogLevel::Info, "paper: market fill refused — price {} for {}", price, key.toStdString());
            return 0;
        }
        const uint64_t id = nextId_++;
        const int opened = bookFill(key, buy, qty, price, kPaperMarketKind, false, id);
        if (opened >= 1 && bracketWanted)
            armBracket(key, id, buy, opened, price, spec);
        saveState();
        return 0;
    }
    const uint64_t id = rest(key, buy, qty, 0.0, kPaperMarketKind, 0.0);
    if (bracketWanted)
        pendingBrackets_.insert(id, spec);
    tellBookOnceSaved(key);
    saveState();
    return id;
}

bool PaperZorevavEngine::modifyOrder(uint64_t id, double price)
{
    if (!isPrice(price))
        return false;
    QString key;
    QList<PaperOrder>* list = listHolding(id, &key);
    if (!list)
        return false;
    PaperOrder& order = *std::find_if(list->begin(), list->end(), [id](const PaperOrder& o) { return o.id == id; });
    if (order.kind == kPaperMarketKind)
        return false;
    price = movedPrice(order, price);
    if (!(price > 0.0))
        return false;
    if (std::abs(price - order.price) < kSamePriceEpsilon)
        return false;
    const SaveBatch batch(*this);

    const double oldPrice = order.price;
    order.price = price;
    // A moved order joins the back of the queue at its new price.
    order.tradedAtPrice = 0.0;
    order.queueAhead = 0.0;
    logFormat(LogLevel::Info, "paper: modify id {} {} -> {}", id, oldPrice, price);
    tellBookOnceSaved(key);
    saveState();
    return true;
}

double PaperZorevavEngine::movedPrice(const PaperOrder& order, double price)
{
    if (!isPrice(price))
        return 0.0;
    // The instrument's tick now, not the one the order was placed with.
    const double snapped = snapToTick(price, tickSizeForSymbol(order.symbol));
    return snapped > 0.0 ? snapped : 0.0;
}

bool PaperZorevavEngine::cancelOrder(uint64_t id)
{
    QString key;
    QList<PaperOrder>* list = listHolding(id, &key);
    if (!list)
        return false;
    const SaveBatch batch(*this);
    const auto it = std::find_if(list->begin(), list->end(), [id](const PaperOrder& o) { return o.id == id; });
    const uint64_t groupId = it->groupId;
    list->erase(it);
    pendingBrackets_.remove(id);
    // The rest of a bracket keeps working: cancelling a stop leaves its targets.
    removeGroupIfUnused(key, groupId);
    logFormat(LogLevel::Info, "paper: cancel id {}", id);
    tellBookOnceSaved(key);
    saveState();
    return true;
}

bool PaperZorevavEngine::replaceOrderQty(uint64_t id, int qty, double tick)
{
    const QList<PaperOrder>* list = listHolding(id, nullptr);
    if (!list || qty < 1)
        return false;
    const PaperOrder order = *std::find_if(list->cbegin(), list->cend(), [id](const PaperOrder& o) { return o.id == id; });
    const SaveBatch batch(*this);
    cancelOrder(id);
    placeTicketOrder(order.symbol, order.buy, qty, order.price, order.kind == kPaperMarketKind,
                     order.kind == kPaperStopKind, 0.0, 0.0, tickOrDefault(tick, order.symbol));
    return true;
}

int PaperZorevavEngine::cancelAllFor(const QString& symbol)
{
    const QString key = bookKey(symbol);
    const auto it = orders_.find(key);
    if (it == orders_.end() || it->isEmpty())
        return 0;
    const SaveBatch batch(*this);
    for (const PaperOrder& order : std::as_const(*it)) {
        pendingBrackets_.remove(order.id);
        if (order.groupId != 0)
            groups_.remove(order.groupId);
    }
    const int removed = int(it->size());
    // The key stays: the list is only emptied.
    it->clear();
    tellBookOnceSaved(key);
    saveState();
    return removed;
}

void PaperZorevavEngine::flatten(const QString& symbol, double tick)
{
    const QString key = bookKey(symbol);
    // One save: a kill between the cancel and the close never finds the position bare.
    const SaveBatch batch(*this);
    cancelAllFor(key);
    const auto it = positions_.constFind(key);
    if (it == positions_.constEnd() || it->qty == 0)
        return;
    const int qty = it->qty;
    placeOrder(key, qty < 0, std::abs(qty), 0.0, true, 0, 0, tickOrDefault(tick, key), 0);
}

bool PaperZorevavEngine::flattenAtLast(const QString& symbol, double tick)
{
    const QString key = bookKey(symbol);
    // One save: a kill between the cancel and the close never finds the position bare.
    const SaveBatch batch(*this);
    cancelAllFor(key);
    const auto it = positions_.constFind(key);
    if (it == positions_.constEnd() || it->qty == 0)
        return true;
    const int qty = it->qty;
    const double last = it->last;
    if (last > 0.0) {
        const bool buy = qty < 0;
        const double price = immediateFillPrice(key, last, buy, tickOrDefault(tick, key));
        // A close at or below 0 is no price; the market order then closes on the next print.
        if (price > 0.0) {
            bookFill(key, buy, std::abs(qty), price, kPaperMarketKind, false);
            saveState();
            return true;
        }
    }
    flatten(key, tick);
    return false;
}

QList<PaperOrder> PaperZorevavEngine::ordersFor(const QString& symbol) const
{
    return orders_.value(bookKey(symbol));
}

PaperPosition PaperZorevavEngine::positionFor(const QString& symbol) const
{
    return positions_.value(bookKey(symbol));
}

QStringList PaperZorevavEngine::activeSymbols() const
{
    QStringList symbols;
    for (auto it = positions_.cbegin(); it != positions_.cend(); ++it) {
        if (it->qty != 0)
            symbols.append(it.key());
    }
    for (auto it = orders_.cbegin(); it != orders_.cend(); ++it) {
        if (!it->isEmpty() && !symbols.contains(it.key()))
            symbols.append(it.key());
    }
    return symbols;
}

void PaperZorevavEngine::setHedgingAllowed(bool allowed)
{
    if (allowed == hedgingAllowed_)
        return;
    hedgingAllowed_ = allowed;
    logFormat(LogLevel::Info, "paper: hedging {}", allowed ? "ALLOWED" : "OFF (netting)");
    emit hedgingChanged(allowed);
}

int PaperZorevavEngine::bookFill(const QString& symbol, bool buy, int qty, double price, const QString& kind,
                                 bool child, uint64_t orderId)
{
    PaperPosition& position = positionSlot(symbol);
    const int before = position.qty;
    const int after = buy ? before + qty : before - qty;
    int closed = 0;
    int opened = qty;

    if (before != 0 && (before > 0) != buy) {
        closed = std::min(std::abs(before), qty);
        const double perContract = price - position.avg;
        position.realized += before > 0 ? perContract * closed : -perContract * closed;
        opened = qty - closed;
        if (after == 0)
            position.avg = 0.0;
        else if ((after > 0) == buy)
            position.avg = price; // flipped: the remainder opened at this fill
    } else {
        position.avg = (std::abs(before) * position.avg + qty * price) / std::abs(after);
    }
    position.qty = after;
    position.last = price;
    position.lastMs = depthClockMs();
    const double avg = position.avg;

    logFormat(LogLevel::Info, "paper: FILL {} {} {} @ {} -> pos {} @ {}", sideText(buy), qty, symbol.toStdString(),
              price, after, avg);

    const bool hedging = hedgingAllowed_;
    bool protectionChanged = false;
    if (!hedging && !child && closed >= 1) {
        const bool flatOrFlipped = after == 0 || (after > 0) != (before > 0);
        protectionChanged = reduceProtection(symbol, before > 0, closed, flatOrFlipped);
    }
    restoredSymbols_.removeAll(symbol);
    const PaperFill fill{newFillKey(), symbol, buy, qty, price, position.lastMs, kind, child, orderId};
    recentFills_.append(fill);
    if (recentFills_.size() > kRecentFillsKept)
        recentFills_.remove(0, recentFills_.size() - kRecentFillsKept);
    // Saved by the caller once the fill's bracket is armed, and told once that landed.
    if (protectionChanged)
        tellBookOnceSaved(symbol);
    if (statePath_.isEmpty())
        tellFill(fill);
    else
        untoldFills_.append(fill);
    // Telling the fill tells the mark as well.
    if (untoldMarks_)
        untoldMarks_->removeAll(symbol);
    return hedging ? qty : opened;
}

void PaperZorevavEngine::correctPosition(const QString& symbol, int qty, double avg)
{
    const QString key = bookKey(symbol);
    if (key.isEmpty())
        return;
    const SaveBatch batch(*this);
    PaperPosition& position = positionSlot(key);
    const int before = position.qty;
    position.qty = qty;
    position.avg = qty == 0 ? 0.0 : avg;
    if (before != 0) {
        const bool turned = qty == 0 || (qty > 0) != (before > 0);
        const int closed = turned ? std::abs(before) : std::abs(before) - std::abs(qty);
        if (closed > 0)
            reduceProtection(key, before > 0, closed, turned);
    }
    if (qty == 0)
        restoredSymbols_.removeAll(key);
    tellBookOnceSaved(key);
    tellPositionOnceSaved(key);
    saveState();
}

bool PaperZorevavEngine::reduceProtection(const QString& symbol, bool wasLong, int closed, bool flatOrFlipped)
{
    const auto it = orders_.find(symbol);
    if (it == orders_.end() || it->isEmpty())
        return false;
    QList<PaperOrder>& list = *it;
    // Sells protect a long, buys protect a short.
    const auto protects = [wasLong](const PaperOrder& o) { return o.child && o.buy != wasLong; };

    if (flatOrFlipped) {
        bool removed = false;
        for (qsizetype i = list.size() - 1; i >= 0; --i) {
            if (!protects(list.at(i)))
                continue;
            const uint64_t groupId = list.at(i).groupId;
            list.removeAt(i);
            removeGroupIfUnused(symbol, groupId);
            removed = true;
        }
        if (removed)
            logFormat(LogLevel::Info, "paper: netting — {} protection cancelled ({} flat/flipped)",
                      wasLong ? "long" : "short", symbol.toStdString());
        return removed;
    }

    QList<uint64_t> groupIds;
    for (const PaperOrder& order : std::as_const(list)) {
        if (protects(order) && order.groupId != 0 && !groupIds.contains(order.groupId))
            groupIds.append(order.groupId);
    }
    // Ids grow with every arming: the oldest bracket gives up its contracts first.
    std::sort(groupIds.begin(), groupIds.end());

    int remaining = closed;
    bool reduced = false;
    for (const uint64_t groupId : std::as_const(groupIds)) {
        if (remaining < 1)
            break;
        qsizetype stop = -1;
        QList<qsizetype> targets;
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list.at(i).groupId != groupId)
                continue;
            if (list.at(i).kind == kPaperStopKind) {
                if (stop >= 0)
                    targets.append(stop);
                stop = i;
            } else {
                targets.append(i);
            }
        }
        std::sort(targets.begin(), targets.end());
        int held = 0;
        if (stop >= 0) {
            held = list.at(stop).qty;
        } else {
            for (const qsizetype t : std::as_const(targets))
                held += list.at(t).qty;
        }
        if (held <= 0)
            continue;

        const int cut = std::min(remaining, held);
        remaining -= cut;
        if (stop >= 0)
            list[stop].qty -= cut;
        int left = cut;
        for (qsizetype t = targets.size() - 1; t >= 0 && left > 0; --t) {
            PaperOrder& target = list[targets.at(t)];
            const int take = std::min(left, std::max(target.qty, 0));
            target.qty -= take;
            left -= take;
        }
        for (qsizetype i = list.size() - 1; i >= 0; --i) {
            if (list.at(i).groupId == groupId && list.at(i).qty < 1)
                list.removeAt(i);
        }
        removeGroupIfUnused(symbol, groupId);
        reduced = true;
    }
    if (reduced)
        logFormat(LogLevel::Info, "paper: netting — protection reduced by {} on {}", closed, symbol.toStdString());
    return reduced;
}

bool PaperZorevavEngine::hasFreshLast(const PaperPosition& position) const
{
    return position.last > 0.0 && position.lastMs > 0 && depthClockMs() - position.lastMs <= kFreshLastMs;
}

bool PaperZorevavEngine::printMatchesSymbol(const QString& bookSymbol, const QString& printSymbol)
{
    const QString book = bookKey(bookSymbol);
    const QString print = bookKey(printSymbol);
    if (book.isEmpty() || print.isEmpty())
        return false;
    // Every rule below needs a shared first letter; most books of a print fail here.
    if (book.front() != print.front())
        return false;
    if (book == print)
        return true;

    const QSet<QString>& crypto = knownCryptoAssets();
    const QString printBase = cryptoBaseAsset(print);
    if (crypto.contains(printBase)) {
        const QString bookBase = cryptoBaseAsset(book);
        // Another quote currency is another price: BTC-USDT does not take BTC-EUR prints.
        if (crypto.contains(bookBase) && bookBase == printBase)
            return cryptoQuote(book) == cryptoQuote(print);
    }

    return book.size() < print.size() && print.startsWith(book)
           && isMonthCodeRest(QStringView(print).mid(book.size()));
}

PaperPosition& PaperZorevavEngine::positionSlot(const QString& symbol)
{
    return positions_[symbol];
}

uint64_t PaperZorevavEngine::rest(const QString& symbol, bool buy, int qty, double price, const QString& kind,
                                  double tick)
{
    PaperOrder order;
    order.id = nextId_++;
    order.symbol = symbol;
    order.buy = buy;
    order.qty = qty;
    order.price = cleanPrice(price);
    order.kind = kind;
    order.tick = tick;
    orders_[symbol].append(order);
    return order.id;
}

QList<PaperOrder>* PaperZorevavEngine::listHolding(uint64_t id, QString* symbol)
{
    for (auto it = orders_.begin(); it != orders_.end(); ++it) {
        for (const PaperOrder& order : std::as_const(*it)) {
            if (order.id != id)
                continue;
            if (symbol)
                *symbol = it.key();
            return &it.value();
        }
    }
    return nullptr;
}

void PaperZorevavEngine::removeGroupIfUnused(const QString& symbol, uint64_t groupId)
{
    if (groupId == 0)
        return;
    const auto it = orders_.constFind(symbol);
    if (it != orders_.constEnd()
        && std::any_of(it->cbegin(), it->cend(), [groupId](const PaperOrder& o) { return o.groupId == groupId; }))
        return;
    groups_.remove(groupId);
}

} // namespace veltrane
