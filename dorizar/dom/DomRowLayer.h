// The ladder's cached row layer: the image the rows are painted into and blitted from,
// what it was painted for (scroll, row height, width, scales and the key of each row) so a
// rebuild repaints only the rows that moved, and the ink beside its opaque band the blit
// may skip.
#pragma once

#include "dom/DomBookMemory.h"
#include "dom/DomLayerInk.h"
#include "dom/DomPalette.h"

#include <QImage>
#include <QRect>
#include <QRectF>

#include <cstdint>
#include <vector>

class QPainter;

namespace veltrane {

class DomRowGrid;

struct DomRowLayer {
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
    std::vector<int> volumeOnlyRows;
    std::vector<uint8_t> rowScratch;
    // Layer pixels every row's band paints opaque.
    QRect opaqueBand;
    double blitY = 0;
    // The rows the layer was last painted from.
    std::vector<DomRow> rowSnapshot;
};

} // namespace veltrane
