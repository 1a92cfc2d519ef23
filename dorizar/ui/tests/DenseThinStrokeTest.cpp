// The charts' fast thin-line stroke against Qt's own stroke of the same path and pen.
#include "ui/dense/DenseKit.h"
#include "ui/dense/DenseThinStroke.h"

#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace veltrane {
namespace {

// The largest difference of any channel of any pixel.
int thinLargestChannelDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        // Reading rows as QRgb needs 32 bits per pixel in both images, and b must be at least as
        // large as a, since only a's size bounds the loops.
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            // Shifts of 0, 8, 16 and 24 pick out blue, green, red and alpha in turn.
            for (int shift = 0; shift < 32; shift += 8)
                largest = std::max(largest, std::abs(static_cast<int>((rowA[x] >> shift) & 0xff) -
                                                     static_cast<int>((rowB[x] >> shift) & 0xff)));
        }
    }
    return largest;
}

// Spaces the points evenly in x and lets offset move each one up or down from the middle. The
// count must be at least 2, because the step divides by count - 1: 9 points from 10 to 390 lie
// 47.5 apart. A right below left gives a line running leftwards.
std::vector<QPointF> thinWave(int count, double left, double right, double middle,
                              const std::function<double(int)>& offset)
{
    std::vector<QPointF> points;
    for (int i = 0; i < count; ++i)
        points.emplace_back(left + (right - left) * i / (count - 1), middle + offset(i));
    return points;
}

// The list must not be empty, since its first point starts the path. Each later point adds one
// straight piece, so the result is a single run.
QPainterPath thinPolyline(const std::vector<QPointF>& points)
{
    QPainterPath path(points.front());
    for (std::size_t k = 1; k < points.size(); ++k)
        path.lineTo(points[k]);
    return path;
}

struct ThinStrokeCase {
    const char* name;
    QPainterPath path;
    double width;
    QColor color;
    // Counted in device pixels, while the path, width and clip are in painter units: 800 x 600 at
    // a ratio of 2 is a 400 x 300 area, and a width of 1.3 there covers 2.6 device pixels.
    QSize size;
    qreal dpr;
    QPoint offset;
    // Measured after the painter's move. With an offset of (40, 60), a clip of 340 x 230 ends at
    // device pixel (380, 290), inside the 400 x 300 image.
    QRectF clip;
    int allowed;  // largest channel difference from Qt's stroke, as measured with a little room
};

// An opaque dark canvas shared by the fast stroke, Qt's stroke and the exact one. thinExactStroke
// mixes its pen colour with this same fill, so the two colours have to change together.
QImage thinCanvas(const QSize& size, qreal dpr)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(5, 5, 8));
    image.setDevicePixelRatio(dpr);
    return image;
}

QPen thinRoundPen(const QColor& color, double width)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The two sines add up to at most 78 either way. Around a middle of 150 the wave stays between 72
// and 228; around 50 it can leave a canvas 100 high, so those cases also cover lines cut by the
// top and bottom edges.
const auto kThinWave = [](int i) { return 60.0 * std::sin(i / 17.0) + 18.0 * std::sin(i / 2.3); };
const auto kThinZigzag = [](int i) { return i % 2 ? 35.0 : -35.0; };

