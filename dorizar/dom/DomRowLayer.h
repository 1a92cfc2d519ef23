// The ladder's cached row layer: the image the rows are painted into and blitted from,
// what it was painted for (scroll, row height, width, scales and the key of each row) so a
// rebuild repaints only the rows that moved, and the ink beside its opaque band the blit
// may skip.
#pragma once

#include "dom/DomBookMemory.h"
#include "dom/DomLayerInk.h"
#include "dom/DomPalette.h"
#include "dom/DomRowCells.h"

#include <QImage>
#include <QRect>
#include <QRectF>

#include <cstdint>
#include <vector>

class QPainter;

namespace veltrane {

class DomRowGrid;
class LadderTextImages;

// Whether the cached row layer still shows the ladder. Assigning false means something
// the whole layer depends on changed; invalidateContent() is the activity tick's, after
// which only rows whose cells changed need painting again.
struct DomLayerValidity {
    bool valid = false;
    bool contentOnly = false;  // every invalidation since the last paint was the tick's

    DomLayerValidity& operator=(bool v)
    {
        valid = v;
        contentOnly = false;
        return *this;
    }
    void invalidateContent()
    {
        contentOnly = valid || contentOnly;
        valid = false;
    }
    operator bool() const { return valid; }
};

struct DomRowLayer {
    // Scrolled, the layer holds this many rows above and below the frame's, so short
    // scrolls need no repaint.
    static constexpr int kSpareRows = 20;

    // How a frame's layer is sized and goes onto the frame: the frame's viewport while the
    // view sits unscrolled, else its rows with the spare ones about them.
    struct Placement {
        bool viewport = false;
        double scrollPx = 0;
        bool scrolling = false;
        int rows = 0;
        int height = 0;
        float top = 0;
    };
    static Placement placementFor(const DomFrameLayout& layout, const DomRowGrid& grid, int surfaceHeight);
    // The frame's rows, as the layer is blitted onto them.
    static QRectF rowsRect(const DomFrameLayout& layout, int surfaceWidth);

    // What a repaint reads and writes beside the layer.
    struct Repaint {
        DomRowCells& cells;
        LadderTextImages& images;
        const DomRowCells::Inputs& in;
        const DomBookMemory& book;
        // Whether the layer still shows the ladder: true once painted.
        DomLayerValidity& valid;
        // The pool's image of the surface's size, taken when it fits.
        QImage& spare;
        // The last full repaint for moved scales; the book's rebuilds share it.
        int64_t& lastRebuildMs;
        // How long the last full paint took.
        int64_t& lastPaintMs;
        DomFrameProfile* profile = nullptr;
    };
    // Brings the layer up to date for this frame: whole, only the rows whose cells changed,
    // or not at all; a full repaint for moved scales alone at most every 50 ms.
    void update(QPainter& painter, const Placement& placement, const Repaint& repaint);
    // The layer onto the frame's rows, where the grid's scroll since the layer's puts it.
    void blitOnto(QPainter& painter, const DomFrameLayout& layout, int gridScrollTicks, const Placement& placement,
                  int surfaceWidth);

    // The pixels blit copies whole over whatever lies beneath them: the opaque band within
    // the rows, in the viewport alone.
    QRect copiedBand(const QRectF& rowsRect, bool viewport) const;
    // The layer onto the frame's rows. In the viewport its band is copied and only the ink
    // beside it blended (the rest of the layer is transparent); scrolled, the whole layer
    // goes at layerY, clipped to the rows.
    void blit(QPainter& painter, const QRectF& rowsRect, bool viewport, double layerY, bool scrolling);
    // What each layer row shows: the grid's rows in the viewport; scrolled, the rows about
    // the layer's own scroll with `spare` rows above and below the frame's, the book's sizes
    // and peaks spread over them.
    void snapshotRows(const DomRowGrid& grid, const DomBookMemory& book, int layerRows, bool viewport, int frameRows,
                      int spare);
    // The smallest rectangle holding every layer pixel beside the opaque band that is not
    // zero, as the blit knows it.
    QRect inkBesideBand() const { return ink.inkIn(surface.rect()); }

    QImage surface;
    QImage image;
    DomLayerInk ink;
    const void* context = nullptr;
    int scrollTicks = 0;
    float rowHeight = 0;
    int width = 0;
    bool isViewport = true;
    LayerScales scales;
    uint64_t paintCount = 0;
    // Layer rows the last layer update painted, in order (all of them after a full paint).
    std::vector<int> paintedRows;
    // What each layer row was painted from, and what the whole layer was: a rebuild with
    // the same layer key paints only the rows whose key moved.
    std::vector<uint64_t> rowKeys;
    uint64_t key = 0;
    // The key of each row's volume cells, and whether the row's other texts keep out of
    // the volume columns (so that those can be repainted alone).
    std::vector<uint64_t> rowVolumeKeys;
    std::vector<bool> rowVolumeApart;
    // Whether a text of the row reaches into a row beside it.
    std::vector<bool> rowSpills;
    // Those of the painted rows whose volume columns alone were repainted, in order.
    std::vector<int> volumeOnlyRows;
    std::vector<uint8_t> rowScratch;
    // Layer pixels every row's band paints opaque.
    QRect opaqueBand;
    double blitY = 0;
    // The rows the layer was last painted from.
    std::vector<DomRow> rowSnapshot;
};

} // namespace veltrane
