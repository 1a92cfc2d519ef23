#include "paper/PaperZorevavEngine.h"

#include "marketdata/DepthBook.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace veltrane {

namespace {

const QString kMarketKind = QStringLiteral("MKT");
const QString kLimitKind = QStringLiteral("LMT");
const QString kStopKind = QStringLiteral("STP");

double usableTick(double tick)
{
    return std::isfinite(tick) && tick > 0 ? tick : PaperZorevavEngine::kDefaultTick;
}

// Half a tick against the trader: buys pay up, sells give up.
double marketFillPrice(double last, bool buy, double tick)
{
    return buy ? last + tick / 2 : last - tick / 2;
}

} // namespace

int64_t PaperZorevavEngine::placeOrder(const QString& symbol, bool buy, int qty, double price, bool market,
                                       int targetTicks, int stopTicks, double tick, int bracketMode)
{
    const QString key = symbol.trimmed().toUpper();
    if (key.isEmpty() || qty < 1)
        return 0;
    if (!market && !(std::isfinite(price) && price > 0))
        return 0;
    PaperOrder order;
    order.id = nextOrderId_++;
    order.symbol = key;
    order.buy = buy;
    order.qty = qty;
    order.price = market ? 0.0 : price;
    order.kind = market ? kMarketKind : kLimitKind;
    if (targetTicks > 0 || stopTicks > 0)
        tickBrackets_.insert(order.id, TickBracket{std::max(targetTicks, 0), std::max(stopTicks, 0), bracketMode});
    const double usable = usableTick(tick);
    const double last = lastPrices_.value(key);
    if (market && last > 0) {
        ticks_.insert(order.id, usable);
        fill(key, order, marketFillPrice(last, buy, usable));
        return order.id;
    }
    return rest(key, order, usable);
}

const PaperOrder* PaperZorevavEngine::placeTicketOrder(const QString& symbol, bool buy, int qty, double price,
                                                       bool market, bool stop, double takeProfit, double stopLoss,
                                                       double tick)
{
    const QString key = symbol.trimmed().toUpper();
    if (key.isEmpty() || qty < 1 || !std::isfinite(tick))
        return nullptr;
    if (!market && !(std::isfinite(price) && price > 0))
        return nullptr;
    PaperOrder order;
    order.id = nextOrderId_++;
    order.symbol = key;
    order.buy = buy;
    order.qty = qty;
    order.price = market ? 0.0 : price;
    order.stop = !market && stop;
    order.takeProfit = std::isfinite(takeProfit) && takeProfit > 0 ? takeProfit : 0.0;
    order.stopLoss = std::isfinite(stopLoss) && stopLoss > 0 ? stopLoss : 0.0;
    order.kind = market ? kMarketKind : (order.stop ? kStopKind : kLimitKind);
    const double usable = usableTick(tick);
    const double last = lastPrices_.value(key);
    if (market && last > 0) {
        lastPlaced_ = order;
        ticks_.insert(order.id, usable);
        fill(key, order, marketFillPrice(last, buy, usable));
        return &lastPlaced_;
    }
    rest(key, order, usable);
    const QList<PaperOrder>& book = orders_[key];
    for (const PaperOrder& resting : book) {
        if (resting.id == order.id)
            return &resting;
    }
    // A handler of orderBookChanged took it off again; it was still placed.
    lastPlaced_ = order;
    return &lastPlaced_;
}

int64_t PaperZorevavEngine::rest(const QString& key, PaperOrder order, double tick)
{
    ticks_.insert(order.id, tick);
    orders_[key].append(order);
    emit orderBookChanged(key);
    return order.id;
}

PaperOrder* PaperZorevavEngine::findOrder(int64_t orderId, QString* key)
{
    for (auto it = orders_.begin(); it != orders_.end(); ++it) {
        for (PaperOrder& order : *it) {
            if (order.id != orderId)
                continue;
            if (key)
                *key = it.key();
            return &order;
        }
    }
    return nullptr;
}

bool PaperZorevavEngine::cancelOrder(int64_t orderId)
{
    QString key;
    if (!findOrder(orderId, &key))
        return false;
    QList<PaperOrder>& book = orders_[key];
    book.removeIf([orderId](const PaperOrder& order) { return order.id == orderId; });
    ticks_.remove(orderId);
    tickBrackets_.remove(orderId);
    emit orderBookChanged(key);
    return true;
}

