/*
 * Keeps buy and sell flow for each leg of a basket and builds volume candles from the basket's
 * price. A live print updates its leg, then goes to the candle builder at the weighted price of
 * the legs, or at its own price when its leg is the anchor. Seeding replays past prints through
 * the same builder without touching the legs' live state. The basket tick is set once and survives
 * both resets, because bucket indices mean nothing without it.
 */
#include "marketdata/Mag7Tracker.h"

#include "marketdata/DepthBook.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace veltrane {

namespace {

constexpr double kBasketTickShare = 0.0003; // 3 basis points of the first price
constexpr double kMinBasketTick = 0.01;
// Below this total a leg counts as flat, which avoids dividing by almost nothing after a long
// decay.
constexpr double kFlatBasketFlow = 1e-9;

// A NaN or infinity let through would stay in the running sums.
bool usableBasketPrint(double price, double size)
{
    return std::isfinite(price) && std::isfinite(size) && price > 0 && size > 0;
}

// Tags repeat, so the symbol identifies a leg. The weights need no fixed sum, since the composite
// divides by the weights it used.
QList<Mag7LegSpec> defaultMag7Legs()
{
    return {{QStringLiteral("AAPL"), QStringLiteral("A"), 7.6}, {QStringLiteral("MSFT"), QStringLiteral("M"), 8.0},
            {QStringLiteral("NVDA"), QStringLiteral("N"), 6.3}, {QStringLiteral("AMZN"), QStringLiteral("A"), 5.2},
            {QStringLiteral("META"), QStringLiteral("M"), 4.8}, {QStringLiteral("GOOGL"), QStringLiteral("G"), 2.4},
            {QStringLiteral("TSLA"), QStringLiteral("T"), 2.2}};
}

} // namespace

Mag7Tracker::Mag7Tracker() : Mag7Tracker(defaultMag7Legs()) {}

// state_ runs parallel to specs_ by index. Symbols should be unique: prints go to the first match.
Mag7Tracker::Mag7Tracker(const QList<Mag7LegSpec>& legs) : specs_(legs), state_(legs.size())
{
    for (const Mag7LegSpec& leg : legs)
        legSymbols_.insert(leg.symbol);
}

QStringList Mag7Tracker::symbols() const
{
    QStringList out;
    out.reserve(specs_.size());
    for (const Mag7LegSpec& leg : specs_)
        out.append(leg.symbol);
    return out;
}

bool Mag7Tracker::hasPrints() const
{
    return std::any_of(state_.begin(), state_.end(), [](const LegState& s) { return s.lastPrice > 0; });
}

bool Mag7Tracker::ingestTrade(const QString& symbol, double price, double size, bool isBuy)
{
    if (!legSymbols_.contains(symbol))
        return false;
    if (!usableBasketPrint(price, size))
        return true;
    qsizetype index = 0;
    // Ends without a bounds test because legSymbols_ was filled from these same specs.
    while (specs_.at(index).symbol != symbol)
        ++index;
    LegState& leg = state_[index];
    leg.lastPrice = price;
    leg.signedVolume += isBuy ? size : -size;
    leg.totalVolume += size;

    const int64_t now = depthClockMs();
    // Old flow fades before the new size is added: after 30000 ms a buy of 100 counts as about
    // 36.8. A first print has nothing to fade.
    if (leg.updatedMs > 0 && leg.updatedMs < now) {
        const double decay = std::exp(-double(now - leg.updatedMs) / kFlowDecayMs);
        leg.buy *= decay;
        leg.sell *= decay;
    }
    leg.updatedMs = now;
    (isBuy ? leg.buy : leg.sell) += size;

    double candlePrice = price;
    if (anchorSymbol_.isEmpty()) {
        // Legs without a price are left out: weights 1 and 3 at 100 and 200 give 175.
        candlePrice = compositePrice([this](qsizetype i) { return state_.at(i).lastPrice; });
        if (candlePrice <= 0)
            return true;
    } else if (symbol != anchorSymbol_) {
        // With an anchor set, other legs' prints update their flow but add nothing to the candles.
        return true;
    }
    addProfilePrint(candlePrice, size, isBuy);
    return true;
}

