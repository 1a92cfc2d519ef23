/*
 * Reads the map outlines once per store and hands the same set to each caller that asks. whenReady
 * answers at once if the set is there; otherwise it queues the caller and, the first time, starts
 * the reader on the pool, whose result reaches onRead and goes to those waiting. No lock guards
 * these members, so whenReady and onRead have to run on the same thread.
 */
#include "panels/worldmap/WorldGeometryStore.h"

#include "services/PoolTask.h"

namespace veltrane {
namespace {

struct WorldLineFile {
    const char* path;
    const char* arrayKey;
    const char* lineKey;
};

constexpr WorldLineFile kWorldLineFiles[] = {
    {":/world/submarine-cables.json", "cables", "line"},
    {":/world/admin1-50m.json", "admin1", "line"},
    {":/world/rivers-50m.json", "rivers", "line"},
};

} // namespace

std::shared_ptr<const WorldGeometrySet> readWorldGeometrySet()
{
    auto set = std::make_shared<WorldGeometrySet>();
    std::vector<CountryShape> fine;
    loadCountryShapes(QStringLiteral(":/world/countries-50m.json"), fine);
    if (fine.empty())
        loadCountryShapes(QStringLiteral(":/world/countries-110m.json"), fine);
    std::vector<CountryShape> coarse;
    loadCountryShapes(QStringLiteral(":/world/countries-110m.json"), coarse);
    // Each list stands in for the other, so both are empty only when neither file gave a country.
    if (coarse.empty())
        coarse = fine;
    for (const CountryShape& country : fine) {
        if (country.iso2.isEmpty() || country.minLon > country.maxLon)
            continue;
        // Keyed in upper case, so look codes up that way; of two shapes with one code the later
        // wins.
        set->centroids.insert(country.iso2.toUpper(), countryAnchor(country));
    }
    // This and the centroids are made from fine before the next line moves it away; afterwards
    // fine must not be read.
    set->flat = std::make_shared<const FlatMapGeometry>(fine);
    set->fine = SharedCountries(std::make_shared<const std::vector<CountryShape>>(std::move(fine)));
    set->coarse = SharedCountries(std::make_shared<const std::vector<CountryShape>>(std::move(coarse)));
    for (const WorldLineFile& file : kWorldLineFiles)
        set->lines.insert(QLatin1String(file.path),
                          readResourceLines(QLatin1String(file.path), QLatin1String(file.arrayKey),
                                            QLatin1String(file.lineKey)));
    return set;
}

WorldGeometryStore::WorldGeometryStore(Reader reader, QObject* parent) : QObject(parent), reader_(std::move(reader))
{
}

WorldGeometryStore& WorldGeometryStore::shared()
{
    // Made on the GUI thread by the first map, and kept for the life of the process.
    static auto* store = new WorldGeometryStore();
    return *store;
}

void WorldGeometryStore::whenReady(QObject* receiver, Ready ready)
{
    if (geometry_)
        return ready(geometry_);
    waiting_.emplace_back(receiver, std::move(ready));
    if (readsStarted_ > 0)
        return;
    ++readsStarted_;
    runOnPool(this, reader_, [this](std::shared_ptr<const WorldGeometrySet> set) { onRead(std::move(set)); });
}

void WorldGeometryStore::onRead(std::shared_ptr<const WorldGeometrySet> set)
{
    // Set before the callbacks run, so a whenReady call made inside one is answered at once
    // instead of joining the list again.
    geometry_ = std::move(set);
    // A map handed the geometry may build another map; the list is taken first.
    const auto waiting = std::exchange(waiting_, {});
    for (const auto& [receiver, ready] : waiting) {
        // Null once the receiver is destroyed, even by a callback earlier in this loop.
        if (receiver)
            ready(geometry_);
    }
}

} // namespace veltrane
