// The map's outline geometry: points, country shapes and the readers of the embedded
// country and line files.
#pragma once

#include <QString>

#include <vector>

namespace veltrane {

// Longitude first, whatever order the source file uses.
struct GeoPoint {
    double lon = 0.0;
    double lat = 0.0;
};

using GeoRing = std::vector<GeoPoint>;

struct CountryShape {
    QString iso2;
    QString name;
    std::vector<GeoRing> rings;
    // Box over every point read, points of dropped rings included.
    double minLon = 180.0;
    double maxLon = -180.0;
    double minLat = 90.0;
    double maxLat = -90.0;
};

// Where a country's name and per-country marks go: the centre of the box of its largest
// ring. The box of all its rings would put a country with overseas parts or islands over
// the antimeridian (France, the United States, Russia) in the middle of somewhere else.
GeoPoint countryAnchor(const CountryShape& country);

// Appends the countries of a country file ("countries": iso2, name, rings of [lon, lat]).
// An unreadable or malformed file leaves `out` unchanged.
void loadCountryShapes(const QString& path, std::vector<CountryShape>& out);

// The lines of a line file, whose points are [lat, lon]; lines under 2 points are dropped.
std::vector<GeoRing> readResourceLines(const QString& path, const QString& arrayKey, const QString& lineKey);

} // namespace veltrane
