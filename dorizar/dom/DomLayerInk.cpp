/*
 * Records how far the non-zero pixels of each layer line reach on either side of an opaque band,
 * so that a part of the layer can be cut down to the rectangle worth blending. A scan fills the
 * line records and keeps the band and width that go with them; a query reads those records and not
 * the image. A changed line must therefore be scanned again before the next query.
 */
#include "dom/DomLayerInk.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <utility>

namespace veltrane {

namespace {

// The first and last pixel of line[from, to) that is not zero; last < first when none.
void layerInkExtent(const uint32_t* line, int from, int to, int& first, int& last)
{
    static constexpr int kChunk = 256;
    static const std::array<uint32_t, kChunk> zeros{};
    first = to;
    last = from - 1;
    const auto zero = [&](int at, int n) { return std::memcmp(line + at, zeros.data(), size_t(n) * 4) == 0; };
    // Whole runs of zeros are skipped by memcmp, so the pixel loop below starts in the chunk that
    // holds the first ink, or at `to` when there is none.
    int x = from;
    while (x < to && zero(x, std::min(kChunk, to - x)))
        x += std::min(kChunk, to - x);
    for (; x < to; ++x) {
        if (line[x] != 0) {
            first = x;
            break;
        }
    }
    if (first >= to)
        return;
    // The same search from the right. Pixel `first` is known to hold ink, so the search cannot run
    // past it.
    int end = to;
    while (end > first && zero(end - std::min(kChunk, end - first), std::min(kChunk, end - first)))
        end -= std::min(kChunk, end - first);
    for (int k = end - 1; k >= first; --k) {
        if (line[k] != 0) {
            last = k;
            break;
        }
    }
}

} // namespace

bool DomLayerInk::knows(const QImage& layer, const QRect& opaqueBand) const
{
    return int(lines_.size()) == layer.height() && band_ == opaqueBand;
}

void DomLayerInk::scan(const QImage& layer, const QRect& opaqueBand, int from, int to)
{
    // Records made for another height or band say nothing about this layer, so the caller's range
    // is widened to all lines.
    if (!knows(layer, opaqueBand)) {
        lines_.assign(size_t(std::max(layer.height(), 0)), Line{});
        band_ = opaqueBand;
        from = 0;
        to = layer.height();
    }
    width_ = layer.width();
    from = std::max(from, 0);
    to = std::min(to, layer.height());
    const QRect& band = band_;
    const int W = layer.width();
    for (int y = from; y < to; ++y) {
        // Each pixel is read as 32 bits, so the layer needs a 32-bit format.
        const auto* line = reinterpret_cast<const uint32_t*>(layer.constScanLine(y));
        Line& ink = lines_[size_t(y)];
        if (band.isEmpty() || y < band.top() || y > band.bottom()) {
            layerInkExtent(line, 0, W, ink.leftFirst, ink.leftLast);
            ink.rightFirst = 0;
            ink.rightLast = -1;
            continue;
        }
        layerInkExtent(line, 0, std::min(band.left(), W), ink.leftFirst, ink.leftLast);
        // QRect's right() is inclusive: a band at x 100, 50 wide, ends at 149 and this side starts
        // at 150.
        layerInkExtent(line, std::max(band.right() + 1, 0), W, ink.rightFirst, ink.rightLast);
    }
}

QRect DomLayerInk::inkIn(const QRect& part) const
{
    const QRect lines = part.intersected(QRect(0, 0, width_, int(lines_.size())));
    int left = std::numeric_limits<int>::max();
    int right = std::numeric_limits<int>::min();
    int top = -1;
    int bottom = -1;
    for (int y = lines.top(); y <= lines.bottom() && !lines.isEmpty(); ++y) {
        const Line& ink = lines_[size_t(y)];
        bool any = false;
        for (const auto& [first, last] : {std::pair(ink.leftFirst, ink.leftLast), std::pair(ink.rightFirst, ink.rightLast)}) {
            // Only the ends of a side are known, so a gap between them counts as ink: ends 10 and
            // 90 cut to a part from 40 to 60 give 40 to 60.
            const int a = std::max(first, lines.left());
            const int b = std::min(last, lines.right());
            if (a > b)
                continue;
            left = std::min(left, a);
            right = std::max(right, b);
            any = true;
        }
        if (any) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    }
    // With ink on both sides the rectangle spans the band too; without ink it is empty.
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace veltrane
