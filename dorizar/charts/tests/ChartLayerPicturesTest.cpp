/*
 * Checks the chart layer's cache of pictures and its raster image through public fields and
 * methods, with no window. A picture is installed as the main one, the variant and lite ones are
 * then asked for, and a recorder stub notes which roles had to be recorded. Pictures are told
 * apart by pointer, so most of them are empty. Other tests feed state straight into the fields
 * (recorded range, raster key, image) and ask for the decision: whether the range fits, whether a
 * frame waits, whether a landed image is installed. The last ones paint into a small surface,
 * build a viewport and run the invalidation steps.
 */
#include "charts/ChartLayerPictures.h"

#include "charts/ChartRasterSurface.h"

#include <QImage>
#include <QPainter>
#include <QPicture>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace veltrane;

namespace {

// Records a fresh picture per call and keeps the roles it was asked for.
struct LayerPicturesRecorder {
    // Appended in call order, so comparing the whole list checks which roles were recorded, how
    // often and in what order.
    std::vector<ChartLayerRole> roles;
    // The returned function holds this object's address, so the recorder has to stay alive and in
    // place for as long as the pictures may still record.
    ChartLayerPictures::Recorder recorder()
    {
        return [this](ChartLayerRole role) {
            roles.push_back(role);
            // A new object per call gives each recording its own address, and the tests compare
            // addresses, not drawn content.
            return std::make_shared<const QPicture>();
        };
    }
};

// Stands for a main picture. Being a separate allocation, it never compares equal to another live
// picture, including those the recorder makes.
ChartLayerPictures::Picture layerPicturesFresh()
{
    return std::make_shared<const QPicture>();
}

} // namespace

// Each picture is recorded once, when first asked for, and only where it differs from the
// one it falls back to.
TEST(ChartLayerPicturesTest, VariantAndLiteAreRecordedOnceWhereTheyDifferElseFallBack)
{
    // The first flag compares the variant with the main picture, the second the lite one with the
    // variant. The expected list is in the order the test asks: variant, then lite.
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
        pictures.setRecorder(rec.recorder());
        const ChartLayerPictures::Picture main = layerPicturesFresh();
        pictures.installMain(main, c.variantDiffers, c.liteDiffers);
        // Installing only stores the main picture and the two flags; recording waits for the first
        // getter call.
        EXPECT_TRUE(rec.roles.empty()) << c.name << ": nothing until asked";
        const ChartLayerPictures::Picture variant = pictures.variant();
        const ChartLayerPictures::Picture lite = pictures.lite();
        ASSERT_TRUE(variant && lite) << c.name;
        EXPECT_EQ(variant == main, !c.variantDiffers) << c.name;
        // The lite picture falls back to the variant, not to the main one. With only the variant
        // differing, lite() returns the variant's pointer, which is not main.
        EXPECT_EQ(lite == variant, !c.liteDiffers) << c.name;
        EXPECT_EQ(pictures.lite(), lite) << c.name << ": asked again";
        EXPECT_EQ(pictures.variant(), variant) << c.name << ": asked again";
        // Each getter has been called twice by now. With both flags set that is four calls and
        // still two roles, so the second answers came from the cache.
        EXPECT_EQ(rec.roles, c.recorded) << c.name;
    }
}

// A missing main picture blocks both getters before the recorder is reached, at the start and
// again after a drop, even though the recorder stays set.
TEST(ChartLayerPicturesTest, NoPictureIsMadeWithoutAMainOne)
{
    ChartLayerPictures pictures;
    LayerPicturesRecorder rec;
    pictures.setRecorder(rec.recorder());
    EXPECT_FALSE(pictures.variant());
    EXPECT_FALSE(pictures.lite());

    pictures.installMain(layerPicturesFresh(), true, true);
    // Only the lite picture is asked for although both differ. The list checked at the end holds
    // Lite alone, so making it does not record the variant on the way.
    ASSERT_TRUE(pictures.lite());
    pictures.dropPictures();
    EXPECT_FALSE(pictures.main);
    EXPECT_FALSE(pictures.variant()) << "dropped with the main picture";
    EXPECT_FALSE(pictures.lite());
    EXPECT_EQ(rec.roles, std::vector<ChartLayerRole>{ChartLayerRole::Lite}) << "only while a main picture was there";
}

