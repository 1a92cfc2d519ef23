/*
 * Paints the crosshair, the linked line and the live tag into an image and compares the pixels
 * with an untouched background. Each test sets up a scene, takes a frame from it, lets a painter
 * draw inside its own block and reads the image once that block has ended. The blank image is the
 * reference for "nothing was drawn", so even one stray pixel fails those cases. Return values are
 * checked beside the pixels, because the hovered bar and the tag's rectangle must agree with what
 * was painted.
 */
#include "charts/ChartCrosshairPainter.h"

#include "ChartOwnerFixture.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane {
namespace {

constexpr int kCrosshairPainterWidth = 800;
constexpr int kCrosshairPainterHeight = 600;

// A plot of 40 bars at 90..110 inside an 800 x 600 widget, the first `visible` bars in view.
struct CrosshairPainterScene {
    ChartLook look;
    ChartPlotGeometry plot{0, 20, kCrosshairPainterWidth - kChartPriceAxisWidth, kCrosshairPainterHeight - 40};
    ChartLabelCache labels;
    int64_t loaded = 40;
    int64_t visible = 40;

    // The frame takes the bar counts as they are at the call, so a test that changes `visible` or
    // `loaded` has to ask for a new frame. The bars read as all zeros, since these tests check
    // positions and ink, not bar prices.
    ChartAxesFrame frame() const
    {
        ChartViewState view;
        view.barCount = visible;
        return {.look = look,
                .plot = plot,
                .viewport = makeViewport(view, plot, 90, 110),
                .widget = QRect(0, 0, kCrosshairPainterWidth, kCrosshairPainterHeight),
                .tickSize = 0.25,
                .firstVisibleBar = 0,
                .visibleBarCount = visible,
                .bars = {loaded, [](int64_t) { return std::array<double, kChartBarSlots>{}; }}};
    }

    QImage blank() const
    {
        QImage image(kCrosshairPainterWidth, kCrosshairPainterHeight, QImage::Format_RGB32);
        image.fill(QColor::fromRgba(look.theme.bg));
        return image;
    }