// Where a line turns back within a pixel or two, Qt's offset curves bulge past the round
// pen and fill pixels the pen only partly covers: the largest differences are there.
TEST(DenseThinStrokeTest, StaysWithinTheStatedLevelsOfQtsStroke)
{
    const QColor blue(59, 130, 246);
    const ThinStrokeCase cases[] = {
        {"smoothed wave of 600 points", dense::smoothPath(thinWave(600, 4, 796, 150, kThinWave)), 2.0, blue,
         {800, 300}, 1, {}, {2, 2, 796, 296}, 40},
        {"steep zigzag of cubics", dense::smoothPath(thinWave(200, 10, 390, 150, kThinZigzag)), 1.8,
         QColor(239, 68, 68), {400, 300}, 1, {}, {0, 0, 400, 300}, 96},
        {"long straight pieces", thinPolyline(thinWave(9, 10, 390, 150, kThinZigzag)), 1.3, QColor(255, 107, 53),
         {400, 300}, 1, {}, {0, 0, 400, 300}, 24},
        {"level, then upright", thinPolyline({{20, 50.5}, {380, 50.5}, {380, 250}}), 2.0, Qt::white, {400, 300}, 1,
         {}, {0, 0, 400, 300}, 24},
        {"translucent pen", dense::smoothPath(thinWave(300, 4, 396, 150, kThinWave)), 2.0, QColor(224, 71, 158, 140),
         {400, 300}, 1, {}, {0, 0, 400, 300}, 28},
        {"cut by the clip", dense::smoothPath(thinWave(300, -20, 420, 150, kThinWave)), 2.0, blue, {400, 300}, 1, {},
         {30, 100, 300, 120}, 32},
        {"moved by the painter", dense::smoothPath(thinWave(300, 4, 300, 100, kThinWave)), 1.8, blue, {400, 300}, 1,
         {40, 60}, {0, 0, 340, 230}, 44},
        {"twice the device pixels", dense::smoothPath(thinWave(300, 4, 396, 150, kThinWave)), 1.3, blue, {800, 600}, 2,
         {}, {0, 0, 400, 300}, 44},
        {"right to left", thinPolyline({{390, 40}, {200, 260}, {10, 120}}), 2.0, blue, {400, 300}, 1, {},
         {0, 0, 400, 300}, 32},
    };
    for (const ThinStrokeCase& c : cases) {
        const QPen pen = thinRoundPen(c.color, c.width);
        QImage fast = thinCanvas(c.size, c.dpr);
        QImage qt = thinCanvas(c.size, c.dpr);
        {
            QPainter painter(&fast);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.translate(c.offset);
            // The pen and clip go in as arguments and the painter has neither set, whereas Qt's
            // painter below gets both through its own state. The clip there is set after the move,
            // so both strokes are held to the same moved rectangle.
            EXPECT_TRUE(dense::detail::strokeThinLine(painter, c.path, pen, c.clip)) << c.name;
        }
        {
            QPainter painter(&qt);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.translate(c.offset);
            painter.setClipRect(c.clip);
            painter.setPen(pen);
            painter.drawPath(c.path);
        }
        // A limit rather than equality, because the two strokes work out partial coverage
        // differently; it applies to the single worst channel in the image.
        EXPECT_LE(thinLargestChannelDifference(fast, qt), c.allowed) << c.name;
        // A call that returned true without painting could otherwise slip under a generous limit.
        EXPECT_NE(fast, thinCanvas(c.size, c.dpr)) << c.name << " drew nothing";
    }
}