// A new main picture makes the others again, with what its recording asked; one picture for
// every role records nothing.
TEST(ChartLayerPicturesTest, ANewMainPictureMakesTheOthersAgain)
{
    ChartLayerPictures pictures;
    LayerPicturesRecorder rec;
    pictures.setRecorder(rec.recorder());
    pictures.installMain(layerPicturesFresh(), true, true);
    // Holding the old pointers keeps those pictures allocated. Were they freed, a new picture
    // could get the same address and the inequality checks below would prove nothing.
    const ChartLayerPictures::Picture oldVariant = pictures.variant();
    const ChartLayerPictures::Picture oldLite = pictures.lite();

    const ChartLayerPictures::Picture main = layerPicturesFresh();
    // With both flags false the getters have to return the new main picture. A variant or lite
    // picture still cached from the first install would show up here as a different pointer.
    pictures.installMain(main, false, false);
    EXPECT_EQ(pictures.variant(), main) << "the old variant went with its main picture";
    EXPECT_EQ(pictures.lite(), main);
    EXPECT_NE(pictures.lite(), oldLite);

    const ChartLayerPictures::Picture only = layerPicturesFresh();
    // installOnly() serves one picture for all three roles, so neither getter has a reason to call
    // the recorder.
    pictures.installOnly(only);
    EXPECT_EQ(pictures.main, only);
    EXPECT_EQ(pictures.variant(), only);
    EXPECT_EQ(pictures.lite(), only);
    EXPECT_EQ(rec.roles.size(), 2u) << "the first main picture's two, nothing since";
    EXPECT_NE(oldVariant, main);
}

// Pictures recorded for 100..110 serve the range they were recorded for, and while it
// eases, one whose span is within a few percent of theirs; a log scale compares log spans.
TEST(ChartLayerPicturesTest, PicturesServeTheirRangeOrOneTheEasingStretchesThemTo)
{
    // The recorded range is 100..110 in each row, a span of 10; lo and hi are the range now
    // displayed.
    struct Case {
        const char* name;
        double lo;
        double hi;
        bool easing;
        bool logScale;
        bool fits;
    };
    // While easing, spans are compared, not positions: 101..111 still spans 10 and fits,
    // 100..110.5 is 5 percent wider and fits, 100..111 is 10 percent wider and does not. On a log
    // scale the measure is the logarithm of high over low: 1000..1100 has the ratio 1.1 of
    // 100..110, while 10..20 has ratio 2. Without easing, a shift alone is enough to refuse, apart
    // from a difference as small as 1e-10.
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
        // No picture is installed: the answer depends on the recorded range and the arguments
        // alone.
        pictures.recordedLow = 100.0;
        pictures.recordedHigh = 110.0;
        EXPECT_EQ(pictures.rangeStillFits(c.lo, c.hi, c.easing, c.logScale), c.fits) << c.name;
    }
}

namespace {

QImage layerPicturesImage()
{
    QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
    // A QImage built from a size starts with undefined pixels. The tests using this helper only
    // care that the image is not null, but filling it keeps its content defined.
    image.fill(Qt::red);
    return image;
}

} // namespace

TEST(ChartLayerPicturesTest, TheImageGoesToThePoolOnlyWhileOneOnScreenFitsTheView)
{
    // The road's values are, in order, whether the chart draws with GL, whether the depth clock is
    // pinned, and the key of the view the new image is for.
    struct Case {
        const char* what;
        bool hasImage;
        ChartLayerPictures::ImageRoad road;
        bool offThread;
    };
    // The first row is the one that may leave the thread; each later row changes a single
    // condition from it, so a failing row names the condition that was ignored.
    const Case cases[] = {
        {"an image for this view stays while the new one is made", true, {false, false, 9}, true},
        {"no image on screen", false, {false, false, 9}, false},
        {"a GL chart", true, {true, false, 9}, false},
        {"a pinned depth clock", true, {false, true, 9}, false},
        {"the image on screen is for another view", true, {false, false, 8}, false},
    };
    for (const Case& c : cases) {
        ChartLayerPictures layers;
        // The key is set even in the row without an image. There it matches the road's 9, so the
        // refusal can only come from the image being null.
        layers.rasterKey = 9;
        if (c.hasImage)
            layers.image = layerPicturesImage();
        EXPECT_EQ(layers.imageOffThread(c.road), c.offThread) << c.what;
    }
}

