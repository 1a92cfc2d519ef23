// The embedded countries and the readers of country and line files.
#include "panels/worldmap/WorldGeometry.h"

#include "WorldMapTestSupport.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>

namespace veltrane {
namespace {

class WorldGeometryTest : public worldmap_test::WorldMapTest {
protected:
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QTemporaryDir dir_;
};

TEST_F(WorldGeometryTest, CountryFileKeepsRingsOfTwoPointsOrMore)
{
    const QString path = writeFile(QStringLiteral("countries.json"), R"({"countries":[
        {"iso2":"aa","name":"Alpha","rings":[[[1,2],[3,4],[5,6,7]],[[50,60]],[[9],[-10,-20]]]},
        {"iso2":"BB","name":"Bravo","rings":[[[1,1]],[[2,2]]]},
        {"iso2":"CC","name":"Charlie","rings":[[["x",5],[6,null]]]}
    ]})");
    std::vector<CountryShape> shapes;
    loadCountryShapes(path, shapes);
    ASSERT_EQ(shapes.size(), 2u) << "a country without a ring of 2 points is dropped";

    const CountryShape& alpha = shapes[0];
    EXPECT_EQ(alpha.iso2, QStringLiteral("aa")) << "codes are kept as the file has them";
    ASSERT_EQ(alpha.rings.size(), 1u);
    ASSERT_EQ(alpha.rings[0].size(), 3u);
    EXPECT_DOUBLE_EQ(alpha.rings[0][2].lon, 5.0) << "a third element is ignored";
    EXPECT_DOUBLE_EQ(alpha.rings[0][2].lat, 6.0);
    // The box covers the points of the dropped rings as well.
    EXPECT_DOUBLE_EQ(alpha.maxLon, 50.0);
    EXPECT_DOUBLE_EQ(alpha.maxLat, 60.0);
    EXPECT_DOUBLE_EQ(alpha.minLon, -10.0);
    EXPECT_DOUBLE_EQ(alpha.minLat, -20.0);

    const CountryShape& charlie = shapes[1];
    EXPECT_DOUBLE_EQ(charlie.rings[0][0].lon, 0.0) << "non-numeric elements read as 0";
    EXPECT_DOUBLE_EQ(charlie.rings[0][1].lat, 0.0);
}

TEST_F(WorldGeometryTest, UnreadableOrMalformedFilesChangeNothing)
{
    std::vector<CountryShape> shapes(1);
    loadCountryShapes(dir_.filePath(QStringLiteral("missing.json")), shapes);
    loadCountryShapes(writeFile(QStringLiteral("array.json"), "[1,2,3]"), shapes);
    loadCountryShapes(writeFile(QStringLiteral("torn.json"), R"({"countries":[{"iso2":"AA")"), shapes);
    EXPECT_EQ(shapes.size(), 1u);
    EXPECT_TRUE(readResourceLines(dir_.filePath(QStringLiteral("missing.json")), QStringLiteral("rivers"),
                                  QStringLiteral("line")).empty());
}

TEST_F(WorldGeometryTest, LineFilesAreLatitudeFirst)
{
    const QString path = writeFile(QStringLiteral("rivers.json"), R"({"rivers":[
        {"line":[[10.5,20.25],[11,21],[12]]},
        {"line":[[1,2]]},
        {"line":[[-5,100],[-6,101],[-7,102]]}
    ]})");
    const std::vector<GeoRing> lines = readResourceLines(path, QStringLiteral("rivers"), QStringLiteral("line"));
    ASSERT_EQ(lines.size(), 2u) << "lines under 2 points are dropped";
    ASSERT_EQ(lines[0].size(), 2u);
    EXPECT_DOUBLE_EQ(lines[0][0].lon, 20.25);
    EXPECT_DOUBLE_EQ(lines[0][0].lat, 10.5);
    EXPECT_EQ(lines[1].size(), 3u);
}

