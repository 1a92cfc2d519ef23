// Volume at price over a grid of equal price bins: the chart's side profile, its session
// profiles and the developing value areas share the grid rules, the spreading of a bar's
// volume over the bins it spans and the 70 % value-area rule. Pure values, any thread.
#pragma once

#include <utility>
#include <vector>

namespace veltrane {

struct VolumeProfileBins {
    int binCount = 0;
    // Bottom edge of bin 0.
    double lowPrice = 0;
    double binHeight = 0;
    double largestBinVolume = 0;
    std::vector<double> totalVolume;
    std::vector<double> buyVolume;
    std::vector<double> sellVolume;
    int pocBin = -1;
    int valBin = -1;
    int vahBin = -1;

    // Something was traded into the bins.
    bool hasProfile() const { return pocBin >= 0 && largestBinVolume > 0; }
    // Centre of the POC bin, top edge of the VAH bin, bottom edge of the VAL bin.
    double pocPrice() const { return lowPrice + (pocBin + 0.5) * binHeight; }
    double vahPrice() const { return lowPrice + (vahBin + 1) * binHeight; }
    double valPrice() const { return lowPrice + valBin * binHeight; }
};

// One bin per 3 pixels of plot height, 24 to 260 bins.
int volumeProfileBinCount(float plotHeight);

// A session's one-tick grid: a bin per tick of its range, 32 to 2048 bins; 256 without a
// tick size.
int sessionProfileBinCount(double low, double high, double tick);

// Empties the bins (keeping their storage) over `binCount` bins from low to high; false,
// leaving no bins, when the range or the count gives no bin height.
bool resetVolumeProfile(VolumeProfileBins& bins, double low, double high, int binCount);

// Empties the bins of the grid they hold, for the next run of bars.
void clearVolumeProfile(VolumeProfileBins& bins);

// The first and last bin a bar between the two prices covers, clamped to the grid: a bar
// beyond the grid piles into its edge bins. False for a price that is not finite.
bool profileBinSpan(const VolumeProfileBins& bins, double priceA, double priceB, int& lowBin, int& highBin);

// Spreads the volumes evenly over the bins the bar covers. A volume that is not finite or
// is negative adds nothing; buy and sell volumes that are count as 0.
void addBarToProfile(VolumeProfileBins& bins, double priceA, double priceB, double volume, double buyVolume,
                     double sellVolume);

// The largest bin, the POC (the lowest bin holding it) and the value area.
void finishVolumeProfile(VolumeProfileBins& bins);

// The value area grown from the POC bin: a bin at a time, toward the larger neighbour (a
// tie goes up), until it holds 70 % of `total`. (VAL bin, VAH bin); both the POC when the
// total is not above 0.
std::pair<int, int> valueAreaBins(const std::vector<double>& totals, int pocBin, double total);

} // namespace veltrane