TEST(ChartLayerPicturesTest, AFrameWaitsForThePoolsImageOnlyWhenItHasNoneOfItsOwn)
{
    using Wait = ChartLayerPictures::ImageWait;
    // imageKey goes into rasterKey, while the view asked about has key 5 throughout. An image with
    // key 5 is current, one with key 4 was made for an earlier view.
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
    // The first row waits, and most later rows undo one of its conditions. The last two differ
    // only in barsRendered: an image with the older key 4 is drawn at once if bars were rendered
    // before, but is not worth showing if it predates the first bars, so that frame waits.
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
    // WaitAndStart is an instruction to the caller: the job is begun by the next line, not by the
    // question. An assertion stops the test here because the Wait answer below means nothing
    // without it.
    ASSERT_EQ(layers.waitForImage({false, false, 5}, false, true, true), Wait::WaitAndStart);
    layers.raster.begin();
    EXPECT_EQ(layers.waitForImage({false, false, 5}, false, true, true), Wait::Wait)
        << "the job making this picture runs: the frame waits without a second";
}

TEST(ChartLayerPicturesTest, ALandingImageIsInstalledOnlyForTheJobAndViewThereAre)
{
    using Landing = ChartLayerPictures::ImageLanding;
    // One object goes through four landings in a row, so each step starts from the image, key and
    // flag the step before left behind.
    ChartLayerPictures layers;
    layers.installMain(layerPicturesFresh(), false, false);
    int told = 0;
    layers.raster.want(layers.main);
    const uint64_t job = layers.raster.begin();
    // The waiting draw is registered before the answer lands. No telling is called by hand in this
    // test, so the count can only rise from within landImage().
    layers.raster.await([&told] { ++told; });

    // The arguments are the image, the job's number, the key of the view it was made for, and
    // whether that view still holds. The key 7 becomes rasterKey on installing.
    EXPECT_EQ(layers.landImage(layerPicturesImage(), job, 7, true), Landing::Installed);
    EXPECT_FALSE(layers.image.isNull());
    EXPECT_EQ(layers.rasterKey, 7u);
    EXPECT_TRUE(layers.imageChanged);
    EXPECT_EQ(told, 1) << "the waiting draw hears of it";

    // Cleared by hand so that the flag checked after the next landing belongs to that landing
    // alone.
    layers.imageChanged = false;
    const uint64_t stale = layers.raster.begin();
    // Making the image on this thread outdates the running job. Its late answer is refused by its
    // number: the null image and key 8 passed here leave image, key and flag untouched.
    layers.raster.madeHere();
    EXPECT_EQ(layers.landImage(QImage(), stale, 8, true), Landing::Outdated);
    EXPECT_EQ(layers.rasterKey, 7u);
    EXPECT_FALSE(layers.imageChanged) << "an outdated answer changes nothing";

    const uint64_t moved = layers.raster.begin();
    // The last argument says the view no longer holds. The job is the latest, but neither its
    // image nor the one on screen suits the view, so the layer ends up with none.
    EXPECT_EQ(layers.landImage(layerPicturesImage(), moved, 8, false), Landing::Changed);
    EXPECT_TRUE(layers.image.isNull()) << "the view left the image on screen behind";
    EXPECT_TRUE(layers.imageChanged);

    layers.raster.want(layers.main);
    const uint64_t running = layers.raster.begin();
    // Wanted while a job runs, this picture is remembered for later. The landing then answers
    // Again and leaves the null image of the previous step in place, although the view holds.
    layers.raster.want(layerPicturesFresh());
    layers.raster.await([&told] { ++told; });
    EXPECT_EQ(layers.landImage(layerPicturesImage(), running, 9, true), Landing::Again);
    EXPECT_TRUE(layers.image.isNull()) << "the picture wanted since gets its own job";
    EXPECT_EQ(told, 1) << "a draw waiting for it keeps waiting";
}

