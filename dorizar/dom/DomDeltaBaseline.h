// The point the ladder's delta profile counts from: the session profile as it stood when
// the trader reset it, and the price the reset was anchored at.
#pragma once

#include "dom/DomPrintMemory.h"
#include "marketdata/HistoricalTick.h"

#include <cstdint>

namespace veltrane {

// Holds: inactive, it holds no profile and no time; a reset above or below the last price
// takes only the session's prices on that side; the profile shown from it never holds less
// than nothing at a price, and a price with nothing left is not shown.
class DomDeltaBaseline {
public:
    enum Mode : int { AllPrices = 0, AbovePrice = 1, BelowPrice = 2, WholeSession = 3 };

    // Counts the shown profile from now for the prices the mode takes (adding to a baseline
    // already taken); WholeSession drops the baseline. False, with nothing changed, for
    // another mode or a side of the last price without one.
    bool reset(int mode, double lastPrice, const DomProfile& session, int64_t nowMs);
    void clear();
    // The session profile started afresh: nothing it held is counted from any more.
    void forgetProfile() { profile_.clear(); }
    // A tick read back from before the baseline was taken counts in it.
    void addEarlierTick(int64_t key, double size, bool isBuy, int64_t tickMs);
    // The session's profile less the baseline.
    DomProfile shown(const DomProfile& session) const;

    bool active() const { return active_; }
    int64_t ms() const { return ms_; }
    const DomProfile& profile() const { return profile_; }
    double anchorPrice() const { return anchorPrice_; }
    void setAnchorPrice(double price) { anchorPrice_ = price; }

private:
    DomProfile profile_;
    bool active_ = false;
    int64_t ms_ = 0;
    double anchorPrice_ = 0;
};

// A tick of the session's history into the session profile, and into the baseline when it
// traded before the baseline was taken, so that the delta shown still counts from the reset.
void foldHistoricalTick(DomPrintMemory& prints, DomDeltaBaseline& baseline, const HistoricalTick& tick);

} // namespace veltrane
