/*
 * Turns country outlines into painter paths at several levels of detail and hands back the
 * coarsest one whose error is hidden at a given scale. reset() stores the source and drops what
 * was built; forScale() picks a level, and level() builds it on first request, passing each ring
 * through simplifiedRuns() to be split, projected and thinned. Built levels stay cached, so
 * reset() must be called again when the source changes. Nothing here locks, so calls on one object
 * must not overlap between threads.
 */
#include "panels/worldmap/FlatCountryPaths.h"

#include "panels/worldmap/MapProjection.h"

#include <cmath>

namespace veltrane {
namespace {

constexpr double kMaxErrorPixels = 0.33;

double squaredDistanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double length = dx * dx + dy * dy;
    // A zero-length segment, as when a closed ring's ends coincide, leaves t at 0 and gives the
    // distance to that point, so such a ring still splits at the point farthest from its start.
    double t = length > 0.0 ? ((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / length : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = a.x() + t * dx - p.x();
    const double ey = a.y() + t * dy - p.y();
    return ex * ex + ey * ey;
}

// Iterative, so a long coast cannot run the stack out.
std::vector<QPointF> douglasPeucker(const std::vector<QPointF>& points, double tolerance)
{
    if (points.size() <= 2 || tolerance <= 0.0)
        return points;
    std::vector<char> keep(points.size(), 0);
    keep.front() = keep.back() = 1;
    std::vector<std::pair<std::size_t, std::size_t>> spans{{0, points.size() - 1}};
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
        // Squares are compared to spare a root: at tolerance 1.5 the limit is 2.25, so a worst
        // point 2 units off its chord (4) is kept and splits the span, while a worst of 1 unit (1)
        // drops every inner point.
        if (worst > limit) {
            keep[at] = 1;
            spans.emplace_back(first, at);
            spans.emplace_back(at, last);
        }
    }
    std::vector<QPointF> kept;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (keep[i] != 0)
            kept.push_back(points[i]);
    // A closed ring whose ends coincide would shrink to a line: keep its farthest point.
    if (kept.size() == 2 && points.size() > 2)
        kept.insert(kept.begin() + 1, points[points.size() / 2]);
    return kept;
}

} // namespace

std::vector<std::vector<QPointF>> FlatCountryPaths::simplifiedRuns(const GeoRing& ring, double tolerance)
{
    std::vector<std::vector<QPointF>> runs;
    std::vector<QPointF> run;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        if (i > 0 && std::fabs(ring[i].lon - ring[i - 1].lon) > 180.0) {
            runs.push_back(douglasPeucker(run, tolerance));
            run.clear();
        }
        const RobinsonPoint p = robinsonXY(ring[i].lat, ring[i].lon);
        run.emplace_back(p.x, p.y);
    }
    if (!run.empty())
        runs.push_back(douglasPeucker(run, tolerance));
    return runs;
}

void FlatCountryPaths::reset(const std::vector<CountryShape>* countries)
{
    // Only the pointer is kept, so the vector must stay alive and in place until the next reset().
    countries_ = countries;
    for (std::size_t i = 0; i < levels_.size(); ++i) {
        levels_[i].clear();
        built_[i] = false;
    }
}

const std::vector<FlatCountryPaths::Country>& FlatCountryPaths::level(std::size_t index)
{
    index = std::min(index, levels_.size() - 1);
    if (built_[index] || countries_ == nullptr)
        return levels_[index];
    std::vector<Country>& out = levels_[index];
    out.reserve(countries_->size());
    for (const CountryShape& country : *countries_) {
        Country entry;
        entry.path.setFillRule(Qt::OddEvenFill);
        for (const GeoRing& ring : country.rings) {
            if (ring.empty())
                continue;
            // Each run starts with a move; the ring's close joins its last run, as the
            // unsplit outline does.
            for (const std::vector<QPointF>& run : simplifiedRuns(ring, kTolerances[index])) {
                // front() is valid because simplifiedRuns() never yields an empty run.
                entry.path.moveTo(run.front());
                for (std::size_t i = 1; i < run.size(); ++i)
                    entry.path.lineTo(run[i]);
            }
            entry.path.closeSubpath();
        }
        entry.bounds = entry.path.controlPointRect();
        out.push_back(std::move(entry));
    }
    built_[index] = true;
    return out;
}

const std::vector<FlatCountryPaths::Country>& FlatCountryPaths::forScale(double pixelsPerUnit)
{
    std::size_t index = 0;
    // Tolerances rise with the index, so the last one to pass is the coarsest: at 0.5 pixels per
    // unit, 0.6 gives 0.30 and passes but 1.5 gives 0.75 and fails, so level 2 is used.
    for (std::size_t i = 1; i < kTolerances.size(); ++i)
        if (kTolerances[i] * pixelsPerUnit <= kMaxErrorPixels)
            index = i;
    return level(index);
}

} // namespace veltrane
