// The map's outline geometry: points, country shapes and the readers of the embedded
// country and line files.
#pragma once

#include <QString>

#include <memory>
#include <utility>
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

// A country list shared by every map of the process; empty until it is read.
class SharedCountries {
public:
    using List = std::vector<CountryShape>;

    SharedCountries() : list_(emptyList()) {}
    explicit SharedCountries(std::shared_ptr<const List> list) : list_(list ? std::move(list) : emptyList()) {}

    const List& all() const { return *list_; }
    operator const List&() const { return *list_; }
    // Never null: the pool may hold it while a frame is drawn.
    const std::shared_ptr<const List>& shared() const { return list_; }
    std::size_t size() const { return list_->size(); }
    bool empty() const { return list_->empty(); }
    const CountryShape& operator[](std::size_t index) const { return (*list_)[index]; }
    const CountryShape* data() const { return list_->data(); }
    List::const_iterator begin() const { return list_->begin(); }
    List::const_iterator end() const { return list_->end(); }

private:
    static const std::shared_ptr<const List>& emptyList();

    std::shared_ptr<const List> list_;
};

// How many geometry files were parsed on the application's thread; the maps read theirs
// on the pool.
int geometryParsesOnGuiThread();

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
