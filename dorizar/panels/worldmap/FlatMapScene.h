#pragma once

#include "panels/worldmap/WorldGeometry.h"

#include <QColor>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>

#include <array>
#include <memory>
#include <mutex>
#include <vector>

class QPainter;

namespace veltrane {

// One country of the flat map in the 3600 x 1800 design space: its outline as runs of
// points (a run starts with a move; the ring's close joins the last run of each ring).
struct FlatCountry {
    std::vector<QPointF> points;
    std::vector<std::uint32_t> runStarts;
    std::vector<std::uint8_t> runClosesRing;
    QRectF bounds;
};

// The countries at a few levels of detail, each built once on first use by whichever
// thread asks first. The survey outlines hold about 100,000 points, more than the raster
// engine fills and strokes anti-aliased within a frame at full screen; a frame draws the
// level whose error stays under a third of a pixel, and only the countries in view.
class FlatMapGeometry {
public:
    // The largest error a level may have, in design units.
    static constexpr std::array<double, 5> kTolerances{0.0, 0.25, 0.6, 1.5, 3.5};

    explicit FlatMapGeometry(const std::vector<CountryShape>& countries);

    std::size_t countryCount() const { return full_.size(); }
    const std::vector<FlatCountry>& level(std::size_t index) const;
    static std::size_t levelForScale(double pixelsPerUnit);

    // The ocean bands cut to the projection's outline, the outline and the graticule.
    const std::vector<std::vector<QPolygonF>>& oceanBands() const { return oceanBands_; }
    const QPolygonF& outline() const { return outline_; }
    const std::vector<QPolygonF>& graticule() const { return graticule_; }

private:
    std::vector<FlatCountry> full_;
    mutable std::array<std::vector<FlatCountry>, kTolerances.size() - 1> simplified_;
    mutable std::array<std::once_flag, kTolerances.size() - 1> built_;
    std::vector<std::vector<QPolygonF>> oceanBands_;
    QPolygonF outline_;
    std::vector<QPolygonF> graticule_;
};

// The recorded flat base map: geometry and the colours in force when it was recorded.
// Immutable once made, so a pool thread can draw it while the GUI thread draws it too.
struct FlatMapScene {
    std::shared_ptr<const FlatMapGeometry> geometry;
    std::vector<QColor> bandColours;
    std::vector<QColor> countryFills;
    QColor outline;
    QColor graticule;
    QColor border;
};

// Draws the scene under the painter's transform, in design space at `pixelsPerUnit`.
void paintFlatMapScene(QPainter& canvas, const FlatMapScene& scene, double pixelsPerUnit);

// A ring's runs between antimeridian jumps, each simplified by Douglas-Peucker within
// `tolerance` design units; a closed run keeps at least three points.
std::vector<std::vector<QPointF>> simplifiedRuns(const GeoRing& ring, double tolerance);

} // namespace veltrane
