#include "charts/ChartLayerPictures.h"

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
