#pragma once

// The chart scene rendered through the GL path and timed; the parity variant also renders
// it on the CPU raster path, saves both pictures and compares them pixel by pixel.

#include <QImage>
#include <QString>

#include <cstdio>
#include <vector>

namespace veltrane {

inline constexpr int kGpuLegRan = 0;
inline constexpr int kGpuLegUnavailable = 2;
inline constexpr int kGpuParityFailed = 3;

struct ParityResult {
    int maxDelta = 0;          // the largest channel difference of any pixel
    qint64 differing = 0;      // pixels whose 32-bit values differ
    qint64 overTolerance = 0;  // pixels with a channel 17 or more apart
    double differingPct = 0;
    double overTolerancePct = 0;
    // Under 2 % differing and nothing over the tolerance.
    bool passed() const { return differingPct < 2.0 && overTolerance == 0; }
};

// Both pictures as 32-bit ARGB of the same size; a size mismatch counts every pixel as
// differing by 255.
ParityResult compareParity(const QImage& cpu, const QImage& gpu);

// The frame time at index round(p / 100 × (n − 1)) of the sorted times, clamped; 0 for none.
double framePercentile(std::vector<double> frameMs, double p);

// `parity` with the selector's value as the output prefix; else the GL leg alone. Lines go
// to `out`, the application log and, for parity, the prefix's report file.
int runGpuParityMode(bool parity, const QString& prefix, std::FILE* out = stderr);

} // namespace veltrane