// The share of each pixel within half the pen's width of the finely flattened path, on a
// 16 x 16 grid per pixel. The fast stroke samples eight upright lines across each pixel and
// follows curves to a tenth of a pixel, so at a sharp turn it may be off by an eighth of the
// contrast (Qt's own stroke is off by more than a quarter there).
QImage thinExactStroke(const QPainterPath& path, double width, const QColor& color, const QSize& size)
{
    // The path as a chain of short straight pieces, starting at its move-to point. The loop takes
    // every element that is not a line for the start of a cubic, so the path must be a single run
    // with no second move-to.
    std::vector<QPointF> line;
    line.push_back(path.elementAt(0));
    for (int i = 1; i < path.elementCount();) {
        if (path.elementAt(i).type == QPainterPath::LineToElement) {
            line.push_back(path.elementAt(i));
            i += 1;
            continue;
        }
        const QPointF p0 = line.back();
        const QPointF p1 = path.elementAt(i);
        // A cubic takes up three elements, two control points and then the end point, which is why
        // the index later moves on by 3.
        const QPointF p2 = path.elementAt(i + 1);
        const QPointF p3 = path.elementAt(i + 2);
        // Starts at 1 because p0 is already the last point of the chain. At k = 64, t is 1 and u
        // is 0, so the last piece ends exactly on p3 and the next element starts from there.
        for (int k = 1; k <= 64; ++k) {
            const double t = k / 64.0;
            const double u = 1 - t;
            line.push_back(u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3);
        }
        i += 3;
    }
    const double r = width / 2;
    // The pieces near each pixel column, found once per column.
    std::vector<std::vector<QLineF>> columns(static_cast<std::size_t>(size.width()));
    for (std::size_t k = 1; k < line.size(); ++k) {
        const QLineF piece(line[k - 1], line[k]);
        // The margin takes in each column the pen can reach. A piece from x 10 to 12 with r 0.9 is
        // listed for columns 8 to 13, while the pen itself spans 9.1 to 12.9. The clamps keep the
        // indexes inside the image, and a piece wholly outside it gives an empty loop.
        const int from = std::max(0, static_cast<int>(std::min(piece.x1(), piece.x2()) - r - 1));
        const int to = std::min(size.width(), static_cast<int>(std::max(piece.x1(), piece.x2()) + r + 2));
        for (int x = from; x < to; ++x)
            columns[static_cast<std::size_t>(x)].push_back(piece);
    }
    const auto distanceSquared = [](const QLineF& piece, const QPointF& at) {
        const QPointF d = piece.p2() - piece.p1();
        const double length = QPointF::dotProduct(d, d);
        // Clamping t keeps the nearest point on the piece, which is what makes caps and joins
        // round. For a piece from (0, 0) to (10, 0) and a point at (13, 4), t is 1.3 and becomes
        // 1, giving a squared distance of 9 + 16 = 25. A piece of no length uses t = 0 and
        // measures to its one point.
        const double t = length > 0 ? std::clamp(QPointF::dotProduct(at - piece.p1(), d) / length, 0.0, 1.0) : 0.0;
        const QPointF off = at - (piece.p1() + t * d);
        return QPointF::dotProduct(off, off);
    };
    const auto within = [&](const QLineF& piece, const QPointF& at) { return distanceSquared(piece, at) <= r * r; };
    QImage image = thinCanvas(size, 1);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // The column list cut down to pieces whose height range comes within r of this row.
            // With none left the pixel keeps the canvas colour.
            std::vector<QLineF> near;
            for (const QLineF& piece : columns[static_cast<std::size_t>(x)])
                if (std::min(piece.y1(), piece.y2()) < y + 1 + r && std::max(piece.y1(), piece.y2()) > y - r)
                    near.push_back(piece);
            if (near.empty())
                continue;
            // A pixel whose centre lies deeper than half its diagonal is wholly in or out.
            double nearest = 1e9;
            for (const QLineF& piece : near)
                nearest = std::min(nearest, distanceSquared(piece, QPointF(x + 0.5, y + 0.5)));
            nearest = std::sqrt(nearest);
            // 0.7072 is just over half a pixel's diagonal. With a width of 1.8, r is 0.9, so a
            // pixel is skipped when its centre is 1.6072 or more from the line, counted as full up
            // to 0.1928, and sampled in between.
            if (nearest >= r + 0.7072)
                continue;
            // All 16 x 16 samples, the answer for a pixel wholly under the pen. With a width of
            // 1.3 the bound below is negative, so every pixel that gets this far is sampled.
            int inside = 256;
            if (nearest > r - 0.7072) {
                inside = 0;
                for (int i = 0; i < 16; ++i) {
                    for (int j = 0; j < 16; ++j) {
                        // Samples sit in the middle of their grid cells, from 1/32 to 31/32 of the
                        // pixel, so none falls on the border with a neighbour.
                        const QPointF at(x + (i + 0.5) / 16, y + (j + 0.5) / 16);
                        // Adds one at most per sample however many pieces cover it, so overlaps at
                        // the joins are not counted twice.
                        inside += std::any_of(near.begin(), near.end(), [&](const QLineF& piece) { return within(piece, at); });
                    }
                }
            }
            const double share = inside / 256.0;
            const QColor under(5, 5, 8);
            // A straight mix by share: with half the samples inside, red goes from 5 towards 239
            // and lands on 122. The colour's alpha is not used, so the result holds only for
            // opaque pens.
            image.setPixelColor(x, y, QColor::fromRgbF(under.redF() + share * (color.redF() - under.redF()),
                                                      under.greenF() + share * (color.greenF() - under.greenF()),
                                                      under.blueF() + share * (color.blueF() - under.blueF())));
        }
    }
    return image;
}

TEST(DenseThinStrokeTest, FollowsTheRoundPensTrueCoverageWhereQtBulges)
{
    const QColor red(239, 68, 68);
    const struct {
        const char* name;
        QPainterPath path;
        double width;
    } cases[] = {
        {"steep zigzag of cubics", dense::smoothPath(thinWave(17, 5, 35, 50, kThinZigzag)), 1.8},
        {"tight wave", dense::smoothPath(thinWave(40, 2, 58, 50, [](int i) { return 25 * std::sin(i / 1.5); })), 2.0},
        {"gentle wave", dense::smoothPath(thinWave(30, 2, 58, 50, [](int i) { return 20 * std::sin(i / 6.0); })), 1.3},
    };
    for (const auto& c : cases) {
        // Kept small because the exact stroke may test 256 samples against several pieces for each
        // edge pixel.
        const QSize size(60, 100);
        QImage fast = thinCanvas(size, 1);
        {
            QPainter painter(&fast);
            painter.setRenderHint(QPainter::Antialiasing);
            ASSERT_TRUE(dense::detail::strokeThinLine(painter, c.path, thinRoundPen(red, c.width), QRectF(0, 0, 60, 100)));
        }
        // An eighth of the red contrast is (239 - 5) / 8, about 29 levels, so 32 leaves a little
        // room for rounding.
        EXPECT_LE(thinLargestChannelDifference(fast, thinExactStroke(c.path, c.width, red, size)), 32) << c.name;
    }
}