namespace {

// Where a plot `top` and `height` tall puts `price` of the range lo..hi.
double layerPicturesPlotY(double price, double lo, double hi, bool logMode, double top, double height, bool inverted)
{
    // On a log scale prices are mapped first, so the share of the height computed below is linear
    // in the mapped values and one formula serves both scales.
    const double at = ChartLayerPictures::stretchCoordinate(price, logMode);
    const double low = ChartLayerPictures::stretchCoordinate(lo, logMode);
    const double high = ChartLayerPictures::stretchCoordinate(hi, logMode);
    // Upright, the high price is at the top: 110 in 100..110 has share 0 and 100 has share 1. With
    // top 20 and height 300, price 105 lands at 170. Upside down the shares swap. The range must
    // not be empty, as its span is the divisor.
    const double share = inverted ? (at - low) / (high - low) : (high - at) / (high - low);
    return top + share * height;
}

ChartLayerPictures::Picture layerPicturesFilled(QColor colour)
{
    auto picture = std::make_shared<QPicture>();
    QPainter painter(picture.get());
    // Covers the whole 100x80 surface, twice the plot's width, so any clipping seen in the
    // composed result has to come from compose().
    painter.fillRect(QRectF(0, 0, 100, 80), colour);
    // The recording is finished before the return value is made; the painter's own destructor
    // would run only after that.
    painter.end();
    return picture;
}

} // namespace

// A price drawn where the recorded range put it lands, stretched, where the displayed
// range puts it: upright, upside down and on a log scale, moved and zoomed.
TEST(ChartLayerPicturesTest, StretchedPicturesPutEachPriceWhereTheDisplayedRangeDoes)
{
    struct Case {
        const char* name;
        double recordedLow, recordedHigh, lo, hi;
        bool logScale, inverted;
    };
    const std::vector<Case> cases = {
        {"same range", 100, 110, 100, 110, false, false},
        {"moved up", 100, 110, 102, 112, false, false},
        {"zoomed out", 100, 110, 98, 113, false, false},
        {"upside down", 100, 110, 101, 115, false, true},
        {"log scale", 100, 200, 90, 240, true, false},
        {"log, upside down", 100, 200, 120, 180, true, true},
    };
    const double top = 20;
    const double height = 300;
    for (const Case& c : cases) {
        ChartLayerPictures pictures;
        pictures.recordedLow = c.recordedLow;
        pictures.recordedHigh = c.recordedHigh;
        // Zoomed out to 98..113, the ratio is 10 / 15. Price 110 was recorded at y 20 and belongs
        // at 80, so the shift is 80 - 13.33 = 66.67. Price 100, recorded at 320, then lands at
        // 66.67 + 213.33 = 280, which is where 98..113 puts it.
        const ChartLayerPictures::Stretch stretch = pictures.stretchTo(c.lo, c.hi, c.logScale, top, height, c.inverted);
        // Two points would settle a linear mapping; the middle and the displayed low test it
        // elsewhere. The low may lie outside the recorded range, as 98 does, and the arithmetic
        // middle is off centre on a log scale.
        for (const double price : {c.recordedLow, c.recordedHigh, (c.recordedLow + c.recordedHigh) / 2, c.lo}) {
            const double recorded
                = layerPicturesPlotY(price, c.recordedLow, c.recordedHigh, c.logScale, top, height, c.inverted);
            const double displayed = layerPicturesPlotY(price, c.lo, c.hi, c.logScale, top, height, c.inverted);
            EXPECT_NEAR(stretch.shiftY + stretch.ratio * recorded, displayed, 1e-6) << c.name << " at " << price;
        }
    }
    ChartLayerPictures flat;
    // Recorded and displayed spans are both zero here. The result must still be finite, since it
    // is meant for a painter's transform.
    flat.recordedLow = flat.recordedHigh = 100;
    const ChartLayerPictures::Stretch none = flat.stretchTo(100, 100, false, top, height, false);
    EXPECT_TRUE(std::isfinite(none.ratio) && std::isfinite(none.shiftY)) << "an empty range never divides by zero";
}

