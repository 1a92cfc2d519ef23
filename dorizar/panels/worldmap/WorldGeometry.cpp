/*
 * Reads country outlines and line layers out of JSON files into vectors of longitude and latitude
 * points, and picks the spot on a country where its label goes. Both loaders go through one
 * document reader that answers with an empty object on failure, so a bad file ends as no shapes
 * and not as an error. That reader also counts the parses made on the application's thread, which
 * geometryParsesOnGuiThread reports.
 */
#include "panels/worldmap/WorldGeometry.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace veltrane {
namespace {

std::atomic<int> guiThreadParses{0};

QJsonObject readGeometryDocument(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Counted only once the file has opened, so a missing file leaves the count alone; without an
    // application object there is no thread to compare with.
    const QCoreApplication* app = QCoreApplication::instance();
    if (app != nullptr && QThread::currentThread() == app->thread())
        ++guiThreadParses;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    return document.isObject() ? document.object() : QJsonObject();
}

} // namespace

// Built on first use, so a default SharedCountries made during static initialisation still gets a
// list; all default ones share it.
const std::shared_ptr<const SharedCountries::List>& SharedCountries::emptyList()
{
    static const std::shared_ptr<const List> empty = std::make_shared<const List>();
    return empty;
}

int geometryParsesOnGuiThread()
{
    return guiThreadParses.load();
}

GeoPoint countryAnchor(const CountryShape& country)
{
    const GeoRing* largest = nullptr;
    // Starts below zero so that a ring of no area, such as one of two points, can still be chosen.
    double largestArea = -1.0;
    for (const GeoRing& ring : country.rings) {
        double twiceArea = 0.0;
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const GeoPoint& a = ring[i];
            const GeoPoint& b = ring[(i + 1) % ring.size()];
            // Shoelace sum, twice the signed area in square degrees: the square (0,0), (2,0),
            // (2,2), (0,2) gives 8. The modulo joins the last point to the first. The sign depends
            // on the winding and is dropped below, and halving would not change which ring is
            // largest.
            twiceArea += a.lon * b.lat - b.lon * a.lat;
        }
        if (std::fabs(twiceArea) > largestArea) {
            largestArea = std::fabs(twiceArea);
            largest = &ring;
        }
    }
    if (largest == nullptr)
        return {(country.minLon + country.maxLon) / 2.0, (country.minLat + country.maxLat) / 2.0};
    double minLon = 180.0, maxLon = -180.0, minLat = 90.0, maxLat = -90.0;
    for (const GeoPoint& p : *largest) {
        minLon = std::min(minLon, p.lon);
        maxLon = std::max(maxLon, p.lon);
        minLat = std::min(minLat, p.lat);
        maxLat = std::max(maxLat, p.lat);
    }
    return {(minLon + maxLon) / 2.0, (minLat + maxLat) / 2.0};
}

void loadCountryShapes(const QString& path, std::vector<CountryShape>& out)
{
    const QJsonObject root = readGeometryDocument(path);
    if (root.isEmpty())
        return;
    const QJsonArray countries = root.value(QLatin1String("countries")).toArray();
    out.reserve(out.size() + std::size_t(countries.size()));
    for (const QJsonValue& entry : countries) {
        const QJsonObject object = entry.toObject();
        CountryShape shape;
        shape.iso2 = object.value(QLatin1String("iso2")).toString();
        shape.name = object.value(QLatin1String("name")).toString();
        const QJsonArray rings = object.value(QLatin1String("rings")).toArray();
        for (const QJsonValue& ringValue : rings) {
            const QJsonArray points = ringValue.toArray();
            GeoRing ring;
            ring.reserve(std::size_t(points.size()));
            for (const QJsonValue& pointValue : points) {
                const QJsonArray point = pointValue.toArray();
                if (point.size() < 2)
                    continue;
                const GeoPoint p{point.at(0).toDouble(), point.at(1).toDouble()};
                ring.push_back(p);
                shape.minLon = std::min(shape.minLon, p.lon);
                shape.maxLon = std::max(shape.maxLon, p.lon);
                shape.minLat = std::min(shape.minLat, p.lat);
                shape.maxLat = std::max(shape.maxLat, p.lat);
            }
            if (ring.size() >= 2)
                shape.rings.push_back(std::move(ring));
        }
        // A country left with no ring is dropped, which also removes entries that are not objects,
        // since they read as empty ones.
        if (!shape.rings.empty())
            out.push_back(std::move(shape));
    }
}

std::vector<GeoRing> readResourceLines(const QString& path, const QString& arrayKey, const QString& lineKey)
{
    std::vector<GeoRing> lines;
    const QJsonArray items = readGeometryDocument(path).value(arrayKey).toArray();
    lines.reserve(std::size_t(items.size()));
    for (const QJsonValue& item : items) {
        const QJsonArray points = item.toObject().value(lineKey).toArray();
        GeoRing line;
        line.reserve(std::size_t(points.size()));
        for (const QJsonValue& pointValue : points) {
            const QJsonArray point = pointValue.toArray();
            // Swaps the pair: [51.5, -0.1] in the file becomes lon -0.1, lat 51.5.
            if (point.size() >= 2)
                line.push_back(GeoPoint{point.at(1).toDouble(), point.at(0).toDouble()});
        }
        if (line.size() >= 2)
            lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace veltrane
