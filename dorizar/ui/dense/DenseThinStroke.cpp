#include "ui/dense/DenseThinStroke.h"

#include "ui/dense/DensePaint.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

namespace veltrane::dense::detail {

namespace {

constexpr double kThinFlatness = 0.1;  // device px the flattened line may stray from a curve
constexpr int kThinMaxPieces = 48;
constexpr double kThinWidestPen = 4.0;
constexpr int kThinSamplesPerPixel = 8;  // vertical sample lines across each pixel column

// Uniform steps bound the distance to the cubic by 3/4 of its largest second difference
// over the square of the step count.
void thinFlattenCubic(std::vector<QPointF>& out, const QPointF& p0, const QPointF& p1, const QPointF& p2,
                      const QPointF& p3)
{
    const QPointF d1 = p0 - 2 * p1 + p2;
    const QPointF d2 = p1 - 2 * p2 + p3;
    const double bend = std::max(std::hypot(d1.x(), d1.y()), std::hypot(d2.x(), d2.y()));
    const int pieces =
        std::clamp(static_cast<int>(std::ceil(std::sqrt(0.75 * bend / kThinFlatness))), 1, kThinMaxPieces);
    for (int k = 1; k <= pieces; ++k) {
        const double t = static_cast<double>(k) / pieces;
        const double u = 1.0 - t;
        out.push_back(u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3);
    }
}

// Maps a run's points to device pixels and flattens its curves there, where the tolerance is
// meant. The transform only scales and moves (the caller checks), which is all
// QTransform::map works out for it.
class ThinDeviceRun {
public:
    ThinDeviceRun(const QTransform& toDevice, std::vector<QPointF>& line)
        : m11_(toDevice.m11()), m22_(toDevice.m22()), dx_(toDevice.dx()), dy_(toDevice.dy()), line_(line)
    {
    }

    void moveTo(const QPointF& p) { line_.push_back(map(p)); }
    void lineTo(const QPointF& p) { line_.push_back(map(p)); }
    void cubicTo(const QPointF& c1, const QPointF& c2, const QPointF& e)
    {
        const QPointF from = line_.back();  // copied: the run grows while flattening
        thinFlattenCubic(line_, from, map(c1), map(c2), map(e));
    }

private:
    QPointF map(const QPointF& p) const { return QPointF(m11_ * p.x() + dx_, m22_ * p.y() + dy_); }

    double m11_, m22_, dx_, dy_;
    std::vector<QPointF>& line_;
};

// Takes the calls that build a QPainterPath and keeps what the path would keep: a point on
// the last one adds nothing, nor does a curve that never leaves it. Coordinates the path
// would refuse fail the run, which Qt then strokes.
class ThinPathRun {
public:
    explicit ThinPathRun(ThinDeviceRun& out) : out_(out) {}

    bool failed() const { return failed_; }
    void moveTo(const QPointF& p)
    {
        if (!usable(p))
            return;
        last_ = p;
        out_.moveTo(p);
    }
    void lineTo(const QPointF& p)
    {
        if (!usable(p) || p == last_)
            return;
        last_ = p;
        out_.lineTo(p);
    }
    void cubicTo(const QPointF& c1, const QPointF& c2, const QPointF& e)
    {
        if (!usable(c1) || !usable(c2) || !usable(e) || (last_ == c1 && c1 == c2 && c2 == e))
            return;
        last_ = e;
        out_.cubicTo(c1, c2, e);
    }

private:
    bool usable(const QPointF& p)
    {
        constexpr double kThinLargest = 1e12;
        failed_ = failed_ || !(std::abs(p.x()) < kThinLargest && std::abs(p.y()) < kThinLargest);
        return !failed_;
    }

