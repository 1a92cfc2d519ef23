// The multi-window profile: volume by row key over the last 2, 5, 15 and 30 minutes of
// prints, summed again only once the step changed or enough time passed, drawn as four
// profiles beside the ladder with their average and its point of control.
#pragma once

#include "dom/DomPrintMemory.h"

#include <QHash>

#include <array>
#include <cstdint>
#include <deque>

class QPainter;

namespace veltrane {

class DomRowGrid;

// Holds: each window holds the volume of every print summed that is no older than the
// window (a longer window the shorter ones' prints too), keyed by price over the step it
// was summed at.
class DomMtfWindows {
public:
    static constexpr int kWindows = 4;
    using Volume = std::array<QHash<int64_t, double>, kWindows>;

    // Sums the prints again once the step changed or 300 ms passed since the last sum.
    void rebuild(const std::deque<DomMtfPrint>& prints, int64_t now, double step);
    const Volume& volume() const { return volume_; }
    // Brings the sums up to `now` and draws the profiles in a panel `width` wide from
    // `left`, against the grid's rows; nothing in a panel of 8 pixels or less.
    void paint(QPainter& painter, const DomRowGrid& grid, const std::deque<DomMtfPrint>& prints, int64_t now,
               float left, float width);

private:
    Volume volume_;
    int64_t builtMs_ = 0;
    double builtStep_ = 0;
};

} // namespace veltrane
