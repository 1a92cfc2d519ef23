/*
 * Checks a volume profile window by feeding small hand-made bar lists into a real engine, then
 * reading back its buckets, point of control (POC), value area and painted pixels. Bars must be
 * ingested before the window is built, because several tests read the profile straight after
 * construction, without a tick. Later changes reach the window through onTick or onSymbolChanged,
 * which the tests call directly.
 */
#include "profiles/VolumeProfileWindow.h"

#include "engine/EngineHandle.h"
#include "marketdata/SymbolBus.h"
#include "ui/Fnv1a64.h"
#include "ui/UiPalette.h"

#include "ProfilesTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace veltrane {
namespace {

struct VolumeProfileTestBar {
    double low;
    double high;
    double volume;
};

// Open equals low and close equals high, so a window's last price is the high of the last bar
// listed. Times restart on each call and step by 60, so two lists of equal length carry identical
// times.
std::vector<EngineBar> volumeProfileEngineBars(const std::vector<VolumeProfileTestBar>& bars)
{
    std::vector<EngineBar> out;
    int64_t time = 1'772'700'000;
    for (const VolumeProfileTestBar& bar : bars)
        out.push_back(EngineBar{time += 60, bar.low, bar.high, bar.low, bar.high, bar.volume, 0, 0});
    return out;
}

// GoogleTest builds a fresh fixture for each test, so bars ingested by one test don't reach
// another. Windows keep pointers to these members and are locals of the test body, so they are
// destroyed first.
class VolumeProfileWindowTest : public testing_support::ProfileFixture {
protected:
    EngineHandle engine;
    SymbolBus bus;

