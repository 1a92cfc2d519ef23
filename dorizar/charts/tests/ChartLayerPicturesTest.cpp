#include "charts/ChartLayerPictures.h"

#include <QImage>
#include <QPicture>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace veltrane;

namespace {

// Records a fresh picture per call and keeps the roles it was asked for.
struct LayerPicturesRecorder {
    std::vector<ChartLayerRole> roles;
    ChartLayerPictures::Recorder recorder()
    {
        return [this](ChartLayerRole role) {
            roles.push_back(role);
            return std::make_shared<const QPicture>();
        };
    }
};

ChartLayerPictures::Picture layerPicturesFresh()
{
    return std::make_shared<const QPicture>();
}

} // namespace

// Each picture is recorded once, when first asked for, and only where it differs from the
// one it falls back to.
TEST(ChartLayerPicturesTest, VariantAndLiteAreRecordedOnceWhereTheyDifferElseFallBack)
{
    struct Case {
        const char* name;
        bool variantDiffers;
        bool liteDiffers;
        std::vector<ChartLayerRole> recorded;
    };
    const std::vector<Case> cases = {
        {"neither differs", false, false, {}},
        {"only the variant", true, false, {ChartLayerRole::Variant}},
        {"only the lite one", false, true, {ChartLayerRole::Lite}},
        {"both", true, true, {ChartLayerRole::Variant, ChartLayerRole::Lite}},
    };
    for (const Case& c : cases) {
        ChartLayerPictures pictures;
        LayerPicturesRecorder rec;
        const ChartLayerPictures::Picture main = layerPicturesFresh();
        pictures.installMain(main, c.variantDiffers, c.liteDiffers);
        EXPECT_TRUE(rec.roles.empty()) << c.name << ": nothing until asked";
        const ChartLayerPictures::Picture variant = pictures.variant(rec.recorder());
        const ChartLayerPictures::Picture lite = pictures.lite(rec.recorder());
        ASSERT_TRUE(variant && lite) << c.name;
        EXPECT_EQ(variant == main, !c.variantDiffers) << c.name;
        EXPECT_EQ(lite == variant, !c.liteDiffers) << c.name;
        EXPECT_EQ(pictures.lite(rec.recorder()), lite) << c.name << ": asked again";
        EXPECT_EQ(pictures.variant(rec.recorder()), variant) << c.name << ": asked again";
        EXPECT_EQ(rec.roles, c.recorded) << c.name;
    }
}

TEST(ChartLayerPicturesTest, NoPictureIsMadeWithoutAMainOne)
{
    ChartLayerPictures pictures;
    LayerPicturesRecorder rec;
    EXPECT_FALSE(pictures.variant(rec.recorder()));
    EXPECT_FALSE(pictures.lite(rec.recorder()));

    pictures.installMain(layerPicturesFresh(), true, true);
    ASSERT_TRUE(pictures.lite(rec.recorder()));
    pictures.dropPictures();
    EXPECT_FALSE(pictures.main);
    EXPECT_FALSE(pictures.variant(rec.recorder())) << "dropped with the main picture";
    EXPECT_FALSE(pictures.lite(rec.recorder()));
    EXPECT_EQ(rec.roles, std::vector<ChartLayerRole>{ChartLayerRole::Lite}) << "only while a main picture was there";
}

// A new main picture makes the others again, with what its recording asked; one picture for
// every role records nothing.
TEST(ChartLayerPicturesTest, ANewMainPictureMakesTheOthersAgain)
{
    ChartLayerPictures pictures;
    LayerPicturesRecorder rec;
    pictures.installMain(layerPicturesFresh(), true, true);
    const ChartLayerPictures::Picture oldVariant = pictures.variant(rec.recorder());
    const ChartLayerPictures::Picture oldLite = pictures.lite(rec.recorder());

    const ChartLayerPictures::Picture main = layerPicturesFresh();
    pictures.installMain(main, false, false);
    EXPECT_EQ(pictures.variant(rec.recorder()), main) << "the old variant went with its main picture";
    EXPECT_EQ(pictures.lite(rec.recorder()), main);
    EXPECT_NE(pictures.lite(rec.recorder()), oldLite);

    const ChartLayerPictures::Picture only = layerPicturesFresh();
    pictures.installOnly(only);
    EXPECT_EQ(pictures.main, only);
    EXPECT_EQ(pictures.variant(rec.recorder()), only);
    EXPECT_EQ(pictures.lite(rec.recorder()), only);
    EXPECT_EQ(rec.roles.size(), 2u) << "the first main picture's two, nothing since";
    EXPECT_NE(oldVariant, main);
}

// Pictures recorded for 100..110 serve the range they were recorded for, and while it
// eases, one whose span is within a few percent of theirs; a log scale compares log spans.
TEST(ChartLayerPicturesTest, PicturesServeTheirRangeOrOneTheEasingStretchesThemTo)
{
    struct Case {
        const char* name;
        double lo;
        double hi;
        bool easing;
        bool logScale;
        bool fits;
    };
    const std::vector<Case> cases = {
        {"the recorded range", 100.0, 110.0, false, false, true},
        {"within the move tolerance", 100.0 + 1e-10, 110.0, false, false, true},
        {"moved and settled", 101.0, 111.0, false, false, false},
        {"shifted while easing", 101.0, 111.0, true, false, true},
        {"span grew five percent while easing", 100.0, 110.5, true, false, true},
        {"span grew ten percent while easing", 100.0, 111.0, true, false, false},
        {"span shrank ten percent while easing", 100.0, 109.0, true, false, false},
        {"inverted while easing", 110.0, 100.0, true, false, false},
        {"linear span alike, log span not", 10.0, 20.0, true, true, false},
        {"linear span alike on a linear scale", 10.0, 20.0, true, false, true},
        {"log span alike, linear span not", 1000.0, 1100.0, true, true, true},
        {"log span alike on a linear scale", 1000.0, 1100.0, true, false, false},
    };
    for (const Case& c : cases) {
        ChartLayerPictures pictures;
        pictures.recordedLow = 100.0;
        pictures.recordedHigh = 110.0;
        EXPECT_EQ(pictures.rangeStillFits(c.lo, c.hi, c.easing, c.logScale), c.fits) << c.name;
    }
}

