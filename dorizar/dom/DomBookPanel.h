// The book panel beside the ladder: the whole book of the last depth frame squeezed into
// the panel's height, with the range the ladder shows, the mid price and the recent flow
// marks on top. The full-book paint is cached on raster canvases; only the overlays are
// drawn every frame.
#pragma once

#include "dom/DomBookMemory.h"
#include "dom/DomFrameLayout.h"

#include <QImage>
#include <QPoint>
#include <QRectF>

#include <cstdint>

class QPainter;

namespace veltrane {

class DomFlowDetector;
class DomRowGrid;
class LadderTextImages;

// What is drawn over the book in one frame.
struct DomBookPanelOverlay {
    // The prices of the ladder's top and bottom rows; no range without rows.
    bool hasRows = false;
    double topRowPrice = 0;
    double bottomRowPrice = 0;
    double mid = 0;
    // The flow marks while they are fresh, else null.
    const DomFlowDetector* marks = nullptr;
    int64_t nowMs = 0;
};

// Holds: the cached image is used only for the book version, area and price unit it was
// painted for; the range is the last painted book's, low below high or none.
// What the panel's overlay reads of the market at a moment.
struct DomBookPanelMarket {
    double bid = 0;
    double ask = 0;
    const DomFlowDetector* flow = nullptr;
    // When the last book was taken and when the flow detector last read one.
    int64_t lastBookMs = 0;
    int64_t flowLastMs = 0;
    int64_t nowMs = 0;
};

class DomBookPanel {
public:
    // The overlay over the grid's rows: the quote's mid (the anchor without a quote), and
    // the flow marks while both the book and the detector's last reading are fresh.
    static DomBookPanelOverlay overlayFor(const DomRowGrid& grid, const DomBookPanelMarket& market);
    // The panel in its column beside the grid's rows; nothing in a column too narrow or
    // without a depth profile to show.
    void paintBeside(QPainter& painter, const DomColumnSpan& column, const DomRowGrid& grid, const DomBookMemory& book,
                     const DomBookPanelMarket& market, bool cache, LadderTextImages& images);
    // The book's sides into area; cached when `cache` (a raster canvas), else painted whole
    // and the cache dropped.
    void paint(QPainter& painter, const QRectF& area, const DomBookMemory& book, double priceUnit, bool cache,
               const DomBookPanelOverlay& overlay, LadderTextImages& images);

    // The range and largest size of the book last painted into the panel.
    double low() const { return low_; }
    double high() const { return high_; }
    int maxSize() const { return maxSize_; }
    // Times the panel was painted afresh rather than reused.
    uint64_t paints() const { return paints_; }
    bool valid() const { return valid_; }

private:
    void paintLevels(QPainter& painter, const QRectF& area, const DomBookMemory& book, double priceUnit);
    void paintOverlays(QPainter& painter, const QRectF& area, const DomBookPanelOverlay& overlay,
                       LadderTextImages& images) const;
    static uint64_t keyOf(const QRectF& area, const DomBookMemory& book, double priceUnit);

    QImage image_;
    QPoint origin_;
    bool valid_ = false;
    uint64_t key_ = 0;
    double low_ = 0;
    double high_ = 0;
    int maxSize_ = 1;
    uint64_t paints_ = 0;
};

} // namespace veltrane