    ThinDeviceRun& out_;
    QPointF last_;
    bool failed_ = false;
};

// Ends a device-space run: a lone point still gets its round cap, and a run whose x turns
// back is refused (Qt strokes it); one running right to left is turned round.
bool thinFinishRun(std::vector<QPointF>& line)
{
    if (line.size() == 1)
        line.push_back(line.front());
    bool rising = true;
    bool falling = true;
    for (std::size_t k = 1; k < line.size(); ++k) {
        rising = rising && line[k].x() >= line[k - 1].x();
        falling = falling && line[k].x() <= line[k - 1].x();
    }
    if (!rising && !falling)
        return false;
    if (!rising)
        std::reverse(line.begin(), line.end());
    return true;
}

// The path as one device-space run of points with x never turning back (left to right);
// false for anything else, which Qt strokes instead. Kept out of line, as the sweep is: folded
// into the caller they leave its pixel loop short of registers.
Q_NEVER_INLINE bool thinPolyline(const QPainterPath& path, const QTransform& toDevice, std::vector<QPointF>& line)
{
    const int count = path.elementCount();
    if (count < 1 || path.elementAt(0).type != QPainterPath::MoveToElement)
        return false;
    line.reserve(static_cast<std::size_t>(count) * 4);
    ThinDeviceRun run(toDevice, line);
    const auto at = [&](int i) { return QPointF(path.elementAt(i)); };
    run.moveTo(at(0));
    for (int i = 1; i < count;) {
        const QPainterPath::Element& e = path.elementAt(i);
        if (e.type == QPainterPath::LineToElement) {
            run.lineTo(at(i));
            ++i;
        } else if (e.type == QPainterPath::CurveToElement && i + 2 < count) {
            run.cubicTo(at(i), at(i + 1), at(i + 2));
            i += 3;
        } else {
            return false;
        }
    }
    return thinFinishRun(line);
}

// The run smoothPath(points) would give, without building the path.
Q_NEVER_INLINE bool thinSmoothPolyline(const std::vector<QPointF>& points, const QTransform& toDevice,
                                       std::vector<QPointF>& line)
{
    if (points.empty())
        return false;
    line.reserve(points.size() * 4);
    ThinDeviceRun device(toDevice, line);
    ThinPathRun run(device);
    walkSmoothLine(points, run);
    return !run.failed() && thinFinishRun(line);
}

// Sample line k sits at x = (k + 1/2) / kThinSamplesPerPixel from the origin column.
// ceil and floor to int by truncation, which the compiler keeps to two instructions where the
// library rounding is a longer sequence; the same results for every value an int holds.
inline int thinCeil(float x)
{
    const int truncated = static_cast<int>(x);
    return truncated + (static_cast<float>(truncated) < x ? 1 : 0);
}

inline int thinFloor(float x)
{
    const int truncated = static_cast<int>(x);
    return truncated - (static_cast<float>(truncated) > x ? 1 : 0);
}

inline int thinFirstSample(float x)
{
    return thinCeil(x * kThinSamplesPerPixel - 0.5f);
}

inline int thinLastSample(float x)
{
    return thinFloor(x * kThinSamplesPerPixel - 0.5f);
}

inline float thinSampleX(int k)
{
    return (static_cast<float>(k) + 0.5f) * (1.0f / kThinSamplesPerPixel);
}

constexpr float kThinSampleStep = 1.0f / kThinSamplesPerPixel;

// Widens each sample line's stretch [top, bottom] by where it meets the round pen swept along
// the line. Along a segment the pen's top edge is convex and its bottom concave, so at any x
// each extreme comes from a point of tangency inside the segment or from a disc at an end:
// the discs are swept once per point, the tangencies (straight, no root) once per segment.
Q_NEVER_INLINE void thinSweepLine(const std::vector<QPointF>& line, double r, const QPoint& origin, std::vector<float>& top,
                   std::vector<float>& bottom)
{
    const float radius = static_cast<float>(r);
    const float radiusSquared = radius * radius;
    const int lastSample = static_cast<int>(top.size()) - 1;
    // Measured from a whole pixel, so the same line moved by whole pixels gives the same pixels.
    const auto relative = [&](const QPointF& p) {
        return std::pair{static_cast<float>(p.x() - origin.x()), static_cast<float>(p.y() - origin.y())};
    };
    // A point's disc decides the stretch only where neither piece beside it has its tangent
    // point inside: between the pieces' tangent offsets, an empty range where the line bends
    // the other way. A piece of no length leaves its points' discs whole.
    const std::size_t count = line.size();
    std::vector<float> offsets(count > 1 ? count - 1 : 0, 0.0f);
    std::vector<bool> empty(offsets.size(), false);
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const float dx = static_cast<float>(line[i + 1].x() - line[i].x());
        const float dy = static_cast<float>(line[i + 1].y() - line[i].y());
        const float length = std::sqrt(dx * dx + dy * dy);
        empty[i] = length <= 0;
        offsets[i] = length > 0 ? radius * dy / length : 0.0f;
    }
    // A little past each range, as a disc may always be taken: no sample between a piece's
    // tangent range and its end's disc range is lost to rounding.
    constexpr float kThinOverlap = 1.0f / 16.0f;
    // Upper and lower discs apart, each with its own loop, so neither tests which it is per sample.
    const auto sweepDisc = [&](float px, float py, float from, float to, auto upper) {
        const int last = std::min(lastSample, thinLastSample(px + std::min(to + kThinOverlap, radius)));
        int k = std::max(0, thinFirstSample(px + std::max(from - kThinOverlap, -radius)));
        // Sample lines sit on sixteenths of a pixel, so stepping along them is exact.
        for (float x = thinSampleX(k); k <= last; ++k, x += kThinSampleStep) {
            const float u = px - x;
            const float h = std::sqrt(std::max(0.0f, radiusSquared - u * u));
            if constexpr (decltype(upper)::value)
                top[static_cast<std::size_t>(k)] = std::min(top[static_cast<std::size_t>(k)], py - h);
            else
                bottom[static_cast<std::size_t>(k)] = std::max(bottom[static_cast<std::size_t>(k)], py + h);
        }
    };
    for (std::size_t i = 0; i < count; ++i) {
        const auto [px, py] = relative(line[i]);
        const bool hasBefore = i > 0 && !empty[i - 1];
        const bool hasAfter = i + 1 < count && !empty[i];
        // Top: tangent points sit at x - offset; bottom: at x + offset.
        const float topFrom = hasBefore ? offsets[i - 1] : -radius;
        const float topTo = hasAfter ? offsets[i] : radius;
        const float bottomFrom = hasBefore ? -offsets[i - 1] : -radius;
        const float bottomTo = hasAfter ? -offsets[i] : radius;
        if (topFrom <= topTo + kThinOverlap)
            sweepDisc(px, py, topFrom, topTo, std::true_type());
        if (bottomFrom <= bottomTo + kThinOverlap)
            sweepDisc(px, py, bottomFrom, bottomTo, std::false_type());
    }
    for (std::size_t i = 1; i < line.size(); ++i) {
        const auto [ax, ay] = relative(line[i - 1]);
        const float dx = static_cast<float>(line[i].x() - line[i - 1].x());
        const float dy = static_cast<float>(line[i].y() - line[i - 1].y());
        if (dx <= 0)
            continue;  // an upright piece reaches no further than the discs at its ends
        const float length = std::sqrt(dx * dx + dy * dy);
        const float tangent = radius * dy / length;  // x from the tangent point to the sample line
        const float rise = radius * dx / length;     // the pen's edge above and below it
        const float slope = dy / dx;
        const int topTo = std::min(lastSample, thinLastSample(ax + dx + tangent));
        int k = std::max(0, thinFirstSample(ax + tangent));
        for (float x = thinSampleX(k); k <= topTo; ++k, x += kThinSampleStep) {
            const float y = ay + (x - tangent - ax) * slope - rise;
            top[static_cast<std::size_t>(k)] = std::min(top[static_cast<std::size_t>(k)], y);
        }
        const int bottomTo = std::min(lastSample, thinLastSample(ax + dx - tangent));
        k = std::max(0, thinFirstSample(ax - tangent));
        for (float x = thinSampleX(k); k <= bottomTo; ++k, x += kThinSampleStep) {
            const float y = ay + (x + tangent - ax) * slope + rise;
            bottom[static_cast<std::size_t>(k)] = std::max(bottom[static_cast<std::size_t>(k)], y);
        }
    }
}

// Qt's rounding multiply of each channel of `x` by `a` / 255.
inline quint32 thinByteMul(quint32 x, quint32 a)
{
    quint32 t = (x & 0xff00ff) * a;
    t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return x | t;
}

// Source-over of the pen's colour at a coverage level, rounded as Qt rounds it. Most pixels a
// chart's line crosses show one background, the one at the corner of its area: its blends
// are worked out once.
class ThinBlend {
public:
    ThinBlend(quint32 colour, quint32 common) : common_(common)
    {
        for (quint32 level = 0; level < 255; ++level)
            sources_[level] = thinByteMul(colour, level);
        sources_[255] = colour;
        for (std::size_t k = 0; k < overCommon_.size(); ++k)
            overCommon_[k] = sources_[k] + thinByteMul(common, 255 - qAlpha(sources_[k]));
    }

