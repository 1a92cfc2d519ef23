/*
 * Checks what the crosshair's readout says and how it handles presses on the live tag. One scene
 * of stored bars plus a forming bar feeds every test through a frame, which selects plain or
 * Heikin-Ashi prices. Most tests call functions that work from the frame alone: the shown bar, the
 * data box, the price text and the bar at an x. The last test needs a readout object, because
 * painting stores the tag's rectangle there and later presses are judged against it. So a paint
 * has to come before the press checks.
 */
#include "charts/ChartCrosshairReadout.h"

#include "ChartOwnerFixture.h"
#include "charts/ChartHoverState.h"
#include "charts/ChartLiveBar.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

constexpr int kReadoutWidth = 800;
constexpr int kReadoutHeight = 600;

// Three minute bars at 5000 (Heikin-Ashi prices one point under the plain ones), the
// second without plain prices, and a forming bar over the third.
struct CrosshairReadoutScene {
    ChartLook look;
    ChartPlotGeometry plot{0, 20, kReadoutWidth - kChartPriceAxisWidth, kReadoutHeight - 40};
    std::vector<std::array<double, kChartBarSlots>> bars;
    ChartLiveBar live;
    int64_t visible = 3;

    CrosshairReadoutScene()
    {
        for (int i = 0; i < 3; ++i) {
            std::array<double, kChartBarSlots> bar{};
            const double base = 5000 + i;
            // Bar times step by 60 and the frame's timeframeMs is 60'000, so the slot holds
            // seconds while the timeframe is in milliseconds.
            bar[chart_slot::kTime] = 1'772'720'000 + i * 60;
            bar[chart_slot::kOpen] = base - 1;
            bar[chart_slot::kHigh] = base + 1;
            bar[chart_slot::kLow] = base - 3;
            bar[chart_slot::kClose] = base - 1;
            // The secondary slots hold the plain prices. Bar 1 keeps the zeros from its
            // initialisation there, which is how a bar without plain prices looks to the readout.
            if (i != 1) {
                bar[chart_slot::kSecondaryOpen] = base;
                bar[chart_slot::kSecondaryHigh] = base + 2;
                bar[chart_slot::kSecondaryLow] = base - 2;
                bar[chart_slot::kSecondaryClose] = base;
            }
            // Buy and sell add up to the volume, and their difference is the delta in the data
            // box: 70 - 30 = +40 here and 10 - 30 = -20 for the forming bar.
            bar[chart_slot::kVolume] = 100;
            bar[chart_slot::kBuyVolume] = 70;
            bar[chart_slot::kSellVolume] = 30;
            bars.push_back(bar);
        }
        live.valid = true;
        live.open = 4990;
        live.high = 4995;
        live.low = 4985;
        live.close = 4991;
        live.secondaryOpen = 4992;
        live.secondaryHigh = 4996;
        live.secondaryLow = 4986;
        live.secondaryClose = 4993;
        live.volume = 40;
        live.buyVolume = 10;
        live.sellVolume = 30;
    }

    // The frame refers back to this scene through the captured `this` and the address of `live`,
    // so the scene must outlive it and stay where it is. The view and its bar count are set at the
    // call, so change `visible` first.
    ChartAxesFrame frame(bool plain) const
    {
        ChartViewState view;
        view.barCount = visible;
        return {.look = look,
                .plot = plot,
                .viewport = makeViewport(view, plot, 4980, 5010),
                .widget = QRect(0, 0, kReadoutWidth, kReadoutHeight),
                .tickSize = 0.25,
                .firstVisibleBar = 0,
                .visibleBarCount = visible,
                .bars = {int64_t(bars.size()),
                         [this](int64_t i) {
                             // An index outside the bars gives an all-zero bar instead of reading
                             // past the vector.
                             return i >= 0 && i < int64_t(bars.size()) ? bars[std::size_t(i)]
                                                                       : std::array<double, kChartBarSlots>{};
                         }},
                .percentBase = 0,
                .timeframeMs = 60'000,
                .plainPrices = plain,
                .live = &live};
    }
};

class ChartCrosshairReadoutTest : public testing::Test {
protected:
    static void SetUpTestSuite() { testing_support::chartTestApp(); }
};