bool PaperZorevavEngine::modifyOrder(int64_t orderId, double price)
{
    if (!std::isfinite(price) || price <= 0)
        return false;
    QString key;
    PaperOrder* order = findOrder(orderId, &key);
    if (!order || order->price <= 0 || std::abs(order->price - price) <= 1e-9)
        return false;
    order->price = price;
    emit orderBookChanged(key);
    return true;
}

int PaperZorevavEngine::cancelOrdersFor(const QString& symbol)
{
    const auto it = orders_.find(symbol.trimmed().toUpper());
    if (it == orders_.end() || it->isEmpty())
        return 0;
    const int count = static_cast<int>(it->size());
    const QString key = it.key();
    for (const PaperOrder& order : std::as_const(*it)) {
        ticks_.remove(order.id);
        tickBrackets_.remove(order.id);
    }
    orders_.erase(it);
    emit orderBookChanged(key);
    return count;
}

void PaperZorevavEngine::flatten(const QString& symbol, double tick)
{
    const QString key = symbol.trimmed().toUpper();
    cancelOrdersFor(key);
    const int qty = positions_.value(key).qty;
    if (qty != 0)
        placeOrder(key, qty < 0, std::abs(qty), 0.0, true, 0, 0, usableTick(tick), 0);
}

QStringList PaperZorevavEngine::activeSymbols() const
{
    QStringList held;
    for (auto it = positions_.cbegin(); it != positions_.cend(); ++it) {
        if (it->qty != 0)
            held.append(it.key());
    }
    QStringList resting;
    for (auto it = orders_.cbegin(); it != orders_.cend(); ++it) {
        if (!it->isEmpty() && !held.contains(it.key()))
            resting.append(it.key());
    }
    held.sort();
    resting.sort();
    return held + resting;
}

void PaperZorevavEngine::restoreState(const QHash<QString, PaperPosition>& positions)
{
    positions_.clear();
    for (auto it = positions.begin(); it != positions.end(); ++it)
        positions_.insert(it.key().toUpper(), it.value());
    for (auto it = positions_.cbegin(); it != positions_.cend(); ++it)
        emit positionChanged(it.key());
}

void PaperZorevavEngine::restoreState(const QString& key)
{
    emit stateRejected(key, QStringLiteral("no saved paper book"));
}

void PaperZorevavEngine::setHedgingAllowed(bool allowed)
{
    if (allowed == hedgingAllowed_)
        return;
    hedgingAllowed_ = allowed;
    emit hedgingChanged(allowed);
}

bool PaperZorevavEngine::reaches(const PaperOrder& order, double print, bool queueModel)
{
    if (order.kind == kMarketKind)
        return true;
    if (order.stop)
        return order.buy ? print >= order.price : print <= order.price;
    if (queueModel)
        return order.buy ? print < order.price : print > order.price;
    return order.buy ? print <= order.price : print >= order.price;
}

double PaperZorevavEngine::tickOf(int64_t orderId) const
{
    return ticks_.value(orderId, kDefaultTick);
}

void PaperZorevavEngine::onReplayTrade(const QString& symbol, double price, double /*size*/, bool /*isBuy*/,
                                       bool queueModel)
{
    if (prints_.size() == kKeptPrints)
        prints_.erase(prints_.begin(), prints_.begin() + kKeptPrints / 2);
    prints_.push_back(Print{symbol, price});
    const QString key = symbol.trimmed().toUpper();
    if (key.isEmpty() || !std::isfinite(price) || price <= 0)
        return;
    lastPrices_.insert(key, price);
    // Handlers of `filled` may change the book, so each round looks it up afresh.
    for (;;) {
        const QList<PaperOrder> book = orders_.value(key);
        const auto hit = std::find_if(book.cbegin(), book.cend(),
                                      [&](const PaperOrder& order) { return reaches(order, price, queueModel); });
        if (hit == book.cend())
            return;
        const PaperOrder order = *hit;
        orders_[key].removeIf([&](const PaperOrder& resting) { return resting.id == order.id; });
        double fillPrice = order.price;
        if (order.kind == kMarketKind)
            fillPrice = marketFillPrice(price, order.buy, tickOf(order.id));
        fill(key, order, fillPrice);
        emit orderBookChanged(key);
    }
}