    quint32 over(quint32 pixel, int level) const
    {
        if (pixel == common_)
            return overCommon_[static_cast<std::size_t>(level)];
        const quint32 source = sources_[static_cast<std::size_t>(level)];
        return source + thinByteMul(pixel, 255 - qAlpha(source));
    }

private:
    std::array<quint32, 256> sources_;
    std::array<quint32, 256> overCommon_;
    quint32 common_;
};

// Blends rows [from, to) of one column, adding up the whole stretches from `whole` on and
// clearing what the column left in `partial` and `wholeSteps`.
void thinBlendRows(quint32* column, qsizetype stride, float* partial, int* wholeSteps, int from, int to, int whole,
                  const ThinBlend& blend)
{
    constexpr float kShare = 1.0f / kThinSamplesPerPixel;
    quint32* pixel = column + from * stride;
    for (int row = from; row < to; ++row, pixel += stride) {
        whole += wholeSteps[row];
        wholeSteps[row] = 0;
        const float share = (partial[row] + static_cast<float>(whole)) * kShare;
        partial[row] = 0.0f;
        // Qt's rasteriser counts coverage in 256ths and leans up; so does this.
        const int level = std::clamp(thinCeil(share * 256.0f - 0.01f), 0, 255);
        if (level != 0)
            *pixel = blend.over(*pixel, level);
    }
}

// Working space kept between strokes, so a paint of many lines allocates once.
struct ThinScratch {
    std::vector<QPointF> line;
    std::vector<float> top;
    std::vector<float> bottom;
    std::vector<float> partial;
    std::vector<int> wholeSteps;
};

ThinScratch& thinScratch()
{
    thread_local ThinScratch scratch;
    return scratch;
}

} // namespace