QList<Mag7Leg> Mag7Tracker::legs() const
{
    QList<Mag7Leg> out;
    out.reserve(specs_.size());
    for (qsizetype i = 0; i < specs_.size(); ++i) {
        const LegState& s = state_.at(i);
        const double total = s.buy + s.sell;
        // Buy 30 and sell 10 give 0.5. Both sides fade by the same factor, so the ratio needs no
        // decay at reading time.
        const double pressure = total > kFlatBasketFlow ? std::clamp((s.buy - s.sell) / total, -1.0, 1.0) : 0.0;
        out.append({specs_.at(i).symbol, specs_.at(i).tag, pressure, specs_.at(i).weight, 0.0});
    }
    return out;
}

QList<Mag7Candle> Mag7Tracker::candles() const
{
    QList<Mag7Candle> out(completed_.begin(), completed_.end());
    if (!current_.levels.isEmpty())
        out.append(current_);
    return out;
}

void Mag7Tracker::addProfilePrint(double price, double size, bool isBuy)
{
    if (!usableBasketPrint(price, size))
        return;
    // A first price of 175 gives 0.0525; one of 20 would give 0.006 and is raised to 0.01.
    if (basketTick_ <= 0)
        basketTick_ = std::max(kMinBasketTick, price * kBasketTickShare);
    if (current_.levels.isEmpty()) {
        current_.timeMs = depthClockMs();
        current_.open = current_.high = current_.low = price;
    }
    current_.high = std::max(current_.high, price);
    current_.low = std::min(current_.low, price);
    current_.close = price;
    BuySellVolume& bucket = current_.levels[std::llround(price / basketTick_)];
    (isBuy ? bucket.buy : bucket.sell) += size;
    currentVolume_ += size;
    // A print is never split, so a candle can end above the set volume.
    if (currentVolume_ >= candleVolume_)
        closeCurrentCandle();
}

void Mag7Tracker::closeCurrentCandle()
{
    completed_.push_back(std::move(current_));
    while (completed_.size() > size_t(kMaxCompletedCandles))
        completed_.pop_front();
    current_ = Mag7Candle();
    currentVolume_ = 0;
}

void Mag7Tracker::seedProfile(const Mag7History& history)
{
    struct TaggedPrint {
        int64_t tsMs;
        qsizetype leg;
        double price;
        double size;
        bool isBuy;
    };
    QList<double> lastPrices(specs_.size(), 0.0);
    std::vector<TaggedPrint> merged;
    for (qsizetype leg = 0; leg < specs_.size(); ++leg) {
        const auto found = history.constFind(specs_.at(leg).symbol);
        if (found == history.constEnd() || found->isEmpty())
            continue;
        lastPrices[leg] = found->constLast().price;
        for (const HistoricalTick& tick : *found)
            merged.push_back({tick.tsMs, leg, tick.price, tick.size, tick.isBuy});
    }
    // Taken from the latest prices before the replay, whose first print would otherwise set the
    // tick from one leg alone.
    if (basketTick_ <= 0) {
        const double reference = compositePrice([&lastPrices](qsizetype i) { return lastPrices.at(i); });
        if (reference > 0)
            basketTick_ = std::max(kMinBasketTick, reference * kBasketTickShare);
    }
    // Interleaves the legs by time; stable, so prints with equal times keep their order within a
    // leg.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const TaggedPrint& a, const TaggedPrint& b) { return a.tsMs < b.tsMs; });

    // Cleared so that the replay does not price early prints with later prices.
    std::fill(lastPrices.begin(), lastPrices.end(), 0.0);
    for (const TaggedPrint& print : merged) {
        if (!usableBasketPrint(print.price, print.size))
            continue;
        lastPrices[print.leg] = print.price;
        addProfilePrint(compositePrice([&lastPrices](qsizetype i) { return lastPrices.at(i); }), print.size, print.isBuy);
    }
}

// Last prices are kept, so the next composite still covers the legs already seen.
void Mag7Tracker::reset()
{
    for (LegState& s : state_) {
        const double last = s.lastPrice;
        s = LegState();
        s.lastPrice = last;
    }
    resetProfile();
}

void Mag7Tracker::resetProfile()
{
    completed_.clear();
    current_ = Mag7Candle();
    currentVolume_ = 0;
}

} // namespace veltrane
