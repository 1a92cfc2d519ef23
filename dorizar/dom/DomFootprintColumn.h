// The ladder's footprint column as last painted: one kept image per bar, with what its
// cells were drawn from, so a frame redraws only the bars and cells that changed.
#pragma once

#include "dom/DomPrintMemory.h"

#include <QHash>
#include <QImage>
#include <QRect>

#include <cstdint>
#include <functional>
#include <vector>

class QPainter;

namespace veltrane {

class DomRowGrid;
class LadderTextImages;

struct DomFootprintBarImage {
    uint64_t key = 0;
    QRect area;
    QImage background;
    QImage pixels;
    bool kept = false;
    // What the bar's cells were drawn from besides their levels, and each cell: a bar
    // whose cells keep to their own pixels redraws only the cells that changed.
    uint64_t sharedKey = 0;
    QHash<int64_t, DomBuySell> cells;
    int64_t pocKey = 0;
    // Every cell kept, its texts included, lies on pixels of its own.
    bool cellsApart = false;
};

// One frame of the column: the bars it shows, oldest first (the last six are shown), and
// what it is drawn against.
struct DomFootprintFrame {
    float width = 0;
    std::vector<const FootprintBar*> bars;
    // No print yet: the column names itself and waits.
    bool waiting = false;
    // Bars to draw even while waiting (the backend's bricks).
    bool drawBars = true;
    // The high-volume nodes as bubbles over the bars.
    bool nodes = false;
};

// Up to six bars (time bars or renko bricks) against the ladder's own rows, each price a
// cell tinted by the side that traded more, with its delta bar, its numbers, the bar's
// point of control and its high-volume nodes.
// Holds: one kept image per bar shown, each copied back only while the pixels round it are
// those it was drawn over; a bar whose cells keep to their own pixels redraws only the
// cells that changed.
// What the column shows bars of: one-minute bars (read in place), bars of a longer
// timeframe, or renko bricks of a size.
struct DomFootprintSource {
    float width = 0;
    double brick = 0;
    int minutes = 1;
    bool nodes = false;
    // The backend sent bricks; they show before any print.
    bool haveBricks = false;
    // The bricks to show, asked for only when they are.
    std::function<std::vector<FootprintBar>()> bricks;
};

class DomFootprintColumn {
public:
    // Whether a column this wide has room on the grid's rows.
    static bool hasRoom(const DomRowGrid& grid, float width);
    // The frame for the prints and source; bars built for it (longer timeframes, bricks)
    // are kept in `built`, which must outlive the frame.
    static DomFootprintFrame frameOf(const DomPrintMemory& prints, const DomFootprintSource& source,
                                     std::vector<FootprintBar>& built);
    void paint(QPainter& painter, const DomRowGrid& grid, const DomFootprintFrame& frame, LadderTextImages& images);

    // Bars drawn afresh rather than copied from the last frame.
    uint64_t columnPaints() const { return columnPaints_; }
    // Cells drawn afresh, in whole bars or alone.
    uint64_t cellPaints() const { return cellPaints_; }
    std::size_t keptBars() const { return images_.size(); }

private:
    uint64_t cellPaints_ = 0;
    std::vector<DomFootprintBarImage> images_;
    uint64_t columnPaints_ = 0;
};

} // namespace veltrane
