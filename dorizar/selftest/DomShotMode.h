#pragma once

// A picture of the depth ladder on a fixed, seeded synthetic market: depth, an hour's
// worth of prints, working orders, a paper position, session statistics, the basket strip
// and optional gamma levels. Parameter variables switch its columns and views; two turn it
// into a scroll-glide measurement or a cumulative-depth check.

#include <QString>

#include <cstdio>
#include <random>

class QApplication;

namespace veltrane {

// Standard normal deviates by the polar method from uniform53 draws, the second of each
// accepted pair kept for the next call.
class PolarNormal {
public:
    double next(std::mt19937& twister);

private:
    bool hasSpare_ = false;
    double spare_ = 0;
};

// The cumulative-depth verdict of a series with its two anchor rows: 31 no values, 32 no
// anchor, 33 the totals shrink walking from `upwardAnchor` to row 0, 34 they shrink walking
// from `downwardAnchor` to the last row, else 0.
int cumulativeDepthVerdict(const std::vector<double>& values, int downwardAnchor, int upwardAnchor);

// Saves the picture to `path` and returns 0, or returns the cumulative-depth verdict.
int domShotMode(QApplication* app, const QString& path, std::FILE* out = stderr);

} // namespace veltrane
