// The outlines: read once per process on the pool, shared by every map, and a map built
// before they land shows its background until they do.
#include "panels/worldmap/WorldGeometryStore.h"

#include "WorldMapTestSupport.h"

#include <QThread>

#include <atomic>

namespace veltrane {
namespace {

using worldmap_test::WorldMapTest;

class WorldGeometryStoreTest : public WorldMapTest {};

// The share of sampled pixels in which two frames differ.
double shareDiffering(const QImage& a, const QImage& b)
{
    int differing = 0;
    int sampled = 0;
    for (int y = 0; y < a.height(); y += 4)
        for (int x = 0; x < a.width(); x += 4, ++sampled)
            differing += a.pixel(x, y) != b.pixel(x, y);
    return differing / double(sampled);
}

TEST_F(WorldGeometryStoreTest, OutlinesAreReadOnceOnThePoolAndEveryMapSharesThem)
{
    std::atomic<int> reads{0};
    std::atomic<bool> onGuiThread{false};
    QThread* const gui = QThread::currentThread();
    WorldGeometryStore store([&] {
        ++reads;
        onGuiThread = QThread::currentThread() == gui;
        return readWorldGeometrySet();
    });
    const int guiParses = geometryParsesOnGuiThread();

    WorldMapWindow first(nullptr, nullptr, &store);
    WorldMapWindow second(nullptr, nullptr, &store);
    resizeMap(first, 800, 600);
    EXPECT_FALSE(first.hasWorldGeometry()) << "the read lands by a queued call, never within the build";
    EXPECT_FALSE(second.hasWorldGeometry());
    const QImage waiting = renderFrame(first);

    ASSERT_TRUE(QTest::qWaitFor([&] { return first.hasWorldGeometry() && second.hasWorldGeometry(); }, 20000));
    EXPECT_EQ(reads.load(), 1);
    EXPECT_EQ(store.readsStarted(), 1);
    EXPECT_FALSE(onGuiThread.load());
    EXPECT_EQ(geometryParsesOnGuiThread(), guiParses) << "nothing parsed on the GUI thread";
    EXPECT_EQ(first.countriesFine.data(), second.countriesFine.data()) << "one copy, shared";
    EXPECT_GT(first.countriesFine.size(), 200u);
    EXPECT_FALSE(first.countryCentroids.isEmpty());

    const QImage landed = renderFrame(first);
    EXPECT_GT(shareDiffering(waiting, landed), 0.05) << "the countries drawn once they landed";

    WorldMapWindow third(nullptr, nullptr, &store);
    EXPECT_TRUE(third.hasWorldGeometry()) << "a map built later takes the geometry read";
    EXPECT_EQ(third.countriesFine.data(), first.countriesFine.data());
    EXPECT_EQ(reads.load(), 1);
}

// The static line layers take their lines with the outlines.
TEST_F(WorldGeometryStoreTest, LineLayersOfTheEmbeddedFilesFillWhenTheOutlinesLand)
{
    WorldGeometryStore store;
    WorldMapWindow map(nullptr, nullptr, &store);
    const auto rivers = [&map]() -> const OverlayLayer* {
        for (const OverlayLayer& layer : map.overlayLayers)
            if (layer.label == QLatin1String("RIVERS"))
                return &layer;
        return nullptr;
    };
    ASSERT_NE(rivers(), nullptr);
    EXPECT_TRUE(rivers()->shapes.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return map.hasWorldGeometry(); }, 20000));
    EXPECT_GT(rivers()->shapes.size(), 10u);
}

} // namespace
} // namespace veltrane
