// Where the ladder's row layer holds ink beside its opaque band: blending the layer's zero
// pixels changes nothing, so the blit skips them.
#pragma once

#include <QImage>
#include <QRect>

#include <vector>

namespace veltrane {

// Holds: one entry per pixel line of the layer last scanned, each scanned against the band
// it records; a layer of another height or another band is rescanned whole.
class DomLayerInk {
public:
    // Whether this layer's lines are known as scanned against this band.
    bool knows(const QImage& layer, const QRect& opaqueBand) const;
    // Rescans the layer's pixel lines [from, to), or all of them when they are not known.
    void scan(const QImage& layer, const QRect& opaqueBand, int from, int to);
    // The smallest rectangle holding every pixel of `part` that is not zero beside the band.
    QRect inkIn(const QRect& part) const;

private:
    // The first and last pixel that is not zero left of the band and right of it (on lines
    // beside the band, or with none, the whole line counts as left).
    struct Line {
        int leftFirst = 0;
        int leftLast = -1;
        int rightFirst = 0;
        int rightLast = -1;
    };
    std::vector<Line> lines_;
    QRect band_;
    int width_ = 0;
};

} // namespace veltrane
