#include "localfeed/OrderFlowTracker.h"

#include "localfeed/AlertWebhook.h"
#include "localfeed/LocalDataServer.h"
#include "marketdata/DepthBook.h"
#include "services/SettingsBehind.h"


#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace veltrane {

namespace {

constexpr double kOrderFlowMinStep = 1e-9;

int64_t orderFlowNowOr(int64_t timeMs)
{
    return timeMs > 0 ? timeMs : depthClockMs();
}

// One side of a book, best first and cut to the held depth; pulled levels stay. A
// non-finite price is unreadable and would also break the ordering the sort relies on.
template <typename Better>
void orderFlowHoldSide(const std::vector<DepthLevel>& levels, QList<OrderFlowTracker::Level>& held, Better better)
{
    held.clear();
    held.reserve(qsizetype(levels.size()));
    for (const DepthLevel& level : levels) {
        if (std::isfinite(level.price))
            held.append(OrderFlowTracker::Level{level.price, double(level.size)});
    }
    if (!std::is_sorted(held.begin(), held.end(), better))
        std::stable_sort(held.begin(), held.end(), better);
    if (held.size() > OrderFlowTracker::kMaxLevelsPerSide)
        held.resize(OrderFlowTracker::kMaxLevelsPerSide);
}

// The first held level with real resting size: {price, size}, or zeros.
OrderFlowTracker::Level orderFlowFirstResting(const QList<OrderFlowTracker::Level>& held)
{
    for (const OrderFlowTracker::Level& level : held) {
        if (level.size > 0 && level.price > 0)
            return level;
    }
    return {};
}

// The smallest step between neighbouring held levels, bids first; 0 when none.
double orderFlowSmallestStep(const QList<OrderFlowTracker::Level>& bids, const QList<OrderFlowTracker::Level>& asks)
{
    double step = 0.0;
    for (const QList<OrderFlowTracker::Level>* side : {&bids, &asks}) {
        for (qsizetype i = 1; i < side->size(); ++i) {
            const double gap = std::abs(side->at(i).price - side->at(i - 1).price);
            if (gap > kOrderFlowMinStep && (step == 0.0 || gap < step))
                step = gap;
        }
    }
    return step;
}

// The nearest held level within the tolerance; the first of equally near ones wins.
const OrderFlowTracker::Level* orderFlowNearest(const QList<OrderFlowTracker::Level>& held, double price,
                                               double tolerance)
{
    const OrderFlowTracker::Level* match = nullptr;
    double best = std::numeric_limits<double>::infinity();
    for (const OrderFlowTracker::Level& level : held) {
        const double distance = std::abs(level.price - price);
        if (distance <= tolerance && distance < best) {
            best = distance;
            match = &level;
        }
    }
    return match;
}

QString orderFlowPriceText(double price)
{
    return QString::number(price, 'f', 4);
}

} // namespace

OrderFlowTracker& OrderFlowTracker::instance()
{
    static OrderFlowTracker tracker;
    return tracker;
}

// As last set: the preferences dialog hands both switches to the settings writer and applies
// them at once, before the file holds them.
void OrderFlowTracker::syncGate()
{
    const bool wanted = settingValue(QLatin1String(kLocalFeedEnabledKey), false).toBool()
                        || settingValue(QLatin1String(kWebhookEnabledKey), false).toBool();
    setCollecting(wanted);
}

void OrderFlowTracker::setCollecting(bool collecting)
{
    if (collecting == collecting_)
        return;
    collecting_ = collecting;
    if (!collecting_) {
        states_.clear();
        touchCounter_ = 0;
    }
}

OrderFlowTracker::SymbolState& OrderFlowTracker::touch(const QString& key)
{
    SymbolState& state = states_[key];
    state.touchSerial = ++touchCounter_;
    state.snapshot.symbol = key;
    return state;
}

void OrderFlowTracker::notePrint(const QString& symbol, double price, double size, bool isBuy, int64_t timeMs)
{
    // Written so that NaN fails too.
    if (!collecting_ || symbol.isEmpty() || !(price > 0) || !(size > 0) || !std::isfinite(price)
        || !std::isfinite(size))
        return;
    const int64_t at = orderFlowNowOr(timeMs);
    SymbolState& state = touch(symbol.toUpper());
    Snapshot& snap = state.snapshot;
    snap.hasPrint = true;
    snap.lastPrice = price;
    snap.lastSize = size;
    snap.lastIsBuy = isBuy;
    snap.lastPrintMs = at;
    TapeWindow& tape = state.tape;
    if (!tape.started) {
        tape.started = true;
        tape.sinceMs = at;
    }
    (isBuy ? tape.buyVolume : tape.sellVolume) += size;
    ++tape.prints;
    tape.lastPrintMs = at;
    prune();
}