namespace {

template <typename BuildRun>
bool thinStroke(QPainter& painter, const QPen& pen, const QRectF& clip, const BuildRun& buildRun)
{
    QPaintDevice* device = painter.device();
    if (!device || device->devType() != QInternal::Image)
        return false;
    auto* image = static_cast<QImage*>(device);
    if ((image->format() != QImage::Format_ARGB32_Premultiplied && image->format() != QImage::Format_RGB32) ||
        !image->isDetached())
        return false;
    if (pen.style() != Qt::SolidLine || pen.capStyle() != Qt::RoundCap || pen.joinStyle() != Qt::RoundJoin ||
        pen.brush().style() != Qt::SolidPattern || pen.isCosmetic() ||
        !painter.testRenderHint(QPainter::Antialiasing) || painter.opacity() != 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QTransform toDevice = painter.deviceTransform();
    if (toDevice.type() > QTransform::TxScale || toDevice.m11() != toDevice.m22() || toDevice.m11() <= 0)
        return false;
    const double width = pen.widthF() * toDevice.m11();
    if (width < 1.0 || width > kThinWidestPen)
        return false;
    const QRectF deviceClip = toDevice.mapRect(clip);
    const QRect pixels = deviceClip.toRect();
    if (QRectF(pixels) != deviceClip)
        return false;
    ThinScratch& scratch = thinScratch();
    std::vector<QPointF>& line = scratch.line;
    line.clear();
    if (!buildRun(toDevice, line))
        return false;

    QRect area = pixels.intersected(image->rect());
    if (painter.hasClipping()) {
        // Only a clip to whole pixels of one rectangle; a shaped clip is Qt's to blend.
        const QRegion region = painter.clipRegion();
        const QRectF clipped = toDevice.mapRect(QRectF(region.boundingRect()));
        if (region.rectCount() != 1 || painter.clipPath().boundingRect() != QRectF(region.boundingRect()) ||
            QRectF(clipped.toRect()) != clipped)
            return false;
        area = area.intersected(clipped.toRect());
    }
    if (area.isEmpty() || pen.color().alpha() == 0)
        return true;
    const double radius = width / 2.0;
    const double left = std::max(static_cast<double>(area.left()), std::floor(line.front().x() - radius));
    const double right = std::min(static_cast<double>(area.right() + 1), std::ceil(line.back().x() + radius));
    if (left >= right)
        return true;
    const int firstColumn = static_cast<int>(left);
    const int columns = static_cast<int>(right) - firstColumn;
    const auto samples = static_cast<std::size_t>(columns) * kThinSamplesPerPixel;
    std::vector<float>& top = scratch.top;
    std::vector<float>& bottom = scratch.bottom;
    top.resize(samples);
    bottom.resize(samples);
    // A pixel's eight sample lines at a time, which the compiler fills a block at once.
    const auto fill = [samples](float* values, float value) {
        for (std::size_t column = 0; column < samples; column += kThinSamplesPerPixel) {
            for (std::size_t j = 0; j < kThinSamplesPerPixel; ++j)
                values[column + j] = value;
        }
    };
    fill(top.data(), std::numeric_limits<float>::max());
    fill(bottom.data(), std::numeric_limits<float>::lowest());
    thinSweepLine(line, radius, QPoint(firstColumn, area.top()), top, bottom);

    const qsizetype stride = image->bytesPerLine() / static_cast<qsizetype>(sizeof(quint32));
    quint32* const areaBits = reinterpret_cast<quint32*>(image->bits()) + area.top() * stride;
    const ThinBlend blend(qPremultiply(pen.color().rgba()), areaBits[area.left()]);
    const float areaBottom = static_cast<float>(area.height());
    // Per row of a column: the parts of rows the sample lines' stretches cut, and, as steps
    // to add up down the column, how many stretches cover rows whole. Each column leaves
    // both as it found them.
    std::vector<float>& partial = scratch.partial;
    std::vector<int>& wholeSteps = scratch.wholeSteps;
    partial.assign(static_cast<std::size_t>(area.height()), 0.0f);
    wholeSteps.assign(static_cast<std::size_t>(area.height()) + 1, 0);
    for (int column = 0; column < columns; ++column) {
        // The eight stretches cut to the area, worked out side by side; then their rows.
        std::array<float, kThinSamplesPerPixel> from;
        std::array<float, kThinSamplesPerPixel> to;
        std::array<int, kThinSamplesPerPixel> rowFrom;
        std::array<int, kThinSamplesPerPixel> rowTo;
        const std::size_t first = static_cast<std::size_t>(column) * kThinSamplesPerPixel;
        for (std::size_t j = 0; j < kThinSamplesPerPixel; ++j) {
            from[j] = std::max(top[first + j], 0.0f);
            to[j] = std::min(bottom[first + j], areaBottom);
        }
        for (std::size_t j = 0; j < kThinSamplesPerPixel; ++j) {
            rowFrom[j] = static_cast<int>(from[j]);
            rowTo[j] = std::min(thinCeil(to[j]), area.height()) - 1;
        }
        int firstRow = INT_MAX;
        int lastRow = INT_MIN;
        // Rows strictly inside every sample line's stretch are covered whole: the pen's colour.
        int lastEntered = INT_MIN;
        int firstLeft = INT_MAX;
        int stretches = 0;
        for (std::size_t j = 0; j < kThinSamplesPerPixel; ++j) {
            if (from[j] >= to[j])
                continue;
            ++stretches;
            firstRow = std::min(firstRow, rowFrom[j]);
            lastRow = std::max(lastRow, rowTo[j]);
            lastEntered = std::max(lastEntered, rowFrom[j]);
            firstLeft = std::min(firstLeft, rowTo[j]);
            const auto entered = static_cast<std::size_t>(rowFrom[j]);
            const auto leaving = static_cast<std::size_t>(rowTo[j]);
            if (entered == leaving) {
                partial[entered] += to[j] - from[j];
                continue;
            }
            partial[entered] += static_cast<float>(rowFrom[j] + 1) - from[j];
            partial[leaving] += to[j] - static_cast<float>(rowTo[j]);
            ++wholeSteps[entered + 1];
            --wholeSteps[leaving];
        }
        if (stretches == 0)
            continue;
        quint32* const columnBits = areaBits + firstColumn + column;
        const int solidFrom = lastEntered + 1;
        const int solidTo = firstLeft;
        if (stretches < kThinSamplesPerPixel || solidFrom >= solidTo) {
            thinBlendRows(columnBits, stride, partial.data(), wholeSteps.data(), firstRow, lastRow + 1, 0, blend);
            continue;
        }
        thinBlendRows(columnBits, stride, partial.data(), wholeSteps.data(), firstRow, solidFrom, 0, blend);
        // Only the entering steps of the last stretch to start can fall inside; no part does.
        wholeSteps[static_cast<std::size_t>(solidFrom)] = 0;
        quint32* pixel = columnBits + solidFrom * stride;
        for (int row = solidFrom; row < solidTo; ++row, pixel += stride)
            *pixel = blend.over(*pixel, 255);
        thinBlendRows(columnBits, stride, partial.data(), wholeSteps.data(), solidTo, lastRow + 1,
                      kThinSamplesPerPixel, blend);
    }
    return true;
}

} // namespace

bool strokeThinLine(QPainter& painter, const QPainterPath& path, const QPen& pen, const QRectF& clip)
{
    return thinStroke(painter, pen, clip, [&](const QTransform& toDevice, std::vector<QPointF>& line) {
        return thinPolyline(path, toDevice, line);
    });
}

bool strokeThinSmoothLine(QPainter& painter, const std::vector<QPointF>& points, const QPen& pen, const QRectF& clip)
{
    return thinStroke(painter, pen, clip, [&](const QTransform& toDevice, std::vector<QPointF>& line) {
        return thinSmoothPolyline(points, toDevice, line);
    });
}

} // namespace veltrane::dense::detail