TEST_F(WorldGeometryTest, WindowLoadsTheEmbeddedSetsAndTheirCentroids)
{
    auto map = makeMap();
    ASSERT_FALSE(map->countriesFine.empty());
    ASSERT_FALSE(map->countriesCoarse.empty());
    EXPECT_GT(map->countriesFine.size(), map->countriesCoarse.size()) << "small islands are only in the detailed set";

    std::size_t finePoints = 0;
    for (const CountryShape& c : map->countriesFine)
        for (const GeoRing& r : c.rings)
            finePoints += r.size();
    std::size_t coarsePoints = 0;
    for (const CountryShape& c : map->countriesCoarse)
        for (const GeoRing& r : c.rings)
            coarsePoints += r.size();
    EXPECT_GT(finePoints, 4 * coarsePoints);

    QSet<QString> codes;
    for (const CountryShape& c : map->countriesFine)
        codes.insert(c.iso2.toUpper());
    EXPECT_EQ(map->countryCentroids.size(), codes.size());
    ASSERT_TRUE(map->countryCentroids.contains(QStringLiteral("-99")));
    const GeoPoint au = map->countryCentroids.value(QStringLiteral("AU"));
    EXPECT_GT(au.lon, 110.0);
    EXPECT_LT(au.lat, -10.0);
    EXPECT_TRUE(map->basePictureDirty);
}

// A country's marks go to the box of its largest ring, not of all its parts: the box of
// every part of the United States (Aleutians on both sides of 180) centres on the
// Atlantic, and France's (with French Guiana and the islands) on West Africa.
TEST_F(WorldGeometryTest, CentroidsLieInTheMainPartOfTheCountry)
{
    auto map = makeMap();
    struct Case {
        const char* iso2;
        double minLon, maxLon, minLat, maxLat;
    };
    const Case cases[] = {
        {"US", -125.0, -66.0, 24.0, 50.0},
        {"FR", -5.0, 9.0, 41.0, 52.0},
        {"RU", 30.0, 180.0, 41.0, 82.0},
        {"NL", 3.0, 8.0, 50.0, 54.0},
        {"DE", 5.0, 16.0, 47.0, 56.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iso2);
        ASSERT_TRUE(map->countryCentroids.contains(QLatin1String(c.iso2)));
        const GeoPoint p = map->countryCentroids.value(QLatin1String(c.iso2));
        EXPECT_GE(p.lon, c.minLon);
        EXPECT_LE(p.lon, c.maxLon);
        EXPECT_GE(p.lat, c.minLat);
        EXPECT_LE(p.lat, c.maxLat);
    }
}

// Natural Earth's sets as the build embeds them: a country count off here means the
// resources were not regenerated whole.
TEST_F(WorldGeometryTest, TheEmbeddedSetsAreTheSurveyData)
{
    auto map = makeMap();
    EXPECT_EQ(map->countriesFine.size(), 241u);
    EXPECT_EQ(map->countriesCoarse.size(), 177u);
    EXPECT_EQ(map->countryCentroids.size(), 236);
    const auto named = [&](const char* iso2) {
        return std::any_of(map->countriesFine.begin(), map->countriesFine.end(),
                           [&](const CountryShape& c) { return c.iso2 == QLatin1String(iso2); });
    };
    for (const char* iso2 : {"US", "NA", "FJ", "SG", "IS", "NZ"})
        EXPECT_TRUE(named(iso2)) << iso2;
    for (const CountryShape& c : map->countriesFine) {
        EXPECT_GE(c.minLon, -180.0) << c.name.toStdString();
        EXPECT_LE(c.maxLon, 180.0) << c.name.toStdString();
        EXPECT_GE(c.minLat, -90.0) << c.name.toStdString();
        EXPECT_LE(c.maxLat, 84.0) << c.name.toStdString();
    }

    const auto shapesOf = [&](const char* label) -> std::size_t {
        for (const OverlayLayer& layer : map->overlayLayers)
            if (layer.label == QLatin1String(label))
                return layer.shapes.size();
        return 0;
    };
    EXPECT_GT(shapesOf("ADMIN-1"), 150u);
    EXPECT_GT(shapesOf("RIVERS"), 800u);
    EXPECT_EQ(shapesOf("SUBSEA CABLES"), 0u) << "no packaged data set carries the cables";
}

} // namespace
} // namespace veltrane