    std::unique_ptr<VolumeProfileWindow> windowOver(const std::vector<VolumeProfileTestBar>& bars)
    {
        // With no bus the window falls back to "ES", so the bars must go in under the hash of that
        // exact text.
        engine.ingestBars(fnv1a64(QStringLiteral("ES")), volumeProfileEngineBars(bars));
        return std::make_unique<VolumeProfileWindow>(&engine, nullptr);
    }
};

TEST_F(VolumeProfileWindowTest, BarsSpreadTheirVolumeOverTheBucketsTheyCross)
{
    // 0 … 30 gives buckets one point high; the second bar spans buckets 3 to 7.
    auto window = windowOver({{0, 30, 0}, {3.5, 7.5, 50}, {10.2, 10.8, 12}});
    EXPECT_DOUBLE_EQ(window->low(), 0);
    EXPECT_DOUBLE_EQ(window->high(), 30);
    // The 50 is split evenly over the five buckets touched, 10 each, even though the bar covers
    // only half of buckets 3 and 7.
    for (int i = 3; i <= 7; ++i)
        EXPECT_DOUBLE_EQ(window->buckets()[size_t(i)], 10) << i;
    EXPECT_DOUBLE_EQ(window->buckets()[10], 12) << "a bar inside one bucket adds all of it there";
    EXPECT_DOUBLE_EQ(window->totalVolume(), 62);
    EXPECT_EQ(window->pocIndex(), 10);
    EXPECT_DOUBLE_EQ(window->lastPrice(), 10.8);
    EXPECT_DOUBLE_EQ(window->pocPrice(), 10.5);
}

TEST_F(VolumeProfileWindowTest, PocAndValueAreaFollowTheirTieRules)
{
    struct Case {
        const char* name;
        std::vector<VolumeProfileTestBar> bars;
        int poc;
        int vah;
        int val;
    };
    // Bars one bucket wide on a 0 … 30 range (the first bar only sets the range).
    auto at = [](int bucket, double volume) { return VolumeProfileTestBar{bucket + 0.25, bucket + 0.75, volume}; };
    // The cases pin the value-area target between 62.5% and 78% of the volume: 10 of 16 still
    // grows, while 14 of 18 stops. In the first case the POC holds just half, and ties between
    // empty neighbours go upward until bucket 20 is reached.
    const std::vector<Case> cases = {
        {"equal largest buckets: the lower is the POC", {{0, 30, 0}, at(5, 10), at(20, 10)}, 5, 20, 5},
        {"equal neighbours: grows upward first", {{0, 30, 0}, at(11, 4), at(12, 10), at(13, 4)}, 12, 13, 12},
        {"at the top it only grows downward", {{0, 30, 0}, at(28, 6), at(29, 10)}, 29, 29, 28},
        {"at the bottom it only grows upward", {{0, 30, 0}, at(0, 10), at(1, 6)}, 0, 1, 0},
    };
    for (const Case& c : cases) {
        auto window = windowOver(c.bars);
        EXPECT_EQ(window->pocIndex(), c.poc) << c.name;
        EXPECT_EQ(window->vahIndex(), c.vah) << c.name;
        EXPECT_EQ(window->valIndex(), c.val) << c.name;
    }
}

TEST_F(VolumeProfileWindowTest, NoEngineNoBarsOrOnePriceLeaveTheProfileEmpty)
{
    VolumeProfileWindow without(nullptr, nullptr);
    EXPECT_EQ(without.totalVolume(), 0);
    EXPECT_EQ(without.pocIndex(), -1);
    EXPECT_EQ(without.symbol(), QStringLiteral("ES"));

    // Both bars have no height, so their 30 of volume lands in no bucket even after the range
    // becomes 5000 to 5001.
    auto flat = windowOver({{5000, 5000, 10}, {5000, 5000, 20}});
    EXPECT_DOUBLE_EQ(flat->high(), 5001) << "the range is widened";
    EXPECT_EQ(flat->totalVolume(), 0) << "every clipped range is empty";
}

TEST_F(VolumeProfileWindowTest, FollowsTheBusSymbolByExactText)
{
    bus.setSymbol(QStringLiteral("NQ"));
    engine.ingestBars(fnv1a64(QStringLiteral("NQ")), volumeProfileEngineBars({{18000, 18010, 40}}));
    VolumeProfileWindow window(&engine, &bus);
    EXPECT_EQ(window.symbol(), QStringLiteral("NQ"));
    EXPECT_EQ(window.totalVolume(), 40);

    window.onSymbolChanged(QStringLiteral("nq"));
    EXPECT_EQ(window.symbol(), QStringLiteral("nq")) << "another case is another series";
    EXPECT_EQ(window.seriesId(), fnv1a64(QStringLiteral("nq")));
    EXPECT_EQ(window.totalVolume(), 0);
    window.onSymbolChanged(QString());
    EXPECT_EQ(window.symbol(), QStringLiteral("nq")) << "an empty symbol is ignored";
}

TEST_F(VolumeProfileWindowTest, HiddenPanelReadsNothingOnItsTick)
{
    auto window = windowOver({{0, 30, 0}, {3.5, 7.5, 50}});
    // Same times as the first batch, so the new bars take the place of the old: the visible tick
    // later finds 7, not 57.
    engine.ingestBars(fnv1a64(QStringLiteral("ES")), volumeProfileEngineBars({{0, 30, 0}, {10.2, 10.8, 7}}));
    window->onTick();
    EXPECT_EQ(window->totalVolume(), 50) << "hidden: the last profile stays";
    window->resize(320, 400);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->onTick();
    EXPECT_EQ(window->totalVolume(), 7);
}

TEST_F(VolumeProfileWindowTest, PaintShowsThePocBarValueAreaAndLastPriceBox)
{
    // Of 32 in total the POC holds 20. Bucket 11 (6) beats bucket 9 (5), and 26 of 32 meets the
    // target, which leaves bucket 9 outside.
    auto window = windowOver({{0, 30, 0}, {9.25, 9.75, 5}, {10.25, 10.75, 20}, {11.25, 11.75, 6}, {20.25, 20.75, 1}});
    window->resize(400, 466);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The sampled positions assume one image pixel per widget pixel.
    const QImage shot = window->grab().toImage();
    const UiPalette& palette = uiPalette();
    // L = 400 px, 30 rows of 13.33 px from y 44; bars start at x 56. Sampled clear of the dashed lines.
    auto rowMiddle = [](int bucket) { return int((29 - bucket) * (400.0 / 30)) + 44 + 3; };
    EXPECT_EQ(QColor(shot.pixel(200, rowMiddle(10))), palette.accent) << "POC bar";
    EXPECT_EQ(QColor(shot.pixel(100, rowMiddle(11))), palette.positive) << "value-area bar";
    EXPECT_EQ(QColor(shot.pixel(60, rowMiddle(9))), QColor(42, 51, 64)) << "bar outside the value area";
    // The last price 20.75 lies above the POC: the box in the up colour.
    const int lastY = int((30 - 20.75) / 30 * 400) + 44;
    EXPECT_EQ(QColor(shot.pixel(400 - 70, lastY - 7)), palette.positive) << "last-price box";

    auto empty = std::make_unique<VolumeProfileWindow>(nullptr, nullptr);
    empty->resize(400, 466);
    empty->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(empty.get()));
    const QImage waiting = empty->grab().toImage();
    EXPECT_EQ(QColor(waiting.pixel(60, rowMiddle(10))), palette.appBackground) << "no bars without data";
}

} // namespace
} // namespace veltrane