TEST(DenseThinStrokeTest, RefusesWhatItCannotDrawAndLeavesTheImageAlone)
{
    const QPainterPath wave = dense::smoothPath(thinWave(60, 4, 196, 50, kThinWave));
    // Its x goes from 10 to 150 and back to 20, so some columns are crossed twice by one run.
    QPainterPath backAndForth = thinPolyline({{10, 10}, {150, 40}, {20, 80}});
    QPainterPath twoRuns = thinPolyline({{10, 10}, {150, 40}});
    // The second move-to starts a separate run back at x 10, although each run on its own only
    // goes right.
    twoRuns.moveTo(10, 80);
    twoRuns.lineTo(150, 60);
    QPen dashed = thinRoundPen(Qt::white, 2.0);
    // Setting a pattern also changes the pen's style from solid to custom dashes. Lengths count in
    // pen widths, so at width 2 the dashes are 8 long with gaps of 4.
    dashed.setDashPattern({4, 2});
    const struct {
        const char* name;
        QPainterPath path;
        QPen pen;
        QImage::Format format;
        // Changes the painter after antialiasing is set and before the stroke. Cases refused for
        // their path, pen, format or clip pass an empty function.
        std::function<void(QPainter&)> setUp;
        QRectF clip;
    } cases[] = {
        {"a dashed pen", wave, dashed, QImage::Format_ARGB32_Premultiplied, [](QPainter&) {}, {0, 0, 200, 100}},
        {"flat caps", wave, QPen(Qt::white, 2.0, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin),
         QImage::Format_ARGB32_Premultiplied, [](QPainter&) {}, {0, 0, 200, 100}},
        {"a hairline", wave, thinRoundPen(Qt::white, 0.6), QImage::Format_ARGB32_Premultiplied, [](QPainter&) {},
         {0, 0, 200, 100}},
        {"a path that turns back", backAndForth, thinRoundPen(Qt::white, 2.0), QImage::Format_ARGB32_Premultiplied,
         [](QPainter&) {}, {0, 0, 200, 100}},
        {"two runs", twoRuns, thinRoundPen(Qt::white, 2.0), QImage::Format_ARGB32_Premultiplied, [](QPainter&) {},
         {0, 0, 200, 100}},
        {"a 24-bit image", wave, thinRoundPen(Qt::white, 2.0), QImage::Format_RGB888, [](QPainter&) {},
         {0, 0, 200, 100}},
        {"a rotated painter", wave, thinRoundPen(Qt::white, 2.0), QImage::Format_ARGB32_Premultiplied,
         [](QPainter& p) { p.rotate(10); }, {0, 0, 200, 100}},
        {"a clip between pixels", wave, thinRoundPen(Qt::white, 2.0), QImage::Format_ARGB32_Premultiplied,
         [](QPainter&) {}, {0.5, 0, 199, 100}},
        {"a round clip on the painter", wave, thinRoundPen(Qt::white, 2.0), QImage::Format_ARGB32_Premultiplied,
         [](QPainter& p) {
             // An ellipse cannot be reduced to a rectangle, so the painter's own clip is what has
             // to cause the refusal here, not the clip argument.
             QPainterPath round;
             round.addEllipse(QRectF(20, 0, 160, 100));
             p.setClipPath(round);
         },
         {0, 0, 200, 100}},
        {"another blend", wave, thinRoundPen(Qt::white, 2.0), QImage::Format_ARGB32_Premultiplied,
         [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Plus); }, {0, 0, 200, 100}},
    };
    for (const auto& c : cases) {
        QImage image(200, 100, c.format);
        image.fill(QColor(5, 5, 8));
        const QImage before = image;
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            c.setUp(painter);
            EXPECT_FALSE(dense::detail::strokeThinLine(painter, c.path, c.pen, c.clip)) << c.name;
        }
        // Checked once the painter is gone: a refusal must come before the first pixel is written,
        // or a caller falling back to Qt would paint over a partial line.
        EXPECT_EQ(image, before) << c.name;
    }
}