void OrderFlowTracker::noteBook(const QString& symbol, const DepthBook& book, int64_t timeMs)
{
    if (!collecting_ || symbol.isEmpty())
        return;
    const int64_t at = orderFlowNowOr(timeMs);
    SymbolState& state = touch(symbol.toUpper());
    orderFlowHoldSide(book.bids, state.bids, [](const Level& a, const Level& b) { return a.price > b.price; });
    orderFlowHoldSide(book.asks, state.asks, [](const Level& a, const Level& b) { return a.price < b.price; });
    state.tick = book.tickSize;
    Snapshot& snap = state.snapshot;
    const Level bid = orderFlowFirstResting(state.bids);
    const Level ask = orderFlowFirstResting(state.asks);
    snap.bestBid = bid.price;
    snap.bestBidSize = bid.size;
    snap.bestAsk = ask.price;
    snap.bestAskSize = ask.size;
    snap.hasBook = !state.bids.isEmpty() || !state.asks.isEmpty();
    snap.crossed = book.crossed || (bid.price > 0 && ask.price > 0 && bid.price >= ask.price);
    snap.bookMs = at;
    prune();
}

void OrderFlowTracker::prune()
{
    while (states_.size() > kMaxSymbols) {
        auto oldest = states_.begin();
        for (auto it = states_.begin(); it != states_.end(); ++it) {
            if (it->touchSerial < oldest->touchSerial)
                oldest = it;
        }
        states_.erase(oldest);
    }
}

QStringList OrderFlowTracker::symbols() const
{
    QList<const SymbolState*> held;
    held.reserve(states_.size());
    for (const SymbolState& state : states_)
        held.append(&state);
    std::sort(held.begin(), held.end(),
              [](const SymbolState* a, const SymbolState* b) { return a->touchSerial > b->touchSerial; });
    QStringList names;
    names.reserve(held.size());
    for (const SymbolState* state : held)
        names.append(state->snapshot.symbol);
    return names;
}

bool OrderFlowTracker::snapshot(const QString& symbol, Snapshot* out) const
{
    const auto it = states_.constFind(symbol.toUpper());
    if (it == states_.constEnd() || (!it->snapshot.hasPrint && !it->snapshot.hasBook))
        return false;
    if (out)
        *out = it->snapshot;
    return true;
}

bool OrderFlowTracker::tapeWindow(const QString& symbol, TapeWindow* out) const
{
    const auto it = states_.constFind(symbol.toUpper());
    if (it == states_.constEnd() || !it->tape.started)
        return false;
    if (out)
        *out = it->tape;
    return true;
}

bool OrderFlowTracker::depthTotals(const QString& symbol, int levels, double* bidTotal, double* askTotal,
                                   int* levelsUsed, int64_t* bookMs) const
{
    if (levels <= 0)
        return false;
    const auto it = states_.constFind(symbol.toUpper());
    if (it == states_.constEnd() || !it->snapshot.hasBook)
        return false;
    const int n = int(std::min<qsizetype>({qsizetype(levels), it->bids.size(), it->asks.size()}));
    if (n <= 0)
        return false;
    double bids = 0.0;
    double asks = 0.0;
    for (int i = 0; i < n; ++i) {
        bids += it->bids.at(i).size;
        asks += it->asks.at(i).size;
    }
    if (bidTotal)
        *bidTotal = bids;
    if (askTotal)
        *askTotal = asks;
    if (levelsUsed)
        *levelsUsed = n;
    if (bookMs)
        *bookMs = it->snapshot.bookMs;
    return true;
}

bool OrderFlowTracker::sizesAtLevel(const QString& symbol, double price, double* bidSize, double* askSize,
                                    int64_t* bookMs, QString* reason) const
{
    const auto fail = [reason](const QString& text) {
        if (reason)
            *reason = text;
        return false;
    };
    const auto it = states_.constFind(symbol.toUpper());
    if (it == states_.constEnd() || !it->snapshot.hasBook)
        return fail(QStringLiteral("No depth book for %1 has reached the terminal this session.").arg(symbol));
    if (!(price > 0))
        return fail(QStringLiteral("There is no price level to read the ladder at."));
    const SymbolState& state = *it;
    if (state.bids.isEmpty() || state.asks.isEmpty())
        return fail(QStringLiteral("I only hold one side of the book for %1 right now.").arg(symbol));
    const double low = state.bids.last().price;
    const double high = state.asks.last().price;
    if (price < low || price > high) {
        return fail(QStringLiteral("%1 is outside the depth window I hold for %2 (%3 to %4).")
                        .arg(orderFlowPriceText(price), symbol, orderFlowPriceText(low), orderFlowPriceText(high)));
    }
    double tolerance = kOrderFlowMinStep;
    if (state.tick > 0) {
        tolerance = state.tick / 2;
    } else if (const double step = orderFlowSmallestStep(state.bids, state.asks); step > 0) {
        tolerance = step / 2;
    }
    const Level* bid = orderFlowNearest(state.bids, price, tolerance);
    const Level* ask = orderFlowNearest(state.asks, price, tolerance);
    if (!bid && !ask) {
        return fail(QStringLiteral("%1 isn't a level on %2's book — the nearest ones are more than half a tick away.")
                        .arg(orderFlowPriceText(price), symbol));
    }
    if (bidSize)
        *bidSize = bid ? bid->size : 0.0;
    if (askSize)
        *askSize = ask ? ask->size : 0.0;
    if (bookMs)
        *bookMs = state.snapshot.bookMs;
    return true;
}

} // namespace veltrane
