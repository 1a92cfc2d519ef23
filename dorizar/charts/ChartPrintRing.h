// The chart's recent prints: a growing list until it holds kMaxRecentPrints, then a fixed
// ring, so a long session allocates nothing more.
#pragma once

#include <QList>

#include <cstdint>
#include <vector>

namespace veltrane {

inline constexpr int kMaxRecentPrints = 16384;

struct ChartPrint {
    int64_t timeMs = 0;  // arrival time of the print's batch
    double price = 0.0;
    double size = 0.0;
    bool buy = false;  // the aggressor bought
};

class ChartPrintRing {
public:
    void append(const ChartPrint& print);
    // Prints with fromMs <= time < toMs, oldest first; empty when fromMs >= toMs.
    QList<ChartPrint> printsBetween(int64_t fromMs, int64_t toMs) const;
    void clear();

    int size() const { return int(prints_.size()); }
    // Time of the oldest print kept; 0 when none.
    int64_t firstTimeMs() const { return firstTimeMs_; }

private:
    std::vector<ChartPrint> prints_;
    // Once wrapped, the next slot to overwrite, which is also the oldest entry.
    int64_t writeIndex_ = 0;
    bool wrapped_ = false;
    int64_t firstTimeMs_ = 0;
};

} // namespace veltrane