TEST(ChartLayerPicturesTest, TheImageIsDrawnOnlyForAStillRasterFrame)
{
    // The decision needs no pictures, only the three flags, which is why the function is called on
    // the class.
    struct Case {
        bool gpuDraw, easing, interacting, image;
    };
    const std::vector<Case> cases = {
        {false, false, false, true}, {true, false, false, false}, {false, true, false, false},
        {false, false, true, false}, {true, true, true, false},
    };
    // A failing row prints its flags as digits, for example 010 for a frame that only eases.
    for (const Case& c : cases)
        EXPECT_EQ(ChartLayerPictures::drawsImage(c.gpuDraw, c.easing, c.interacting), c.image)
            << c.gpuDraw << c.easing << c.interacting;
}

// The lite picture while the trader interacts, the main one once settled, the variant while
// the range eases; each asked for only when it is the one drawn.
TEST(ChartLayerPicturesTest, AFrameDrawsThePictureItsStateCallsFor)
{
    struct Case {
        const char* name;
        bool interacting, settled;
        ChartLayerRole drawn;
        std::vector<ChartLayerRole> recorded;
    };
    // Interaction is decided first: the lite picture is drawn whether or not the range has
    // settled. Settling only chooses between the main picture and the variant.
    const std::vector<Case> cases = {
        {"settled", false, true, ChartLayerRole::Main, {}},
        {"easing", false, false, ChartLayerRole::Variant, {ChartLayerRole::Variant}},
        {"interacting", true, true, ChartLayerRole::Lite, {ChartLayerRole::Lite}},
        {"interacting while easing", true, false, ChartLayerRole::Lite, {ChartLayerRole::Lite}},
    };
    for (const Case& c : cases) {
        ChartLayerPictures pictures;
        LayerPicturesRecorder rec;
        pictures.setRecorder(rec.recorder());
        pictures.installMain(layerPicturesFresh(), true, true);
        const ChartLayerPictures::Picture& drawn = pictures.pictureToDraw(c.interacting, c.settled);
        // Asking the getter again is harmless: the picture is cached, so no role is added and the
        // list below still shows what pictureToDraw() alone had recorded.
        const ChartLayerPictures::Picture expected = c.drawn == ChartLayerRole::Main ? pictures.main
            : c.drawn == ChartLayerRole::Variant                                   ? pictures.variant()
                                                                                   : pictures.lite();
        EXPECT_EQ(drawn, expected) << c.name;
        EXPECT_EQ(rec.roles, c.recorded) << c.name;
    }
    // Neither a recorder nor a main picture is set, so the lite road has to end in a null picture
    // without trying to record.
    ChartLayerPictures none;
    EXPECT_FALSE(none.pictureToDraw(true, false)) << "nothing to draw without a main picture";
}