    // rgb() gives an opaque value, as pixel() does for a Format_RGB32 image, so the two can be
    // compared directly.
    QRgb bg() const { return QColor::fromRgba(look.theme.bg).rgb(); }
};

// Prices, times and time labels come from simple rules, so a label can be traced: bar 10 is at
// 600'000 ms and reads "t10".
const ChartCrosshairPainter::Texts kCrosshairPainterTexts{
    [](double price) { return QString::number(price, 'f', 2); },
    [](int64_t index) { return index * 60'000; },
    [](int64_t timeMs) { return QStringLiteral("t%1").arg(timeMs / 60'000); }};

class ChartCrosshairPainterTest : public testing::Test {
protected:
    // Runs once, before the suite's first test. Qt needs an application object before fonts can be
    // used to paint text.
    static void SetUpTestSuite() { testing_support::chartTestApp(); }
};

TEST_F(ChartCrosshairPainterTest, CrosshairStandsOnlyOverThePlotAndReadsTheBarUnderThePointer)
{
    CrosshairPainterScene scene;
    const ChartAxesFrame frame = scene.frame();
    const int barTen = int(std::lround(frame.viewport.barToX(10)));
    const int lastColumn = int(scene.plot.left + scene.plot.width);
    // A hovered value of -1 means no crosshair. In the second case 20 of the 40 loaded bars are in
    // view, so the plot's right edge reads 19, the last of 0..19, and not 39.
    const struct {
        const char* name;
        int x;
        int y;
        int64_t visible;
        int64_t hovered;
    } cases[] = {
        {"over bar ten", barTen, 300, 40, 10},
        {"past the last bar in view reads the last", lastColumn, 300, 20, 19},
        {"above the plot", barTen, 10, 40, -1},
        {"on the price axis", kCrosshairPainterWidth - 10, 300, 40, -1},
        {"off the widget", -1, 300, 40, -1},
        {"no bars in view", barTen, 300, 0, -1},
    };
    for (const auto& tc : cases) {
        scene.visible = tc.visible;
        QImage image = scene.blank();
        // Starts at 0, which no case expects, so a result that was never assigned cannot pass.
        int64_t hovered = 0;
        {
            QPainter p(&image);
            hovered = ChartCrosshairPainter::paintCrosshair(p, scene.frame(), scene.labels, tc.x, tc.y,
                                                            kCrosshairPainterTexts);
        }
        EXPECT_EQ(hovered, tc.hovered) << tc.name;
        // Without a hovered bar the whole image must stay blank: no line, price box or time box
        // may be left behind.
        EXPECT_EQ(image == scene.blank(), tc.hovered < 0) << tc.name;
        if (tc.hovered >= 0)
            EXPECT_NE(image.pixel(kCrosshairPainterWidth - 2, tc.y), scene.bg()) << tc.name << ": price box";
    }
}

// At the plot's left edge the time box starts at the edge instead of half outside it.
TEST_F(ChartCrosshairPainterTest, TimeBoxStaysInsideThePlotsEdges)
{
    CrosshairPainterScene scene;
    // Moving the plot off the widget's edge leaves background to its left, where a box that is not
    // held inside would show. The pointer at 101 is one pixel into the plot, so a box centred on
    // it would start left of 100.
    scene.plot.left = 100;
    scene.plot.width = 600;
    QImage image = scene.blank();
    {
        QPainter p(&image);
        ChartCrosshairPainter::paintCrosshair(p, scene.frame(), scene.labels, 101, 300, kCrosshairPainterTexts);
    }
    // Four pixels below the plot, a row inside the time box but away from the lines in the plot.
    const int boxRow = int(scene.plot.top + scene.plot.height) + 4;
    const QRgb box = QColor::fromRgba(scene.look.theme.borderStrong).rgb();
    EXPECT_EQ(image.pixel(100, boxRow), box);
    EXPECT_EQ(image.pixel(99, boxRow), scene.bg());
    EXPECT_EQ(image.pixel(90, boxRow), scene.bg());
}

TEST_F(ChartCrosshairPainterTest, LinkedLineFollowsTheFractionOrAMappedTimeWhileThePointerIsOff)
{
    CrosshairPainterScene scene;
    const float inside = 300.4f;
    const float pastRight = 2000.0f;
    // A fraction of -1 means none is given, and a null timeX means the time has no place on the
    // chart. A fraction draws even with the pointer on the chart, while a time needs both
    // linkedTime and pointerOff. NaN needs its own case because it fails every ordered comparison,
    // so a check for "below zero" alone would let it through.
    const struct {
        const char* name;
        double fraction;
        bool linkedTime;
        bool pointerOff;
        const float* timeX;
        int column;
    } cases[] = {
        {"a fraction without a time", 0.25, false, false, nullptr, int(std::round(0.25 * scene.plot.width))},
        {"a time that maps, pointer off", -1, true, true, &inside, 300},
        {"a time past the plot is clamped to its edge", -1, true, true, &pastRight,
         int(scene.plot.left + scene.plot.width)},
        {"a time with the pointer on the chart", -1, true, false, &inside, -1},
        {"a time that does not map", -1, true, true, nullptr, -1},
        {"no fraction and no time", -1, false, true, &inside, -1},
        {"an unreadable fraction", std::nan(""), false, true, nullptr, -1},
    };
    const int row = int(scene.plot.top) + 40;
    for (const auto& tc : cases) {
        QImage image = scene.blank();
        {
            QPainter p(&image);
            ChartCrosshairPainter::paintLinkedLine(p, scene.frame(), tc.fraction, tc.linkedTime, tc.pointerOff,
                                                   tc.timeX);
        }
        if (tc.column < 0) {
            EXPECT_EQ(image, scene.blank()) << tc.name;
            continue;
        }
        bool inked = false;
        // One inked row out of eight is enough, so a line with gaps passes even if the first row
        // falls in a gap. The column three pixels to the left must stay background, which keeps
        // the line thin.
        for (int y = row; y < row + 8; ++y)
            inked = inked || image.pixel(tc.column, y) != scene.bg();
        EXPECT_TRUE(inked) << tc.name;
        EXPECT_EQ(image.pixel(tc.column - 3, row), scene.bg()) << tc.name;
    }
}

TEST_F(ChartCrosshairPainterTest, LiveTagStandsExactlyWhileTheNewestBarIsOutOfView)
{
    // With 40 loaded and 39 in view, the view ends at bar 38 and bar 39 is out of sight, so the
    // tag shows. An empty view shows no tag, even though the newest bar is not in it.
    const struct {
        const char* name;
        int64_t loaded;
        int64_t visible;
        bool shown;
    } cases[] = {
        {"the newest bar in view", 40, 40, false},
        {"scrolled back a bar", 40, 39, true},
        {"no bars", 0, 0, false},
        {"nothing in view", 40, 0, false},
    };
    for (const auto& tc : cases) {
        CrosshairPainterScene scene;
        scene.loaded = tc.loaded;
        scene.visible = tc.visible;
        EXPECT_EQ(ChartCrosshairPainter::liveTagShown(scene.frame()), tc.shown) << tc.name;
        QImage image = scene.blank();
        QRectF tag;
        {
            QPainter p(&image);
            tag = ChartCrosshairPainter::paintLiveTag(p, scene.frame(), scene.labels, QStringLiteral("LIVE >"));
        }
        // An empty rectangle is how paintLiveTag reports that it drew nothing, so it has to agree
        // with both liveTagShown and the untouched image.
        EXPECT_EQ(tag.isEmpty(), !tc.shown) << tc.name;
        EXPECT_EQ(image == scene.blank(), !tc.shown) << tc.name;
        if (!tc.shown)
            continue;
        const float plotRight = scene.plot.left + scene.plot.width;
        const float plotBottom = scene.plot.top + scene.plot.height;
        // The tag is anchored to the plot's bottom right corner, 8 px in from the right with its
        // top 24 px above the bottom. The rectangle holds doubles and is narrowed to float to
        // compare with the plot's values.
        EXPECT_FLOAT_EQ(float(tag.right()), plotRight - 8) << tc.name;
        EXPECT_FLOAT_EQ(float(tag.top()), plotBottom - 24) << tc.name;
        EXPECT_NE(image.pixel(tag.center().toPoint()), scene.bg()) << tc.name;
    }
}

} // namespace
} // namespace veltrane
