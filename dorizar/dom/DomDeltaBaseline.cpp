// The delta profile's baseline: taken at a reset, counted off the session profile.
#include "dom/DomDeltaBaseline.h"

#include "dom/LadderPriceKey.h"

#include <algorithm>

namespace veltrane {

namespace {

// Contracts at or below this count as nothing left, which absorbs rounding in the subtraction.
constexpr double kBaselineEpsilon = 1e-9;

} // namespace

bool DomDeltaBaseline::reset(int mode, double lastPrice, const DomProfile& session, int64_t nowMs)
{
    if (mode < AllPrices || mode > WholeSession)
        return false;
    if (mode == WholeSession) {
        clear();
        return true;
    }
    // Written as a negation so that NaN is turned down along with zero and negatives.
    if (mode != AllPrices && !(lastPrice > 0))
        return false;
    if (mode == AllPrices) {
        profile_ = session;
    } else {
        const int64_t lastKey = ladderPriceKey(lastPrice);
        for (auto it = session.cbegin(); it != session.cend(); ++it) {
            // The last price itself belongs to neither side, so its counts stay as they were.
            if (mode == AbovePrice ? it.key() > lastKey : it.key() < lastKey)
                profile_.insert(it.key(), it.value());
        }
    }
    active_ = true;
    ms_ = nowMs;
    return true;
}

// The anchor price is left as it is.
void DomDeltaBaseline::clear()
{
    profile_ = {};
    active_ = false;
    ms_ = 0;
}

void DomDeltaBaseline::addEarlierTick(int64_t key, double size, bool isBuy, int64_t tickMs)
{
    // A tick at the very moment of the reset counts as after it.
    if (!active_ || tickMs >= ms_)
        return;
    DomBuySell& base = profile_[key];
    (isBuy ? base.buy : base.sell) += size;
}

DomProfile DomDeltaBaseline::shown(const DomProfile& session) const
{
    if (!active_)
        return session;
    DomProfile shown;
    shown.reserve(session.size());
    for (auto it = session.cbegin(); it != session.cend(); ++it) {
        const auto base = profile_.constFind(it.key());
        if (base == profile_.cend()) {
            shown.insert(it.key(), it.value());
            continue;
        }
        // Session 12 bought and 7 sold, less a baseline of 10 and 7, shows 2 and 0. Each side
        // stops at zero separately.
        const DomBuySell left{std::max(0.0, it.value().buy - base->buy), std::max(0.0, it.value().sell - base->sell)};
        if (left.buy <= kBaselineEpsilon && left.sell <= kBaselineEpsilon)
            continue;
        shown.insert(it.key(), left);
    }
    return shown;
}

// Both profiles get the tick under the same key, so an earlier tick of 3 raises each by 3 and
// cancels out in shown.
void foldHistoricalTick(DomPrintMemory& prints, DomDeltaBaseline& baseline, const HistoricalTick& tick)
{
    const int64_t key = ladderPriceKey(tick.price);
    prints.addToProfile(key, tick.size, tick.isBuy);
    baseline.addEarlierTick(key, tick.size, tick.isBuy, tick.tsMs);
}

} // namespace veltrane