void PaperZorevavEngine::fill(const QString& key, const PaperOrder& order, double price)
{
    applyToPosition(key, order.buy, order.qty, price);
    if (order.bracketChild)
        cancelGroup(key, order.groupId);
    else
        armBracket(key, order, price);
    ticks_.remove(order.id);
    tickBrackets_.remove(order.id);
    emit positionChanged(key);
    emit filled(key, order.buy, order.qty, price, order.kind, order.bracketChild);
}

void PaperZorevavEngine::applyToPosition(const QString& key, bool buy, int qty, double price)
{
    PaperPosition& position = positions_[key];
    const int c = position.qty;
    const int x = buy ? qty : -qty;
    const int n = c + x;
    if (c != 0 && (c > 0) != (x > 0)) {
        const int closed = std::min(std::abs(c), std::abs(x));
        position.realizedPnl += (price - position.avg) * closed * (c > 0 ? 1 : -1);
    }
    if (n == 0)
        position.avg = 0.0;
    else if (c == 0 || (std::abs(c) < std::abs(x) && (c > 0) != (x > 0)))
        position.avg = price;
    else if ((c > 0) == (x > 0))
        position.avg = (std::abs(x) * price + std::abs(c) * position.avg) / std::abs(n);
    position.qty = n;
    position.last = price;
    position.timeMs = depthClockMs();
    // Netting: a flat position takes its protective orders with it.
    if (n == 0 && !hedgingAllowed_)
        cancelChildren(key);
}

void PaperZorevavEngine::armBracket(const QString& key, const PaperOrder& entry, double fillPrice)
{
    double target = entry.takeProfit;
    double stop = entry.stopLoss;
    double secondTarget = 0.0;
    const TickBracket ticks = tickBrackets_.value(entry.id);
    if (ticks.targetTicks > 0 || ticks.stopTicks > 0) {
        const double tick = tickOf(entry.id);
        const double sign = entry.buy ? 1.0 : -1.0;
        target = ticks.targetTicks > 0 ? fillPrice + sign * ticks.targetTicks * tick : 0.0;
        stop = ticks.stopTicks > 0 ? fillPrice - sign * ticks.stopTicks * tick : 0.0;
        if (ticks.mode != 0 && entry.qty > 1 && ticks.targetTicks > 0)
            secondTarget = fillPrice + sign * 2 * ticks.targetTicks * tick;
    }
    if (!(target > 0) && !(stop > 0))
        return;
    const bool exitBuy = !entry.buy;
    const int first = secondTarget > 0 ? (entry.qty + 1) / 2 : entry.qty;
    const uint64_t group = nextGroupId_++;
    if (target > 0)
        addChild(key, exitBuy, first, target, false, group);
    if (stop > 0)
        addChild(key, exitBuy, first, stop, true, group);
    if (secondTarget > 0) {
        const uint64_t second = nextGroupId_++;
        addChild(key, exitBuy, entry.qty - first, secondTarget, false, second);
        if (stop > 0)
            addChild(key, exitBuy, entry.qty - first, stop, true, second);
    }
    emit orderBookChanged(key);
    emit bracketArmed(key, stop, target);
}

void PaperZorevavEngine::addChild(const QString& key, bool buy, int qty, double price, bool stop, uint64_t group)
{
    PaperOrder child;
    child.id = nextOrderId_++;
    child.symbol = key;
    child.buy = buy;
    child.qty = qty;
    child.price = price;
    child.stop = stop;
    child.groupId = group;
    child.bracketChild = true;
    child.kind = stop ? kStopKind : kLimitKind;
    orders_[key].append(child);
}

void PaperZorevavEngine::cancelGroup(const QString& key, uint64_t group)
{
    if (group == 0)
        return;
    orders_[key].removeIf([group](const PaperOrder& order) { return order.bracketChild && order.groupId == group; });
}

void PaperZorevavEngine::cancelChildren(const QString& key)
{
    const auto it = orders_.find(key);
    if (it != orders_.end())
        it->removeIf([](const PaperOrder& order) { return order.bracketChild; });
}

} // namespace veltrane
