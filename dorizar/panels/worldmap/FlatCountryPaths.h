#pragma once

#include "panels/worldmap/WorldGeometry.h"

#include <QPainterPath>
#include <QRectF>

#include <array>
#include <vector>

namespace veltrane {

// The countries of the flat map as paths in its 3600 x 1800 design space, at a few
// levels of detail. A frame draws the level whose error stays under a third of a pixel
// at its scale, and only the countries inside the view: the survey outlines hold about
// 100,000 points, which the raster engine cannot fill and stroke anti-aliased within a
// frame at full screen.
class FlatCountryPaths {
public:
    struct Country {
        QPainterPath path;
        QRectF bounds;
    };

    // The largest error a level may have, in design units, by level.
    static constexpr std::array<double, 5> kTolerances{0.0, 0.25, 0.6, 1.5, 3.5};

    void reset(const std::vector<CountryShape>* countries);
    const std::vector<CountryShape>* source() const { return countries_; }
    std::size_t sourceSize() const { return countries_ != nullptr ? countries_->size() : 0; }
    // The level fit for `pixelsPerUnit`, built on first use; one entry per country, in order.
    const std::vector<Country>& forScale(double pixelsPerUnit);
    const std::vector<Country>& level(std::size_t index);

    // A ring's runs between antimeridian jumps, each simplified by Douglas-Peucker in
    // design space; a run keeps its two ends and, when it has them, one point between.
    static std::vector<std::vector<QPointF>> simplifiedRuns(const GeoRing& ring, double tolerance);

private:
    const std::vector<CountryShape>* countries_ = nullptr;
    std::array<std::vector<Country>, kTolerances.size()> levels_;
    std::array<bool, kTolerances.size()> built_{};
};

} // namespace veltrane
