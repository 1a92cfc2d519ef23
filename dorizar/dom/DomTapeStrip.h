// The ladder's tape strip: five-second buckets of the tape drawn as columns under the
// rows, and what the strip on screen was drawn from, so a frame repaints only the columns
// that changed.
#pragma once

#include "dom/DomPrintMemory.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <deque>
#include <vector>

class QPainter;

namespace veltrane {

class LadderTextImages;

// Five seconds of the tape; an unusable one may have lost prints to the tape's limit.
struct DomTapeBucket {
    double buy = 0;
    double sell = 0;
    bool usable = true;
    bool empty() const { return !(buy > 0 || sell > 0); }
    friend bool operator==(const DomTapeBucket&, const DomTapeBucket&) = default;
};

// The tape strip of one frame: its buckets, newest first, and what they are drawn against.
struct DomTapeStripContent {
    std::vector<DomTapeBucket> buckets;
    int64_t newest = 0;
    int filled = 0;
    double averageTotal = 0;
    double scale = 0;
    long long cum = 0;
    long long lowest = 0;
    long long highest = 0;
};

struct DomTapeStripColumn {
    DomTapeBucket bucket;
    bool strong = false;
    friend bool operator==(const DomTapeStripColumn&, const DomTapeStripColumn&) = default;
};

// What the strip on screen was drawn from: the figures every column shares, each column,
// and where the cumulative delta's text begins.
struct DomTapeStripDrawn {
    QByteArray shared;
    std::vector<DomTapeStripColumn> columns;
    int deltaTextLeft = 0;
};

// Holds: the pixels it keeps are always those the drawn record was painted from; a strip
// painted where its pixels cannot be read back keeps none, so the next is drawn whole.
class DomTapeStrip {
public:
    // Columns of the strip for a frame this wide, at least 4.
    static int bucketColumns(int surfaceW);
    // The tape's buckets, newest first, for a frame this wide; those a full tape may have
    // lost prints from are unusable.
    static DomTapeStripContent contentOf(const std::deque<DomTapePrint>& tape, int surfaceW);
    // 0: the whole strip; -1: nothing; else the x from which columns, the cumulative line
    // reaching them and the delta's text changed.
    static int repaintFrom(const DomTapeStripDrawn& was, const DomTapeStripDrawn& now, int surfaceW);

    // The strip above the frame's footer. While only its newest buckets move, it is redrawn
    // from the oldest that moved rightward over the last frame's pixels; unchanged, it is
    // copied whole.
    void paint(QPainter& painter, const std::deque<DomTapePrint>& tape, int surfaceW, int surfaceH,
               LadderTextImages& images);
    // How the last frame drew it: 0 whole, -1 copied from the frame before, else redrawn
    // from this x rightward.
    int lastRepaintX() const { return lastRepaintX_; }
    bool holdsPixels() const { return !pixels_.isNull(); }

private:
    static DomTapeStripDrawn drawnFrom(const DomTapeStripContent& strip, float y, int surfaceW,
                                       const QPainter& painter, const QImage& target, LadderTextImages& images);
    static void paintLayers(QPainter& painter, const DomTapeStripContent& strip, float y, int fromX, int surfaceW,
                            LadderTextImages& images);
    static void paintBuckets(QPainter& painter, const DomTapeStripContent& strip, float y, int fromX, int surfaceW,
                             LadderTextImages& images);

    DomTapeStripDrawn drawn_;
    QImage pixels_;
    int lastRepaintX_ = 0;
};

} // namespace veltrane