namespace {

QImage layerPicturesImage()
{
    QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    return image;
}

} // namespace

TEST(ChartLayerPicturesTest, TheImageGoesToThePoolOnlyWhileOneOnScreenFitsTheView)
{
    struct Case {
        const char* what;
        bool hasImage;
        ChartLayerPictures::ImageRoad road;
        bool offThread;
    };
    const Case cases[] = {
        {"an image for this view stays while the new one is made", true, {false, false, 9}, true},
        {"no image on screen", false, {false, false, 9}, false},
        {"a GL chart", true, {true, false, 9}, false},
        {"a pinned depth clock", true, {false, true, 9}, false},
        {"the image on screen is for another view", true, {false, false, 8}, false},
    };
    for (const Case& c : cases) {
        ChartLayerPictures layers;
        layers.rasterKey = 9;
        if (c.hasImage)
            layers.image = layerPicturesImage();
        EXPECT_EQ(layers.imageOffThread(c.road), c.offThread) << c.what;
    }
}

TEST(ChartLayerPicturesTest, AFrameWaitsForThePoolsImageOnlyWhenItHasNoneOfItsOwn)
{
    using Wait = ChartLayerPictures::ImageWait;
    struct Case {
        const char* what;
        bool hasMain;
        bool hasImage;
        uint64_t imageKey;
        bool barsRendered;
        bool frameShown;
        bool drawsImage;
        bool gpu;
        Wait wait;
    };
    const Case cases[] = {
        {"a new picture, the frame before on screen", true, false, 0, false, true, true, false, Wait::WaitAndStart},
        {"no picture", false, false, 0, false, true, true, false, Wait::DrawNow},
        {"nothing on screen to wait with", true, false, 0, false, false, true, false, Wait::DrawNow},
        {"the frame draws pictures", true, false, 0, false, true, false, false, Wait::DrawNow},
        {"a GL chart", true, false, 0, false, true, true, true, Wait::DrawNow},
        {"its image is for this view", true, true, 5, false, true, true, false, Wait::DrawNow},
        {"an image of bars shown before", true, true, 4, true, true, true, false, Wait::DrawNow},
        {"an image made before the first bars", true, true, 4, false, true, true, false, Wait::WaitAndStart},
    };
    for (const Case& c : cases) {
        ChartLayerPictures layers;
        if (c.hasMain)
            layers.installMain(layerPicturesFresh(), false, false);
        if (c.hasImage)
            layers.image = layerPicturesImage();
        layers.rasterKey = c.imageKey;
        EXPECT_EQ(layers.waitForImage({c.gpu, false, 5}, c.barsRendered, c.frameShown, c.drawsImage), c.wait) << c.what;
    }

    ChartLayerPictures layers;
    layers.installMain(layerPicturesFresh(), false, false);
    ASSERT_EQ(layers.waitForImage({false, false, 5}, false, true, true), Wait::WaitAndStart);
    layers.raster.begin();
    EXPECT_EQ(layers.waitForImage({false, false, 5}, false, true, true), Wait::Wait)
        << "the job making this picture runs: the frame waits without a second";
}

TEST(ChartLayerPicturesTest, ALandingImageIsInstalledOnlyForTheJobAndViewThereAre)
{
    using Landing = ChartLayerPictures::ImageLanding;
    ChartLayerPictures layers;
    layers.installMain(layerPicturesFresh(), false, false);
    int told = 0;
    layers.raster.want(layers.main);
    const uint64_t job = layers.raster.begin();
    layers.raster.await([&told] { ++told; });

    EXPECT_EQ(layers.landImage(layerPicturesImage(), job, 7, true), Landing::Installed);
    EXPECT_FALSE(layers.image.isNull());
    EXPECT_EQ(layers.rasterKey, 7u);
    EXPECT_TRUE(layers.imageChanged);
    EXPECT_EQ(told, 1) << "the waiting draw hears of it";

    layers.imageChanged = false;
    const uint64_t stale = layers.raster.begin();
    layers.raster.madeHere();
    EXPECT_EQ(layers.landImage(QImage(), stale, 8, true), Landing::Outdated);
    EXPECT_EQ(layers.rasterKey, 7u);
    EXPECT_FALSE(layers.imageChanged) << "an outdated answer changes nothing";

    const uint64_t moved = layers.raster.begin();
    EXPECT_EQ(layers.landImage(layerPicturesImage(), moved, 8, false), Landing::Changed);
    EXPECT_TRUE(layers.image.isNull()) << "the view left the image on screen behind";
    EXPECT_TRUE(layers.imageChanged);

    layers.raster.want(layers.main);
    const uint64_t running = layers.raster.begin();
    layers.raster.want(layerPicturesFresh());
    layers.raster.await([&told] { ++told; });
    EXPECT_EQ(layers.landImage(layerPicturesImage(), running, 9, true), Landing::Again);
    EXPECT_TRUE(layers.image.isNull()) << "the picture wanted since gets its own job";
    EXPECT_EQ(told, 1) << "a draw waiting for it keeps waiting";
}
