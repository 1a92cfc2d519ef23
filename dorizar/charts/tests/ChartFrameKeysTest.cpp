/*
 * Checks the keys that tell whether a chart frame's content has changed: equal keys must mean
 * nothing visible moved, and different content must give a different key. Each fold takes the key
 * so far and returns a new one, so a key is built by chaining folds from a seed. Separate keys
 * cover the scene and the live content, and a last check decides which studies depend on the view
 * or the price. A key that misses a change would leave a stale picture, while one that changes too
 * easily costs needless repaints.
 */
#include "charts/ChartFrameKeys.h"

#include "charts/ChartLiveBar.h"
#include "studies/ChartStudyList.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <vector>

using namespace veltrane;

namespace {

// Each value is folded from the same seed, so two results differ only through the value and its
// scale.
uint64_t frameKeysScaled(double value, double scale)
{
    return ChartFrameKeys::foldScaled(ChartFrameKeys::kSeed, value, scale);
}

ChartLiveBar frameKeysBar(double close)
{
    ChartLiveBar bar;
    bar.open = 100.0;
    bar.high = 101.0;
    bar.low = 99.0;
    bar.close = close;
    bar.valid = true;
    return bar;
}

} // namespace

// Values enter at their scale: what rounds alike shares a key, what the scale tells apart
// does not, and values no integer holds still change the key, each its own way.
TEST(ChartFrameKeysTest, ScaledValuesShareAKeyOnlyWhenTheyRoundAlike)
{
    struct Case {
        const char* name;
        double a;
        double b;
        double scale;
        bool same;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // At scale 100, 100.001 and 100.004 both round to 10000, while 100.01 becomes 10001. At 1000,
    // 1.2341 gives 1234 and 1.2349 gives 1235. Scaled by 100, 1e17 is 1e19, already past the
    // 64-bit signed limit of about 9.2e18, so it must not be clamped to the same key as 1e30.
    const std::vector<Case> cases = {
        {"under half a cent apart", 100.001, 100.004, 100, true},
        {"a cent apart", 100.00, 100.01, 100, false},
        {"the scale tells thousandths apart", 1.2341, 1.2349, 1000, false},
        {"minus and plus zero", -0.0, 0.0, 100, true},
        {"past the integers differs from their edge", 1e17, 1e30, 100, false},
        {"endless differs from huge", inf, 1e30, 100, false},
        {"endless up and down", inf, -inf, 100, false},
        {"not a number differs from zero", nan, 0.0, 100, false},
        {"not a number differs from endless", nan, inf, 100, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frameKeysScaled(c.a, c.scale) == frameKeysScaled(c.b, c.scale), c.same) << c.name;
    EXPECT_NE(frameKeysScaled(nan, 100), ChartFrameKeys::kSeed) << "a value no integer holds still folds";
}

TEST(ChartFrameKeysTest, SwitchesAndBitsFoldApartFromCounts)
{
    const uint64_t seed = ChartFrameKeys::kSeed;
    const std::set<uint64_t> keys = {ChartFrameKeys::foldFlag(seed, true), ChartFrameKeys::foldFlag(seed, false),
                                     ChartFrameKeys::fold(seed, 1), seed};
    EXPECT_EQ(keys.size(), 4u) << "on, off, a count of one and nothing folded all differ";
    EXPECT_EQ(ChartFrameKeys::foldFlag(seed, false), ChartFrameKeys::fold(seed, 0));
    // In doubles 0.1 + 0.2 is 0.30000000000000004, which rounding to a scale would hide.
    EXPECT_NE(ChartFrameKeys::foldBits(seed, 0.1 + 0.2), ChartFrameKeys::foldBits(seed, 0.3)) << "bits compare exactly";
}

// A candle chart's scene leaves the running bar to the live pass; a line chart draws it into
// the scene. The scroll and the trader's interaction move every scene.
TEST(ChartFrameKeysTest, SceneFollowsTheRunningBarOnlyForLineCharts)
{
    const ChartLiveBar before = frameKeysBar(100.5);
    const ChartLiveBar after = frameKeysBar(100.75);
    ChartLiveBar notRunning = after;
    notRunning.valid = false;
    // The defaults describe one resting view, so each check below changes a single input against
    // it. The bar is passed by pointer and has to outlive the call.
    const auto scene = [](int chartType, double last, const ChartLiveBar* bar, uint64_t firstBar = 10,
                          int64_t offset = 3, bool interacting = false) {
        ChartSceneMotion motion;
        motion.firstBar = firstBar;
        motion.pixelOffset = offset;
        motion.recentInteraction = interacting;
        motion.chartType = chartType;
        motion.lastPrice = last;
        motion.liveBar = bar;
        return ChartFrameKeys::scene(42, motion);
    };
    EXPECT_EQ(scene(0, 100.5, &before), scene(0, 100.75, &after)) << "candles";
    EXPECT_NE(scene(1, 100.5, &before), scene(1, 100.5, &after)) << "a line chart's running bar moved";
    EXPECT_NE(scene(1, 100.5, &before), scene(1, 100.75, &before)) << "a line chart's last price moved";
    EXPECT_EQ(scene(1, 100.5, &notRunning), scene(1, 100.5, nullptr)) << "no running bar adds nothing";
    EXPECT_NE(scene(0, 100.5, &before), scene(0, 100.5, &before, 11)) << "scrolled a bar";
    EXPECT_NE(scene(0, 100.5, &before), scene(0, 100.5, &before, 10, 4)) << "scrolled a pixel";
    EXPECT_NE(scene(0, 100.5, &before), scene(0, 100.5, &before, 10, 3, true)) << "the trader interacts";
}

TEST(ChartFrameKeysTest, LiveContentTurnsWithTheMinuteResultsAndHeat)
{
    // Exactly 1000 minutes, so adding 59'999 ms stays in the same minute and adding 60'000 ms
    // enters the next. An unaligned start would turn the minute earlier.
    const int64_t minute = 60'000 * 1000;
    const uint64_t base = ChartFrameKeys::foldLiveContent(7, 1, 1, minute);
    EXPECT_EQ(ChartFrameKeys::foldLiveContent(7, 1, 1, minute + 59'999), base) << "within the minute";
    EXPECT_NE(ChartFrameKeys::foldLiveContent(7, 1, 1, minute + 60'000), base) << "the minute turned";
    EXPECT_NE(ChartFrameKeys::foldLiveContent(7, 2, 1, minute), base) << "new study results";
    EXPECT_NE(ChartFrameKeys::foldLiveContent(7, 1, 2, minute), base) << "a heat request";
}

// Only shown studies count; the swing structure moves with the view but not the price, a cone
// with both, a moving average with neither.
TEST(ChartFrameKeysTest, OverlayStudiesAreTheShownViewBoundOnes)
{
    // A missing list is allowed and counts as having no studies.
    EXPECT_FALSE(ChartFrameKeys::overlayStudyShown(nullptr, false));
    struct Case {
        const char* typeId;
        bool visible;
        bool viewBound;
        bool priceBound;
    };
    const std::vector<Case> cases = {
        {"cone", true, true, true},    {"cone", false, false, false}, {"swings", true, true, false},
        {"srzones", true, true, false}, {"sma", true, false, false},
    };
    for (const Case& c : cases) {
        ChartStudyList list;
        const quint64 id = list.add(QString::fromLatin1(c.typeId));
        // entry() is dereferenced on the next line, so an unknown type has to stop the test here.
        ASSERT_NE(list.entry(id), nullptr) << c.typeId;
        list.entry(id)->visible = c.visible;
        // The second argument picks the question: false asks for studies that move with the view,
        // true for those that also move with the price. A hidden cone answers no to both.
        EXPECT_EQ(ChartFrameKeys::overlayStudyShown(&list, false), c.viewBound) << c.typeId << " " << c.visible;
        EXPECT_EQ(ChartFrameKeys::overlayStudyShown(&list, true), c.priceBound) << c.typeId << " " << c.visible;
    }
}