// Composed into a 100x80 surface whose plot is its left half: the image when the frame draws
// it (made at once when missing), else the picture, over the heat, never outside the plot.
TEST(ChartLayerPicturesTest, ComposesTheImageOrThePictureOverTheHeatInThePlotOnly)
{
    // shown is the colour expected inside the plot, and rasterised is how often compose() has to
    // call back for an image.
    struct Case {
        const char* name;
        bool drawsImage, hasImage, interacting, heat;
        QColor shown;
        int rasterised;
    };
    // Each source has its own colour: green for the image, red for the main picture, blue for the
    // recorded one, yellow for the heat. The pixel read back therefore names the source that was
    // drawn last.
    const std::vector<Case> cases = {
        {"the image", true, true, false, false, Qt::green, 0},
        {"the image, made at once", true, false, false, false, Qt::green, 1},
        {"the main picture", false, true, false, false, Qt::red, 0},
        {"the lite picture", false, false, true, false, Qt::blue, 0},
        {"the heat under nothing drawn", false, false, false, true, Qt::yellow, 0},
    };
    for (const Case& c : cases) {
        ChartRasterSurface surface;
        surface.width = 100;
        surface.height = 80;
        surface.dpr = 1;
        surface.image = QImage(100, 80, QImage::Format_ARGB32_Premultiplied);
        // Black marks pixels nobody painted; it is what the sample outside the plot must still
        // show.
        surface.image.fill(Qt::black);
        QImage green(100, 80, QImage::Format_ARGB32_Premultiplied);
        green.fill(Qt::green);

        ChartLayerPictures pictures;
        pictures.setRecorder([](ChartLayerRole) { return layerPicturesFilled(Qt::blue); });
        // Recorded and displayed ranges are equal, so the stretch is the identity and the colours
        // land where they were recorded.
        pictures.recordedLow = 100;
        pictures.recordedHigh = 110;
        // Over the heat the main picture is an empty one, otherwise its red would cover the
        // yellow. Only the lite flag is set, so the recorder's blue can appear for no role but the
        // lite one.
        pictures.installMain(c.heat ? std::make_shared<const QPicture>() : layerPicturesFilled(Qt::red), false, true);
        if (c.hasImage)
            pictures.image = green;
        int rasterised = 0;
        ChartLayerPictures::Composition in;
        in.displayLow = 100;
        in.displayHigh = 110;
        in.plot = QRectF(0, 0, 50, 80);
        in.drawsImage = c.drawsImage;
        in.interacting = c.interacting;
        // The callback does not return an image: it stores one in the pictures, and compose() has
        // to look there again after calling it.
        in.rasterize = [&] {
            ++rasterised;
            pictures.image = green;
        };
        // Paints the full surface on purpose, so the clip to the plot must already be in force
        // when the heat is painted.
        if (c.heat)
            in.paintHeat = [](QPainter& painter) { painter.fillRect(QRectF(0, 0, 100, 80), Qt::yellow); };
        QPainter painter(&surface.image);
        pictures.compose(painter, surface, in);
        painter.end();
        // The plot spans x 0 to 50, so x 25 is its middle and x 75 the middle of the untouched
        // half.
        EXPECT_EQ(surface.image.pixelColor(25, 40), c.shown) << c.name;
        EXPECT_EQ(surface.image.pixelColor(75, 40), QColor(Qt::black)) << c.name << ": outside the plot";
        EXPECT_EQ(rasterised, c.rasterised) << c.name;
    }
}

// Before a frame: pictures are recorded when there are none or their key moved, and dropped
// first when the displayed range left them behind; a key once recorded for holds.
TEST(ChartLayerPicturesTest, PicturesAreRecordedForANewKeyOrARangeTheyNoLongerServe)
{
    // records is the answer of needsRecording(); mainKept tells whether the old picture survived
    // the question.
    struct Case {
        const char* name;
        bool hasMain;
        double lo, hi;
        bool easing;
        uint64_t key;
        bool records, mainKept;
    };
    // A new key asks for a recording but keeps the old picture until a new one replaces it; a
    // range left behind drops it at once. While easing, 100.2..110.3 spans 10.1, one percent more
    // than recorded, and still fits, whereas 100..120 is twice the span.
    const std::vector<Case> cases = {
        {"nothing changed", true, 100, 110, false, 7, false, true},
        {"a new key", true, 100, 110, false, 8, true, true},
        {"no picture yet", false, 100, 110, false, 7, true, false},
        {"the range moved", true, 101, 111, false, 7, true, false},
        {"the range eases within the stretch", true, 100.2, 110.3, true, 7, false, true},
        {"the range eases past the stretch", true, 100, 120, true, 7, true, false},
    };
    for (const Case& c : cases) {
        ChartLayerPictures pictures;
        pictures.recordedLow = 100;
        pictures.recordedHigh = 110;
        // Asking with key 7 also notes that key, and the install that follows counts as recorded
        // for it. The same pairing with c.key is checked at the end of the row, so the question
        // has to come before the install.
        pictures.needsRecording(100, 110, false, false, 7);
        if (c.hasMain)
            pictures.installMain(layerPicturesFresh(), false, false);
        ASSERT_EQ(pictures.outdatedFor(7), !c.hasMain) << c.name;
        EXPECT_EQ(pictures.needsRecording(c.lo, c.hi, c.easing, false, c.key), c.records) << c.name;
        EXPECT_EQ(bool(pictures.main), c.mainKept) << c.name;
        pictures.installMain(layerPicturesFresh(), false, false);
        EXPECT_FALSE(pictures.outdatedFor(c.key)) << c.name << ": recorded for its key";
        EXPECT_TRUE(pictures.outdatedFor(c.key + 1)) << c.name;
    }
}

