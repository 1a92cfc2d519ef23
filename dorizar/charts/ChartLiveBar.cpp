/*
 * Keeps the forming bar current between history loads. reseedLiveBarFrom() fills it from the last
 * stored bar and puts back what prints had added; applyLivePrintTo() then moves it print by print.
 * The two close bases change on seeding and not on prints, so each close is computed afresh from
 * them and gathers no error. The bar and the last price belong to the caller.
 */
#include "charts/ChartLiveBar.h"

#include "charts/ChartBuildJob.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

constexpr double kJumpFraction = 0.08;
constexpr double kJumpTicks = 200.0;
// A Heikin-Ashi close moves by a quarter of the price move.
constexpr double kHeikinAshiCloseShare = 0.25;

// The flag slot holds a small tier number; anything else is held at the int32 range.
int32_t flagOf(double value)
{
    // NaN would pass through the clamp, and converting it to an integer is undefined.
    if (std::isnan(value))
        return 0;
    return static_cast<int32_t>(std::clamp(value, double(std::numeric_limits<int32_t>::min()),
                                           double(std::numeric_limits<int32_t>::max())));
}

// Written as max/min rather than std::clamp: a seeded bar with low above high must not
// be undefined behaviour.
double clampInto(double value, double low, double high)
{
    return std::min(std::max(value, low), high);
}

// The price part of a print, shared by live prints and the re-seed.
void extendByPrice(ChartLiveBar& bar, double price)
{
    // The range widens first because the close is clamped into it. With bases 100 and 102, a print
    // at 106 gives a close of 100 + 0.25 * 4 = 101.
    bar.high = std::max(bar.high, price);
    bar.low = std::min(bar.low, price);
    bar.close = clampInto(bar.primaryCloseBase + kHeikinAshiCloseShare * (price - bar.secondaryCloseBase), bar.low,
                          bar.high);
    bar.secondaryHigh = std::max(bar.secondaryHigh, price);
    bar.secondaryLow = std::min(bar.secondaryLow, price);
    bar.secondaryClose = price;
}

void addVolume(ChartLiveBar& bar, double size, bool isBuy)
{
    // Written negated so that NaN is refused as well as zero.
    if (!(size > 0))
        return;
    bar.volume += size;
    (isBuy ? bar.buyVolume : bar.sellVolume) += size;
}

void seedFromSlots(ChartLiveBar& bar, const double* lastBar)
{
    using namespace chart_slot;
    bar.open = lastBar[kOpen];
    bar.high = lastBar[kHigh];
    bar.low = lastBar[kLow];
    bar.close = lastBar[kClose];
    bar.volume = lastBar[kVolume];
    bar.buyVolume = lastBar[kBuyVolume];
    bar.sellVolume = lastBar[kSellVolume];
    bar.flag = flagOf(lastBar[kFlag]);
    bar.timeMs = barTimeMs(lastBar[kTime]);
    bar.valid = true;
    bar.primaryCloseBase = lastBar[kClose];
    bar.secondaryCloseBase = secondaryOr(lastBar, kSecondaryClose, kClose);
    bar.secondaryClose = bar.secondaryCloseBase;
    bar.secondaryOpen = secondaryOr(lastBar, kSecondaryOpen, kOpen);
    bar.secondaryHigh = secondaryOr(lastBar, kSecondaryHigh, kHigh);
    bar.secondaryLow = secondaryOr(lastBar, kSecondaryLow, kLow);
}

// A re-seed of the bar the prints were already moving keeps what they added.
void mergeRemembered(ChartLiveBar& bar, const ChartLiveBar& remembered)
{
    bar.high = std::max(bar.high, remembered.high);
    bar.low = std::min(bar.low, remembered.low);
    if (remembered.secondaryHigh > 0)
        bar.secondaryHigh = std::max(bar.secondaryHigh, remembered.secondaryHigh);
    // Zero means no plain low was held; taking the minimum with it would pull the bar down to
    // zero.
    if (remembered.secondaryLow > 0)
        bar.secondaryLow = std::min(bar.secondaryLow, remembered.secondaryLow);
    // The remembered split is used only when the seed has none, and as a maximum, not a sum, so no
    // print counts twice.
    if (bar.buyVolume <= 0 && bar.sellVolume <= 0) {
        bar.buyVolume = std::max(bar.buyVolume, remembered.buyVolume);
        bar.sellVolume = std::max(bar.sellVolume, remembered.sellVolume);
    }
}

} // namespace

bool isPriceJump(double price, double reference, double tickSize)
{
    if (!(price > 0) || !(reference > 0) || !(tickSize > 0))
        return false;
    const double move = std::abs(price - reference);
    // Both limits must be passed. From 100 to 110 is 10 %: with a tick of 0.01 that is 1000 ticks
    // and a jump, with 0.25 only 40 ticks and none.
    return move / reference > kJumpFraction && move / tickSize > kJumpTicks;
}

bool applyLivePrintTo(ChartLiveBar& bar, double& lastPrice, double price, double size, bool isBuy,
                      double tickSize, bool live)
{
    if (!std::isfinite(price) || !(price > 0) || !std::isfinite(size) || size < 0)
        return false;
    // Kept before the overwrite, since both the jump test and the result compare with the older
    // price.
    const double previous = lastPrice;
    lastPrice = price;
    if (bar.valid && live && !isPriceJump(price, previous, tickSize)) {
        extendByPrice(bar, price);
        addVolume(bar, size, isBuy);
    }
    return price != previous;
}

void reseedLiveBarFrom(ChartLiveBar& bar, const double* lastBarSlots, double lastPrice, double tickSize,
                       bool live)
{
    // Copied before the bar is cleared, or there would be nothing left to merge.
    const ChartLiveBar remembered = bar;
    bar = ChartLiveBar{};
    if (!lastBarSlots)
        return;
    seedFromSlots(bar, lastBarSlots);
    // Equal times mark the same bar; a newer bar must not inherit the old range.
    if (remembered.valid && remembered.timeMs == bar.timeMs)
        mergeRemembered(bar, remembered);
    // Brings the bar up to the last trade without adding volume.
    if (lastPrice > 0 && live && !isPriceJump(lastPrice, bar.close, tickSize))
        extendByPrice(bar, lastPrice);
}

} // namespace veltrane
