// The ladder's tape strip: five-second buckets of the tape drawn as columns under the
// rows, and what the strip on screen was drawn from, so a frame repaints only the columns
// that changed.
#pragma once

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <vector>

namespace veltrane {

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

struct DomTapeStrip {
    DomTapeStripDrawn drawn;
    QImage pixels;
    int lastRepaintX = 0;
};

} // namespace veltrane