// The pictures are drawn with the bars on whole slots, whatever the sub-bar scroll, and with
// the prices of the range they were recorded for, whatever range is displayed now.
TEST(ChartLayerPicturesTest, PicturesAreDrawnOnWholeSlotsAtTheirRecordedRange)
{
    ChartLayerPictures pictures;
    pictures.recordedLow = 100;
    pictures.recordedHigh = 110;
    ChartPlotGeometry plot;
    plot.left = 10;
    plot.top = 20;
    plot.width = 400;
    plot.height = 300;
    // 0.9 would round up to bar 41, so the first bar staying at 40 shows that the fraction is
    // dropped, not rounded.
    for (const double fraction : {0.0, 0.25, 0.9}) {
        ChartViewState view;
        view.firstBar = 40;
        view.fraction = fraction;
        view.barCount = 80;
        // The plot's 400 px over 80 bars give 5 px each. Price 110 sits at the plot's top, 20, and
        // price 100 at 20 + 300 = 320.
        const ChartViewport vp = pictures.viewport(view, plot);
        EXPECT_DOUBLE_EQ(vp.firstBar, 40.0) << fraction;
        EXPECT_FLOAT_EQ(vp.barWidth, 5.0f) << fraction;
        EXPECT_NEAR(vp.priceToY(110), 20.0, 1e-3) << fraction;
        EXPECT_NEAR(vp.priceToY(100), 320.0, 1e-3) << fraction;
    }
}

// New content counts an invalidation and drops the pictures; whether the image and the base
// go with them is what tells a new study result from a new surface or a new theme.
TEST(ChartLayerPicturesTest, InvalidatingDropsThePicturesAndOnlyAllOfItTheImageAndBase)
{
    // imageKept covers the image and the base frame together, as both are dropped or both kept in
    // each row.
    struct Case {
        const char* name;
        void (ChartLayerPictures::*step)();
        bool imageKept;
        int invalidations;
    };
    const std::vector<Case> cases = {
        {"pictures only", &ChartLayerPictures::invalidatePictures, true, 1},
        {"all of it", &ChartLayerPictures::invalidateAll, false, 1},
        {"a new surface", &ChartLayerPictures::dropAll, false, 0},
    };
    for (const Case& c : cases) {
        ChartLayerPictures pictures;
        LayerPicturesRecorder rec;
        pictures.setRecorder(rec.recorder());
        pictures.installMain(layerPicturesFresh(), true, true);
        // Fills the cache before the step. Without a variant already made, the later check could
        // not tell a cleared cache from one that was never used.
        ASSERT_NE(pictures.variant(), nullptr);
        pictures.image = QImage(8, 8, QImage::Format_ARGB32_Premultiplied);
        QImage surface(8, 8, QImage::Format_ARGB32_Premultiplied);
        surface.fill(Qt::red);
        QImage spare;
        pictures.baseFrame.keep(surface, spare);
        // The base has to exist beforehand, or finding it gone after the step would prove nothing.
        ASSERT_FALSE(pictures.baseFrame.isNull());

        (pictures.*c.step)();
        EXPECT_EQ(pictures.main, nullptr) << c.name;
        // The variant asked for above is already in the list, so it is cleared to count only what
        // is recorded after the step.
        rec.roles.clear();
        pictures.variant();
        pictures.lite();
        EXPECT_TRUE(rec.roles.empty()) << c.name << ": nothing made from a dropped main picture";
        EXPECT_EQ(!pictures.image.isNull(), c.imageKept) << c.name;
        EXPECT_EQ(!pictures.baseFrame.isNull(), c.imageKept) << c.name;
        // dropAll() clears as much as invalidateAll() does, but leaves the counter at 0.
        EXPECT_EQ(pictures.invalidations, c.invalidations) << c.name;
    }
}
