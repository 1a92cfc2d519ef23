/*
 * Appends prints until the store is full, then overwrites the oldest one, and answers time-range
 * queries by walking from oldest to newest.
 */
#include "charts/ChartPrintRing.h"

namespace veltrane {

void ChartPrintRing::append(const ChartPrint& print)
{
    if (prints_.size() < size_t(kMaxRecentPrints)) {
        prints_.push_back(print);
        if (firstTimeMs_ == 0)
            firstTimeMs_ = print.timeMs;
        return;
    }
    prints_[size_t(writeIndex_)] = print;
    wrapped_ = true;
    writeIndex_ = (writeIndex_ + 1) % kMaxRecentPrints;
    // After the advance, writeIndex_ rests on the oldest survivor: overwriting slot 0 leaves slot
    // 1 as the oldest.
    firstTimeMs_ = prints_[size_t(writeIndex_)].timeMs;
}

QList<ChartPrint> ChartPrintRing::printsBetween(int64_t fromMs, int64_t toMs) const
{
    QList<ChartPrint> found;
    if (fromMs >= toMs)
        return found;
    const size_t count = prints_.size();
    // Before the first wrap the oldest is slot 0.
    const size_t oldest = wrapped_ ? size_t(writeIndex_) : 0;
    for (size_t i = 0; i < count; ++i) {
        const ChartPrint& print = prints_[(oldest + i) % count];
        if (print.timeMs >= fromMs && print.timeMs < toMs)
            found.append(print);
    }
    return found;
}

void ChartPrintRing::clear()
{
    prints_.clear();
    writeIndex_ = 0;
    wrapped_ = false;
    firstTimeMs_ = 0;
}

} // namespace veltrane