// The chart strokes its smoothed lines from their points, never building the path: every
// pixel, and every refusal, must be what stroking smoothPath(points) gives.
TEST(DenseThinStrokeTest, SmoothLineFromPointsGivesTheSamePixelsAsItsPath)
{
    const QColor blue(59, 130, 246);
    // A point on the last adds nothing to the path; on a curve it makes x turn back.
    const auto repeatedIn = [](std::vector<QPointF> points) {
        // Points 3, 7, 11 and so on take the place of the point before them. The step of 4 means a
        // copied point is never itself a copy, and the number of points stays the same.
        for (std::size_t k = 3; k < points.size(); k += 4)
            points[k] = points[k - 1];
        return points;
    };
    std::vector<QPointF> resting(40, QPointF(60.25, 40.5));  // every curve stays on the first point
    resting.back() = QPointF(180, 70);
    const struct {
        const char* name;
        std::vector<QPointF> points;
        double width;
        QColor color;
        QPoint offset;
        QRectF clip;
        // Expected from both functions, so a line refused as points must be refused as a path too,
        // the empty list included.
        bool drawn;
    } cases[] = {
        {"dense wave, curves", thinWave(600, 4, 196, 50, kThinWave), 2.0, blue, {}, {0, 0, 200, 100}, true},
        {"sparse points, straight", thinWave(20, 4, 196, 50, kThinZigzag), 1.8, QColor(239, 68, 68), {}, {0, 0, 200, 100}, true},
        {"repeated points, straight", repeatedIn(thinWave(40, 4, 196, 50, kThinZigzag)), 1.3,
         QColor(255, 107, 53, 150), {}, {0, 0, 200, 100}, true},
        {"repeated points on a curve", repeatedIn(thinWave(120, 4, 196, 50, kThinWave)), 1.3, blue, {},
         {0, 0, 200, 100}, false},
        {"points resting on the first", resting, 2.0, Qt::white, {}, {0, 0, 200, 100}, true},
        {"moved and clipped", thinWave(300, -20, 220, 40, kThinWave), 1.8, blue, {7, -5}, {20, 10, 150, 70}, true},
        {"right to left", thinWave(80, 196, 4, 50, kThinWave), 2.0, blue, {}, {0, 0, 200, 100}, true},
        {"one point", {QPointF(100.3, 50.6)}, 2.0, blue, {}, {0, 0, 200, 100}, true},
        {"turns back", {{10, 10}, {150, 40}, {20, 80}}, 2.0, blue, {}, {0, 0, 200, 100}, false},
        {"no points", {}, 2.0, blue, {}, {0, 0, 200, 100}, false},
        {"too wide a pen", thinWave(60, 4, 196, 50, kThinWave), 6.0, blue, {}, {0, 0, 200, 100}, false},
    };
    for (const auto& c : cases) {
        const QPen pen = thinRoundPen(c.color, c.width);
        QImage fromPoints = thinCanvas({200, 100}, 1);
        // Copied before any painting, so both strokes start from the same canvas.
        QImage fromPath = fromPoints;
        bool strokedPoints = false;
        bool strokedPath = false;
        {
            QPainter painter(&fromPoints);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.translate(c.offset);
            strokedPoints = dense::detail::strokeThinSmoothLine(painter, c.points, pen, c.clip);
        }
        {
            QPainter painter(&fromPath);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.translate(c.offset);
            strokedPath = dense::detail::strokeThinLine(painter, dense::smoothPath(c.points), pen, c.clip);
        }
        EXPECT_EQ(strokedPoints, c.drawn) << c.name;
        EXPECT_EQ(strokedPath, c.drawn) << c.name;
        // Exact equality, unlike the limits allowed against Qt's stroke. It is checked for refused
        // lines as well, so neither function may leave marks that the other does not.
        EXPECT_EQ(fromPoints, fromPath) << c.name;
        // Equal images could both be blank, so a line that counts as drawn must also change the
        // canvas.
        if (c.drawn) {
            EXPECT_NE(fromPoints, thinCanvas({200, 100}, 1)) << c.name << " drew nothing";
        }
    }
}

} // namespace
} // namespace veltrane