TEST_F(ChartCrosshairReadoutTest, ShownBarReadsThePricesTheStyleDrawsAndTheFormingBarLast)
{
    CrosshairReadoutScene scene;
    struct Case {
        const char* name;
        int64_t index;
        bool plain;
        bool liveValid;
        ChartDisplayedBar expected;
    };
    // Stored prices follow from base = 5000 + index. Bar 0 has a Heikin-Ashi open of 4999 and a
    // plain open of 5000. Bar 1 has base 5001 and no plain prices, so even in plain mode it reads
    // its own open, 5000. Index 2 reads the forming bar while that is valid and the stored bar,
    // with base 5002, once it is not. Indexes outside the bars give a default bar.
    const Case cases[] = {
        {"Heikin-Ashi prices", 0, false, true, {4999, 5001, 4997, 4999, 100}},
        {"plain prices where the bar has them", 0, true, true, {5000, 5002, 4998, 5000, 100}},
        {"a bar without plain prices reads its own", 1, true, true, {5000, 5002, 4998, 5000, 100}},
        {"the forming bar, plain", 2, true, true, {4992, 4996, 4986, 4993, 40}},
        {"the forming bar, Heikin-Ashi", 2, false, true, {4990, 4995, 4985, 4991, 40}},
        {"the stored last bar once the forming bar is gone", 2, true, false, {5002, 5004, 5000, 5002, 100}},
        {"before the bars", -1, true, true, {}},
        {"past the bars", 3, true, true, {}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        scene.live.valid = tc.liveValid;
        const ChartDisplayedBar bar = ChartCrosshairReadout::shownBar(scene.frame(tc.plain), tc.index);
        EXPECT_DOUBLE_EQ(bar.open, tc.expected.open);
        EXPECT_DOUBLE_EQ(bar.high, tc.expected.high);
        EXPECT_DOUBLE_EQ(bar.low, tc.expected.low);
        EXPECT_DOUBLE_EQ(bar.close, tc.expected.close);
        EXPECT_DOUBLE_EQ(bar.volume, tc.expected.volume);
    }
}

TEST_F(ChartCrosshairReadoutTest, DataBoxChangesFromTheCloseBeforeAndSplitsTheFormingBarsVolume)
{
    CrosshairReadoutScene scene;
    const ChartAxesFrame frame = scene.frame(true);
    const ChartDataBoxContent first = ChartCrosshairReadout::dataBox(frame, 0);
    EXPECT_EQ(first.rows[3].value, QStringLiteral("5000.00"));
    // No bar comes before the first one, so its plain open of 5000 is the base: 5000 - 5000 = 0.
    EXPECT_EQ(first.rows[4].value, QStringLiteral("+0.00 (+0.00%)")) << "the first bar changes from its own open";
    EXPECT_EQ(first.rows[6].value, QStringLiteral("+40"));

    // The forming bar: its plain close against the last stored bar's plain close, its split.
    const ChartDataBoxContent forming = ChartCrosshairReadout::dataBox(frame, 2);
    EXPECT_EQ(forming.rows[3].value, QStringLiteral("4993.00"));
    // Bar 1 has no plain close, so its own close of 5000 is the base: 4993 - 5000 = -7.00. Taking
    // six characters leaves the percentage out of the check.
    EXPECT_EQ(forming.rows[4].value.left(6), QStringLiteral("-7.00 "));
    EXPECT_EQ(forming.rows[6].value, QStringLiteral("-20"));

    // One index before the first bar and one past the last: both must give an empty box, not a box
    // of zeros.
    for (const int64_t outside : {int64_t(-1), int64_t(3)}) {
        const ChartDataBoxContent none = ChartCrosshairReadout::dataBox(frame, outside);
        EXPECT_TRUE(none.dateLine.isEmpty()) << outside;
        EXPECT_TRUE(none.rows[0].label.isEmpty()) << outside;
    }
}

TEST_F(ChartCrosshairReadoutTest, PriceBoxReadsPercentOrIndexedOnlyOnThoseScalesWithABase)
{
    CrosshairReadoutScene scene;
    struct Case {
        const char* name;
        int scaleMode;
        double base;
        double price;
        const char* text;
    };
    // Percent is the change from the base, 5075 / 5000 - 1 = 1.50%, and indexed sets the base to
    // 100, so 5250 / 5000 * 100 = 105.0. A base of 0 cannot be divided by, so the plain price is
    // shown. 5100.126 reads 5100.13, which shows that the price is rounded to two decimals and not
    // moved to the 0.25 tick.
    const Case cases[] = {
        {"linear", 0, 5000, 5100.126, "5100.13"},
        {"percent without a base", 2, 0, 5100.126, "5100.13"},
        {"percent", 2, 5000, 5075, "+1.50%"},
        {"indexed", 3, 5000, 5250, "105.0"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        ChartAxesFrame frame = scene.frame(true);
        frame.plot.scaleMode = tc.scaleMode;
        frame.percentBase = tc.base;
        EXPECT_EQ(ChartCrosshairReadout::priceText(frame, tc.price), QLatin1String(tc.text));
    }
}

TEST_F(ChartCrosshairReadoutTest, BarAtXIsALoadedBarInsideThePlotAndTheLastPastThem)
{
    CrosshairReadoutScene scene;
    struct Case {
        const char* name;
        float x;
        int64_t visible;
        bool bars;
        int64_t bar;
    };
    const float right = scene.plot.left + scene.plot.width;
    // Bars are 100 px wide from the plot's left edge, so x = 150 falls in 100..200 and reads bar
    // 1. x = 450 would be bar 4 and is held to bar 2, the last one. The right edge itself still
    // counts as inside the plot, one pixel further does not.
    const Case cases[] = {
        {"the first bar", 50, 3, true, 0},
        {"the second bar", 150, 3, true, 1},
        {"past the last loaded bar", 450, 3, true, 2},
        {"the plot's right edge", right, 3, true, 2},
        {"left of the plot", scene.plot.left - 1, 3, true, -1},
        {"right of the plot", right + 1, 3, true, -1},
        {"no bars in view", 150, 0, true, -1},
        {"no bars loaded", 150, 3, false, -1},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        scene.visible = tc.visible;
        ChartAxesFrame frame = scene.frame(true);
        // Replaces the computed viewport with round numbers, so the expected bars do not depend on
        // the plot's width.
        frame.viewport.left = scene.plot.left;
        frame.viewport.barWidth = 100;
        frame.viewport.firstBar = 0;
        // Only the loaded count is cleared. The frame still claims three bars in view, so the
        // loaded count has to be checked as well.
        if (!tc.bars)
            frame.bars.count = 0;
        EXPECT_EQ(ChartCrosshairReadout::barAtX(frame, tc.x), tc.bar);
    }
}

TEST_F(ChartCrosshairReadoutTest, LiveTagIsKeptWhereDrawnAndTakesOnlyThePressesThatMayResetTheView)
{
    CrosshairReadoutScene scene;
    ChartLabelCache labels;
    ChartHoverState hover;
    ChartCrosshairReadout readout;
    QImage image(kReadoutWidth, kReadoutHeight, QImage::Format_RGB32);

    // Two of three bars in view leave the newest one, bar 2, out of sight, so this paint draws the
    // tag and the readout keeps its rectangle.
    scene.visible = 2;
    {
        QPainter painter(&image);
        readout.paint(painter, scene.frame(true), labels, hover, nullptr);
    }
    const QRectF tag = readout.liveTag();
    // Stops the test here if there is no tag, since the presses below are placed from its
    // rectangle.
    ASSERT_FALSE(tag.isEmpty()) << "the newest bar is out of view";
    EXPECT_TRUE(scene.plot.left + scene.plot.width >= tag.right());

    struct Case {
        const char* name;
        QPointF at;
        int tool;
        int64_t visible;
        bool taken;
    };
    // Tools 0 and 8 let the tag take the press, while tool 3 keeps it. In the last case the
    // rectangle from the earlier paint is still kept, but the frame passed in shows the newest
    // bar, so the press is refused.
    const Case cases[] = {
        {"select", tag.center(), 0, 2, true},
        {"probe", tag.center(), 8, 2, true},
        {"another tool keeps the press", tag.center(), 3, 2, false},
        {"outside the tag", tag.topLeft() - QPointF(2, 2), 0, 2, false},
        {"the newest bar back in view", tag.center(), 0, 3, false},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        scene.visible = tc.visible;
        EXPECT_EQ(readout.pressesLiveTag(tc.at, tc.tool, scene.frame(true)), tc.taken);
    }

    // Once a frame draws no tag, no press finds one where it stood.
    scene.visible = 3;
    {
        QPainter painter(&image);
        // Painting without a tag must clear the stored rectangle as well, not just skip the
        // drawing.
        readout.paint(painter, scene.frame(true), labels, hover, nullptr);
    }
    EXPECT_TRUE(readout.liveTag().isEmpty());
    // This frame would call for a tag again, but none has been painted since the rectangle was
    // cleared. A press needs both: a frame that shows the tag and a rectangle left by the latest
    // paint.
    scene.visible = 2;
    EXPECT_FALSE(readout.pressesLiveTag(tag.center(), 0, scene.frame(true)));
}

} // namespace
} // namespace veltrane
