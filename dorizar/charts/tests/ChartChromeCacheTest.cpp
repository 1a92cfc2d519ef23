// The chrome's image cache driven through a run of frames: which frames miss, when the
// image is made and at which ratio, what buffer the next image reuses, and what it blits.
#include "ChartOwnerFixture.h"

#include "charts/ChartChromeCache.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// The width and the fixed height of 100 are in logical pixels and are multiplied by the ratio: at
// a ratio of 2 the default makes an image of 400 x 200 device pixels.
QImage chromeCacheImage(qreal ratio, int width = 200)
{
    QImage image(int(width * ratio), int(100 * ratio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::red);
    return image;
}

TEST(ChartChromeCache, ANewKeyMissesAndTheSecondFrameMakesTheImage)
{
    ChartChromeCache cache;
    EXPECT_FALSE(cache.see(7)) << "the first frame of a key paints directly";
    // Already true after the miss, so wantsImage alone does not say when to make the image. The
    // caller has to combine it with a hit from see(), which holds from the second frame of a key.
    EXPECT_TRUE(cache.wantsImage(1.0));
    EXPECT_TRUE(cache.see(7)) << "the second one hits";
    ASSERT_TRUE(cache.wantsImage(1.0));
    cache.store(chromeCacheImage(1.0));
    EXPECT_FALSE(cache.wantsImage(1.0));
    EXPECT_TRUE(cache.wantsImage(2.0)) << "another ratio needs its own image";
    EXPECT_TRUE(cache.see(7));

    EXPECT_FALSE(cache.see(8)) << "a new key misses";
    EXPECT_TRUE(cache.image().isNull()) << "the image let go";
    // The miss on key 8 moved the image of key 7 out of use but kept its memory, which takeBuffer
    // hands over once.
    const QImage buffer = cache.takeBuffer();
    EXPECT_EQ(buffer.size(), QSize(200, 100)) << "the next image is painted over the one let go";
    EXPECT_TRUE(cache.takeBuffer().isNull()) << "taken once";
}

TEST(ChartChromeCache, ForgettingAndClearingTheKeyMiss)
{
    struct Case {
        const char* name;
        bool forget;
        bool imageStays;
    } cases[] = {{"forget", true, false}, {"clear the key", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartChromeCache cache;
        cache.see(5);
        cache.see(5);
        cache.store(chromeCacheImage(1.0));
        // Both make the next frame miss, but forget() also lets the image go, while clearKey()
        // keeps it. An image being present is therefore no proof of a valid key.
        c.forget ? cache.forget() : cache.clearKey();
        EXPECT_EQ(!cache.image().isNull(), c.imageStays);
        EXPECT_FALSE(cache.see(5)) << "the same key misses once";
        EXPECT_TRUE(cache.see(5));
    }
    // The forgotten state is kept apart from a key of 0, so a chrome whose key happens to be 0
    // does not hit by accident.
    ChartChromeCache zero;
    zero.forget();
    EXPECT_FALSE(zero.see(0)) << "even a key of 0 misses after forget";
}

TEST(ChartChromeCache, ASpareIsTakenOnlyWhenNoneIsHeld)
{
    ChartChromeCache cache;
    cache.offerSpare(chromeCacheImage(1.0, 300));
    cache.offerSpare(chromeCacheImage(1.0, 400));
    EXPECT_EQ(cache.takeBuffer().width(), 300) << "the first offer kept";
    // Taking the buffer made room, so this offer is accepted; dropSpare then has something to
    // drop.
    cache.offerSpare(chromeCacheImage(1.0, 400));
    cache.dropSpare();
    EXPECT_TRUE(cache.takeBuffer().isNull());
}

TEST(ChartChromeCache, TheBlitRegionCoversTheBandsAndTheTrendPanel)
{
    // With the panel at 100,200 and 80 x 40 in size, the last pixel inside is 100 + 80 - 1 = 179
    // by 200 + 40 - 1 = 239.
    struct Case {
        const char* name;
        qreal ratio;
        QRectF trend;
        QPoint inside[3];
        QPoint outside;
    } cases[] = {
        {"plain", 1.0, QRectF(), {{5, 5}, {500, 300}, {300, 590}}, {300, 300}},
        {"retina", 2.0, QRectF(), {{5, 46}, {480, 300}, {300, 590}}, {300, 300}},
        {"with the trend panel", 1.0, QRectF(100, 200, 80, 40), {{100, 200}, {179, 239}, {5, 5}}, {300, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRegion region = ChartChromeCache::blitRegion(600, 600, c.ratio, c.trend);
        for (const QPoint& at : c.inside)
            EXPECT_TRUE(region.contains(at)) << at.x() << "," << at.y();
        EXPECT_FALSE(region.contains(c.outside));
        EXPECT_FALSE(region.contains(QPoint(300, 48))) << "the plot under the band";
    }
}

} // namespace
} // namespace veltrane
