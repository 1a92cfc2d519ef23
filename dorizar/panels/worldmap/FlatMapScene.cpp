/*
 * Prepares the flat map's shapes once in design space and paints them under whatever transform the
 * painter carries. The FlatMapGeometry constructor projects every ring at full detail and
 * precomputes the ocean bands, outline and graticule; level() later thins those projected points,
 * without projecting again, the first time a coarser level is wanted. paintFlatMapScene() joins
 * that geometry to the scene's colours, drawing ocean, outline, graticule and then countries, each
 * layer over the last. Colours match shapes by index alone, so the order of countries and bands
 * must stay the same throughout.
 */
#include "panels/worldmap/FlatMapScene.h"

#include "panels/worldmap/MapProjection.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

constexpr double kMaxErrorPixels = 0.33;
// 72 bands of 25 units cover the design space's full height of 1800; change one and the other must
// follow.
constexpr int kBandCount = 72;
constexpr double kBandHeight = 25.0;

QPointF designPoint(double lat, double lon)
{
    const RobinsonPoint p = robinsonXY(lat, lon);
    return {p.x, p.y};
}

double squaredDistanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double length = dx * dx + dy * dy;
    // The clamp holds the nearest point within the segment: for p (5,3), a (0,0) and b (10,0), t
    // is 50/100 = 0.5 and the result is 9, the square of 3.
    const double t = length > 0.0 ? std::clamp(((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / length, 0.0, 1.0) : 0.0;
    const double ex = a.x() + t * dx - p.x();
    const double ey = a.y() + t * dy - p.y();
    return ex * ex + ey * ey;
}

// Iterative, so a long coast cannot run the stack out.
std::vector<QPointF> douglasPeucker(const QPointF* points, std::size_t count, double tolerance)
{
    // Three points or fewer pass through untouched, so a small closed run is never thinned below
    // what it came with.
    if (count <= 3 || tolerance <= 0.0)
        return {points, points + count};
    std::vector<char> keep(count, 0);
    keep.front() = keep.back() = 1;
    std::vector<std::pair<std::size_t, std::size_t>> spans{{0, count - 1}};
    const double limit = tolerance * tolerance;
    while (!spans.empty()) {
        const auto [first, last] = spans.back();
        spans.pop_back();
        double worst = -1.0;
        std::size_t at = first;
        for (std::size_t i = first + 1; i < last; ++i) {
            const double d = squaredDistanceToSegment(points[i], points[first], points[last]);
            if (d > worst) {
                worst = d;
                at = i;
            }
        }
        // Both halves share the split point, which is therefore never lost. A span of two
        // neighbours has no inner point, leaves worst at -1 and ends there.
        if (worst > limit) {
            keep[at] = 1;
            spans.emplace_back(first, at);
            spans.emplace_back(at, last);
        }
    }
    std::vector<QPointF> kept;
    for (std::size_t i = 0; i < count; ++i)
        if (keep[i] != 0)
            kept.push_back(points[i]);
    // A small island whose ends meet would shrink to a line: keep a point between.
    if (kept.size() == 2)
        kept.insert(kept.begin() + 1, points[count / 2]);
    return kept;
}

void appendRun(FlatCountry& country, const std::vector<QPointF>& run, bool closesRing)
{
    // Skipping empty runs keeps every run at one point or more, which countryPath() relies on when
    // it reads a run's first point.
    if (run.empty())
        return;
    country.runStarts.push_back(std::uint32_t(country.points.size()));
    country.runClosesRing.push_back(closesRing ? 1 : 0);
    country.points.insert(country.points.end(), run.begin(), run.end());
}

QRectF boundsOf(const std::vector<QPointF>& points)
{
    // A country without points gets an empty box at the origin; should that meet the view, its
    // path is empty and draws nothing.
    if (points.empty())
        return {};
    double x0 = points.front().x(), x1 = x0, y0 = points.front().y(), y1 = y0;
    for (const QPointF& p : points) {
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
    }
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

// Unlike QRectF::intersects, a flat box (a country drawn as a line) still meets the view.
bool overlaps(const QRectF& a, const QRectF& b)
{
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

QPainterPath countryPath(const FlatCountry& country)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (std::size_t r = 0; r < country.runStarts.size(); ++r) {
        const std::size_t begin = country.runStarts[r];
        // A run ends where the next one starts, and the last run ends with the points. With starts
        // 0 and 40 and 100 points, the runs are 0 to 39 and 40 to 99.
        const std::size_t end = r + 1 < country.runStarts.size() ? country.runStarts[r + 1] : country.points.size();
        path.moveTo(country.points[begin]);
        for (std::size_t i = begin + 1; i < end; ++i)
            path.lineTo(country.points[i]);
        if (country.runClosesRing[r] != 0)
            path.closeSubpath();
    }
    return path;
}

QPen lineworkPen(const QColor& colour, double width)
{
    // The width is in design units, so lines grow and shrink with the painter's transform.
    QPen pen(colour, width);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

} // namespace

// A step from longitude 179 to -179 differs by 358 and starts a new run, while one from 100 to -70
// differs by 170 and does not. No point is added at the antimeridian itself, so each run stops at
// its last real point.
std::vector<std::vector<QPointF>> simplifiedRuns(const GeoRing& ring, double tolerance)
{
    std::vector<std::vector<QPointF>> runs;
    std::vector<QPointF> run;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        // Split at the antimeridian rather than streak across the map.
        if (i > 0 && std::fabs(ring[i].lon - ring[i - 1].lon) > 180.0) {
            runs.push_back(douglasPeucker(run.data(), run.size(), tolerance));
            run.clear();
        }
        run.push_back(designPoint(ring[i].lat, ring[i].lon));
    }
    if (!run.empty())
        runs.push_back(douglasPeucker(run.data(), run.size(), tolerance));
    return runs;
}

FlatMapGeometry::FlatMapGeometry(const std::vector<CountryShape>& countries)
{
    full_.reserve(countries.size());
    for (const CountryShape& shape : countries) {
        FlatCountry country;
        for (const GeoRing& ring : shape.rings) {
            // Tolerance 0 keeps every point, since this is the source that all coarser levels are
            // thinned from. Only the last run of a ring is marked as closing it.
            const std::vector<std::vector<QPointF>> runs = simplifiedRuns(ring, 0.0);
            for (std::size_t r = 0; r < runs.size(); ++r)
                appendRun(country, runs[r], r + 1 == runs.size());
        }
        country.bounds = boundsOf(country.points);
        full_.push_back(std::move(country));
    }

    QPainterPath outline;
    // Up the western edge and down the eastern one in 3 degree steps, because those edges curve.
    // The poles are straight lines: the top comes from joining the two edges, the bottom from
    // closing the path.
    outline.moveTo(designPoint(-90.0, -180.0));
    for (int lat = -87; lat <= 90; lat += 3)
        outline.lineTo(designPoint(lat, -180.0));
    for (int lat = 90; lat >= -90; lat -= 3)
        outline.lineTo(designPoint(lat, 180.0));
    outline.closeSubpath();
    outline_ = outline.toFillPolygon();

    // Each band is cut to the outline once rather than clipped at every draw: the raster
    // engine's anti-aliased clip costs more per frame than the whole ocean.
    for (int c = 0; c < kBandCount; ++c) {
        QPainterPath band;
        band.addRect(QRectF(0.0, kBandHeight * c, 3600.0, kBandHeight));
        const QList<QPolygonF> pieces = band.intersected(outline).toFillPolygons();
        oceanBands_.emplace_back(pieces.begin(), pieces.end());
    }

    for (int lon = -180; lon <= 180; lon += 30) {
        QPolygonF meridian;
        meridian << designPoint(-90.0, lon);
        for (int lat = -87; lat <= 90; lat += 3)
            meridian << designPoint(lat, lon);
        graticule_.push_back(meridian);
    }
    // Two points are enough for a parallel: its height depends on latitude alone, so it is
    // straight, unlike the meridians above.
    for (int lat = -90; lat <= 90; lat += 30)
        graticule_.push_back(QPolygonF{designPoint(lat, -180.0), designPoint(lat, 180.0)});
}

const std::vector<FlatCountry>& FlatMapGeometry::level(std::size_t index) const
{
    // Level 0 is finished by the constructor and needs no lock. The arrays for the other levels
    // leave it out, hence index - 1 below.
    if (index == 0)
        return full_;
    index = std::min(index, kTolerances.size() - 1);
    // Threads asking for the same level wait here until one has built it; later calls pass
    // straight through. The build only reads full_, which does not change after construction, so
    // two levels can be built at the same time.
    std::call_once(built_[index - 1], [this, index] {
        std::vector<FlatCountry>& out = simplified_[index - 1];
        out.reserve(full_.size());
        for (const FlatCountry& source : full_) {
            FlatCountry country;
            for (std::size_t r = 0; r < source.runStarts.size(); ++r) {
                const std::size_t begin = source.runStarts[r];
                const std::size_t end = r + 1 < source.runStarts.size() ? source.runStarts[r + 1] : source.points.size();
                appendRun(country, douglasPeucker(source.points.data() + begin, end - begin, kTolerances[index]),
                          source.runClosesRing[r] != 0);
            }
            // Thinning only removes points, so the full outline's box still encloses what is left.
            country.bounds = source.bounds;
            out.push_back(std::move(country));
        }
    });
    return simplified_[index - 1];
}

std::size_t FlatMapGeometry::levelForScale(double pixelsPerUnit)
{
    std::size_t index = 0;
    // At 0.2 pixels per unit, 1.5 gives 0.30 and passes while 3.5 gives 0.70 and fails, so level 3
    // is chosen. Above 1.32 pixels per unit even 0.25 fails and full detail remains.
    for (std::size_t i = 1; i < kTolerances.size(); ++i)
        if (kTolerances[i] * pixelsPerUnit <= kMaxErrorPixels)
            index = i;
    return index;
}

void paintFlatMapScene(QPainter& canvas, const FlatMapScene& scene, double pixelsPerUnit)
{
    if (!scene.geometry)
        return;
    const FlatMapGeometry& geometry = *scene.geometry;
    canvas.save();
    // Bands share their edges, and anti-aliasing both sides of a shared edge would let a faint
    // seam show through. The outline is stroked afterwards, smoothly, over the stepped rim.
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPen(Qt::NoPen);
    for (std::size_t c = 0; c < geometry.oceanBands().size() && c < scene.bandColours.size(); ++c) {
        canvas.setBrush(scene.bandColours[c]);
        for (const QPolygonF& piece : geometry.oceanBands()[c])
            canvas.drawPolygon(piece, Qt::OddEvenFill);
    }
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setBrush(Qt::NoBrush);
    canvas.setPen(lineworkPen(scene.outline, 1.0));
    canvas.drawPolygon(geometry.outline());
    canvas.setPen(lineworkPen(scene.graticule, 0.6));
    for (const QPolygonF& line : geometry.graticule())
        canvas.drawPolyline(line);

    // Fills are looked up by country index, so a list of another length leaves the countries out
    // rather than colour the wrong ones or read past the end.
    if (scene.countryFills.size() == geometry.countryCount()) {
        // The view in design space, widened by the border's width.
        const QRectF view =
            canvas.worldTransform().inverted().mapRect(QRectF(canvas.viewport())).adjusted(-2.0, -2.0, 2.0, 2.0);
        const std::vector<FlatCountry>& countries = geometry.level(FlatMapGeometry::levelForScale(pixelsPerUnit));
        const QPen border = lineworkPen(scene.border, 1.1);
        for (std::size_t i = 0; i < countries.size(); ++i) {
            if (!overlaps(countries[i].bounds, view))
                continue;
            const QPainterPath path = countryPath(countries[i]);
            canvas.fillPath(path, scene.countryFills[i]);
            canvas.strokePath(path, border);
        }
    }
    canvas.restore();
}

} // namespace veltrane
