// The small numeric routines of the Redav Uravizara study and its auto-optimizer. Each has
// a defined answer for short inputs and allocates nothing.
#pragma once

#include "studies/RailState.h"
#include "studies/Study.h"

#include <cstddef>
#include <cstdint>

namespace veltrane::studies {

// high - low at bar 0; afterwards also the gaps to the previous close.
double trueRange(const Bar* bars, size_t k);
// The 14-bar average true range at bar k, carried in `running`; the result never falls
// to 0 or below (0.0001 instead), so callers may divide by it.
double trendAtr14(const Bar* bars, size_t k, double& running);
// Mean true range of bars k back to k - n + 1 (or bar 0); 0 for n <= 0.
double meanTrueRange(const Bar* bars, size_t k, int64_t n);
// Median positive time step of the last up to 300 bar pairs, at least 1, in the bars'
// own unit; 0 with fewer than 3 bars or no positive step.
int64_t medianBarInterval(const Bar* bars, size_t count);

// Gaussian-weighted mean of m values given newest first, centred at `offset` of the way
// from the oldest to the newest; 0 for m < 1.
double gaussianAverage(const double* newestFirst, size_t m, double offset, double sigma);
// Least-squares quartic through m values (newest first) read at the newest one; false
// for m <= 4.
bool quarticFitLast(const double* newestFirst, size_t m, double& fitted);
// Rescaled-range Hurst exponent in 0..1; 0.5 for fewer than 4 values or a flat series.
double hurstExponent(const double* values, size_t n);
// Mean of grades (oldest first) weighted by ((i + 1) / n)^2; 0 for none.
double recencyWeightedMean(const int32_t* grades, size_t n);

// A study length: the nearest multiple of 5 (halves away from zero), at least 5.
int32_t lengthInFives(double length);

} // namespace veltrane::studies
