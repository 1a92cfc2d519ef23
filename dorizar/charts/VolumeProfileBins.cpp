/*
 * Spreads traded volume over a grid of equal price bins, then finds the busiest bin and the value
 * area around it. A caller picks a bin count, lays the grid with resetVolumeProfile, feeds bars
 * through addBarToProfile and ends with finishVolumeProfile, which fills in the POC, VAL and VAH.
 * Bars added after that leave those three as they were until finishVolumeProfile runs again. The
 * state is held in the struct the caller passes in.
 */
#include "charts/VolumeProfileBins.h"

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kProfilePixelsPerBin = 3;
constexpr int kProfileMinBins = 24;
constexpr int kProfileMaxBins = 260;
// Held in single precision, as the value area always was; widened for the comparison.
constexpr float kValueAreaShare = 0.7f;
constexpr int kSessionMinBins = 32;
constexpr int kSessionMaxBins = 2048;
constexpr int kSessionBinsWithoutTick = 256;

// A bin index from a price offset, clamped before the cast so far-off prices stay defined.
int clampedProfileBin(double offsetBins, int binCount)
{
    // With 10 bins an offset of 12.7 becomes 9 and -3.2 becomes 0. The clamp needs at least one
    // bin and lets a NaN through, so profileBinSpan checks both before calling.
    const double clamped = std::clamp(std::trunc(offsetBins), 0.0, double(binCount - 1));
    return int(clamped);
}

double usableVolume(double volume)
{
    return std::isfinite(volume) && volume > 0 ? volume : 0.0;
}

} // namespace

int volumeProfileBinCount(float plotHeight)
{
    // 400 pixels give 133 bins; 60 pixels give 20, raised to 24, and so does a height that is not
    // finite.
    const double bins = std::isfinite(plotHeight) ? std::trunc(double(plotHeight) / kProfilePixelsPerBin) : 0.0;
    return int(std::clamp(bins, double(kProfileMinBins), double(kProfileMaxBins)));
}

int sessionProfileBinCount(double low, double high, double tick)
{
    // Negated so that a NaN tick is caught here too.
    if (!(tick > 0))
        return kSessionBinsWithoutTick;
    // Both ends of the range need a bin: 100 to 101 at a 0.25 tick is 4 steps and 5 bins, raised
    // to 32.
    const double bins = std::trunc((high - low) / tick) + 1;
    // Checked before the clamp, which would pass a NaN on to the integer cast.
    if (!std::isfinite(bins))
        return kSessionMaxBins;
    return int(std::clamp(bins, double(kSessionMinBins), double(kSessionMaxBins)));
}

bool resetVolumeProfile(VolumeProfileBins& bins, double low, double high, int binCount)
{
    const double binHeight = binCount > 0 ? (high - low) / binCount : 0.0;
    const bool usable = std::isfinite(low) && std::isfinite(binHeight) && binHeight > 0;
    // Without a usable grid the columns become empty and the count 0, which makes profileBinSpan
    // refuse later bars.
    bins.binCount = usable ? binCount : 0;
    bins.lowPrice = usable ? low : 0.0;
    bins.binHeight = usable ? binHeight : 0.0;
    bins.largestBinVolume = 0;
    bins.pocBin = bins.valBin = bins.vahBin = -1;
    for (std::vector<double>* column : {&bins.totalVolume, &bins.buyVolume, &bins.sellVolume})
        column->assign(std::size_t(bins.binCount), 0.0);
    return usable;
}

void clearVolumeProfile(VolumeProfileBins& bins)
{
    bins.largestBinVolume = 0;
    bins.pocBin = bins.valBin = bins.vahBin = -1;
    for (std::vector<double>* column : {&bins.totalVolume, &bins.buyVolume, &bins.sellVolume})
        std::fill(column->begin(), column->end(), 0.0);
}

bool profileBinSpan(const VolumeProfileBins& bins, double priceA, double priceB, int& lowBin, int& highBin)
{
    if (bins.binCount <= 0 || !std::isfinite(priceA) || !std::isfinite(priceB))
        return false;
    // The prices may come in either order. With low 100, height 0.5 and 10 bins, 101.2 and 100.6
    // cover bins 1 to 2.
    lowBin = clampedProfileBin((std::min(priceA, priceB) - bins.lowPrice) / bins.binHeight, bins.binCount);
    highBin = clampedProfileBin((std::max(priceA, priceB) - bins.lowPrice) / bins.binHeight, bins.binCount);
    return true;
}

void addBarToProfile(VolumeProfileBins& bins, double priceA, double priceB, double volume, double buyVolume,
                     double sellVolume)
{
    const double total = usableVolume(volume);
    int lowBin = 0;
    int highBin = 0;
    // The total decides: without one, the buy and sell volumes are dropped as well.
    if (total <= 0 || !profileBinSpan(bins, priceA, priceB, lowBin, highBin))
        return;
    const double spread = std::max(highBin - lowBin + 1, 1);
    const double share = total / spread;
    const double buyShare = usableVolume(buyVolume) / spread;
    const double sellShare = usableVolume(sellVolume) / spread;
    for (int i = lowBin; i <= highBin; ++i) {
        bins.totalVolume[std::size_t(i)] += share;
        bins.buyVolume[std::size_t(i)] += buyShare;
        bins.sellVolume[std::size_t(i)] += sellShare;
    }
}

void finishVolumeProfile(VolumeProfileBins& bins)
{
    bins.largestBinVolume = 0;
    bins.pocBin = bins.valBin = bins.vahBin = -1;
    double total = 0;
    for (int i = 0; i < bins.binCount; ++i) {
        const double v = bins.totalVolume[std::size_t(i)];
        total += v;
        // Strictly greater, so a later bin of equal volume does not take over.
        if (v > bins.largestBinVolume) {
            bins.largestBinVolume = v;
            bins.pocBin = i;
        }
    }
    if (bins.pocBin < 0)
        return;
    const auto [val, vah] = valueAreaBins(bins.totalVolume, bins.pocBin, total);
    bins.valBin = val;
    bins.vahBin = vah;
}

std::pair<int, int> valueAreaBins(const std::vector<double>& totals, int pocBin, double total)
{
    int lo = pocBin;
    int hi = pocBin;
    if (!(total > 0) || pocBin < 0 || pocBin >= int(totals.size()))
        return {lo, hi};
    const int count = int(totals.size());
    // 0.7f lies just under 0.7, so 7 out of 10 is enough to stop.
    const double wanted = double(kValueAreaShare) * total;
    double accumulated = totals[std::size_t(pocBin)];
    // Totals {1, 2, 5, 3, 1} with POC 2 want 8.4 of 12: 5, then up to 8, then down to 10, giving
    // bins 1 to 3.
    while (wanted > accumulated) {
        // An empty bin (0) still beats an exhausted side (-1).
        const double up = hi + 1 < count ? totals[std::size_t(hi + 1)] : -1.0;
        const double down = lo > 0 ? totals[std::size_t(lo - 1)] : -1.0;
        // Ends the growth when the total passed in is more than the bins hold.
        if (up < 0 && down < 0)
            break;
        if (up >= down)
            accumulated += totals[std::size_t(++hi)];
        else
            accumulated += totals[std::size_t(--lo)];
    }
    return {lo, hi};
}

} // namespace veltrane
