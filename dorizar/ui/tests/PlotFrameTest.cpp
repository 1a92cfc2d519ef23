/*
 * Draws each plot helper into a small in-memory image and checks the outcome by reading pixels
 * back, so the tests pin down exact rows, columns and colours. A PlotFrame joins a pixel rectangle
 * to a value range, and its yFor mapping is what the expected rows are worked out from. Tests that
 * read pixels end their painter first, so that drawing is finished before the image is examined.
 * Table cases get a new canvas each, because ink left over from one case would be counted in the
 * next.
 */
#include "ui/PlotFrame.h"

#include "StyleTestSupport.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace veltrane {
namespace {

// Opaque black. The alpha byte matters, as pixel() returns it too and the comparisons are made on
// the whole 32-bit value.
constexpr QRgb kPlotTestBackground = 0xff000000;

QImage plotCanvas(int width, int height)
{
    // A new QImage holds uninitialised memory, so the fill is needed before any pixel can be
    // compared with the background.
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(kPlotTestBackground);
    return image;
}

// Counts the rows of one column that differ from the background, so a crisp horizontal line of 1
// px counts as 1 and a smeared one as 2. Column x must lie inside the image.
int rowsTouched(const QImage& image, int x)
{
    int rows = 0;
    for (int y = 0; y < image.height(); ++y)
        rows += image.pixel(x, y) != kPlotTestBackground;
    return rows;
}

class PlotFrameTest : public ::testing::Test {
protected:
    PlotFrameTest() { test::styleTestApp(); }
};

TEST_F(PlotFrameTest, YForMapsTheRangeAndCentresAnEmptyOne)
{
    const PlotFrame frame{QRectF(10, 20, 100, 200), -50, 50};
    EXPECT_DOUBLE_EQ(frame.yFor(50), 20);
    EXPECT_DOUBLE_EQ(frame.yFor(-50), 220);
    EXPECT_DOUBLE_EQ(frame.yFor(0), 120);
    const PlotFrame flat{QRectF(10, 20, 100, 200), 5, 5};
    EXPECT_DOUBLE_EQ(flat.yFor(123), 120);
    const PlotFrame fresh;
    EXPECT_TRUE(fresh.rect.isEmpty());
    EXPECT_EQ(fresh.min, 0.0);
    EXPECT_EQ(fresh.max, 1.0);
}

TEST_F(PlotFrameTest, GridStepsAndTicks)
{
    struct Case {
        const char* name;
        double height;
        double min;
        double max;
        double minimumStep;
        std::vector<double> ticks;
    };
    // The first case works out at about 40 px a slot. At that spacing 60 px would hold one or two
    // slots and 2000 px fifty, yet 3 and 24 are expected, so the count is held within those
    // limits. In the last case both bounds are finite but their difference, 2e308, overflows to
    // infinity.
    const std::vector<Case> cases{
        {"400 px over 0..100: ten slots, lines every 10", 400, 0, 100, 0,
         {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
        {"60 px is three slots", 60, 0, 3, 0, {0, 1, 2, 3}},
        {"2000 px is 24 slots", 2000, 0, 24, 0,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}},
        {"a minimum step of 0.25 over a nice 0.2", 200, 0, 1, 0.25, {0, 0.25, 0.5, 0.75, 1}},
        {"first tick at or above min", 400, 3, 97, 0, {10, 20, 30, 40, 50, 60, 70, 80, 90}},
        {"equal bounds draw nothing", 400, 5, 5, 0, {}},
        {"no height draws nothing", 0, 0, 100, 0, {}},
        {"an infinite bound draws nothing", 400, 0, std::numeric_limits<double>::infinity(), 0, {}},
        {"a NaN bound draws nothing", 400, std::nan(""), 100, 0, {}},
        {"a span wider than a double draws nothing", 400, -1e308, 1e308, 0, {}},
    };
    for (const Case& c : cases) {
        // The frame starts at y 5 and the tallest case is 2000 px, so its last line falls near row
        // 2005 and still fits on the canvas.
        QImage image = plotCanvas(50, 2010);
        QPainter painter(&image);
        const QList<double> ticks = drawPlotGrid(painter, PlotFrame{QRectF(0, 5, 50, c.height), c.min, c.max},
                                                 c.minimumStep);
        // The sizes must agree before the loop below indexes both lists. An empty expected list
        // checks only that no ticks come back.
        ASSERT_EQ(size_t(ticks.size()), c.ticks.size()) << c.name;
        for (size_t i = 0; i < c.ticks.size(); ++i)
            EXPECT_NEAR(ticks[qsizetype(i)], c.ticks[i], 1e-9) << c.name << " tick " << i;
    }
}

TEST_F(PlotFrameTest, GridLinesLandOnTheExpectedRows)
{
    QImage image = plotCanvas(100, 420);
    QPainter painter(&image);
    const PlotFrame frame{QRectF(0, 10, 100, 400), 0, 100};
    drawPlotGrid(painter, frame, 0);
    painter.end();
    // Value 50 sits at round(yFor(50)) + 0.5 = 210.5: the 1 px line fills row 210.
    for (const int row : {10, 50, 210, 410})
        EXPECT_NE(image.pixel(50, row), kPlotTestBackground) << "row " << row;
    // Rows 0 and 415 lie outside the plot and row 30 is midway between two lines. Row 211 directly
    // follows a line, so ink there would mean the line was spread over two rows.
    for (const int row : {0, 30, 211, 415})
        EXPECT_EQ(image.pixel(50, row), kPlotTestBackground) << "row " << row;
    // Steps of 10 over 0..100 give 11 lines, both edges included.
    EXPECT_EQ(rowsTouched(image, 50), 11);
    // Blending 96 at alpha 24 over black gives 96 * 24 / 255, about 9. The tolerance of 1 absorbs
    // the rounding of the blend.
    const QColor line = QColor::fromRgb(image.pixel(50, 210));
    EXPECT_EQ(line.red(), line.green()) << "grey";
    EXPECT_NEAR(line.red(), 96 * 24 / 255, 1) << "(96, 96, 96) at alpha 24 over black";
}

// A bound that is exactly zero does not count as a crossing, so 0..3 draws no line. For -1..3 over
// 100 px, zero sits three quarters of the way down, at 75.
TEST_F(PlotFrameTest, ZeroLineOnlyWhenTheRangeCrossesZero)
{
    struct Case {
        const char* name;
        double min;
        double max;
        int rows;
    };
    for (const Case& c : {Case{"crossing", -1, 3, 1}, Case{"all positive", 0, 3, 0}, Case{"all negative", -3, -1, 0}}) {
        // Ten spare rows lie under the plot. With 0..3 the zero would fall on y 100, so a line
        // wrongly drawn on the bottom edge would still be counted.
        QImage image = plotCanvas(40, 110);
        QPainter painter(&image);
        drawPlotZeroLine(painter, PlotFrame{QRectF(0, 0, 40, 100), c.min, c.max});
        painter.end();
        EXPECT_EQ(rowsTouched(image, 20), c.rows) << c.name;
        if (c.rows == 1) {
            EXPECT_NE(image.pixel(20, 75), kPlotTestBackground) << "zero at y 75";
        }
    }
}

TEST_F(PlotFrameTest, BarsFillFromTheBaseAndSkipNonFiniteValues)
{
    QImage image = plotCanvas(100, 100);
    QPainter painter(&image);
    const PlotFrame frame{QRectF(0, 0, 100, 100), -100, 100};
    // Value 50 maps to y 25 and -50 to y 75. The NaN and the infinity keep their slots, columns 25
    // to 49 and 75 to 99, so the third bar stays in the third slot and does not move left.
    const QList<double> values{50, std::nan(""), -50, std::numeric_limits<double>::infinity()};
    drawPlotSeries(painter, frame, values, QColor(Qt::red), PlotStyle::Bars, 1.0);
    painter.end();
    // Slots of 25 px, bars 24 px wide; the base is yFor(0) = 50.
    EXPECT_EQ(image.pixel(10, 30), qRgb(255, 0, 0)) << "first bar rises from the base to 25";
    EXPECT_EQ(image.pixel(10, 24), kPlotTestBackground) << "above the first bar";
    EXPECT_EQ(image.pixel(10, 60), kPlotTestBackground) << "below the base";
    EXPECT_EQ(image.pixel(24, 30), kPlotTestBackground) << "one pixel gap between bars";
    EXPECT_EQ(rowsTouched(image, 35), 0) << "NaN leaves a gap";
    EXPECT_EQ(image.pixel(60, 70), qRgb(255, 0, 0)) << "negative bar hangs below the base";
    EXPECT_EQ(rowsTouched(image, 85), 0) << "infinity leaves a gap";
}

// Unlike bars, a line bridges a missing value: with 5, NaN, 5 the two outer points are joined, so
// column 50 still has ink. Fewer than two finite points leave nothing to join and nothing is
// drawn.
TEST_F(PlotFrameTest, PolylineJoinsTheFinitePointsAndNeedsTwo)
{
    struct Case {
        const char* name;
        QList<double> values;
        bool drawn;
    };
    const std::vector<Case> cases{
        {"flat line across", {5, 5, 5}, true},
        {"gap joined over", {5, std::nan(""), 5}, true},
        {"a single point", {5}, false},
        {"one finite among gaps", {std::nan(""), 5, std::nan("")}, false},
        {"empty", {}, false},
    };
    for (const Case& c : cases) {
        QImage image = plotCanvas(100, 100);
        QPainter painter(&image);
        drawPlotSeries(painter, PlotFrame{QRectF(0, 0, 100, 100), 0, 10}, c.values, QColor(0, 200, 0),
                       PlotStyle::Line, 2.0);
        painter.end();
        EXPECT_EQ(rowsTouched(image, 50) > 0, c.drawn) << c.name;
        if (c.drawn) {
            // Value 5 in 0..10 maps to y 50. The exact green of 200 needs the 2 px line to cover
            // this row completely, without a softened edge.
            EXPECT_EQ(QColor(image.pixel(50, 50)).green(), 200) << c.name << ": series colour at mid-height";
        }
    }
}

TEST_F(PlotFrameTest, TooltipPlacementFlipsAndClamps)
{
    const QRectF plot(0, 0, 300, 200);
    struct Case {
        const char* name;
        QPointF anchor;
        bool rightOfAnchor;
        double y;
    };
    // The box is 30 px high and wants its top 36 px above the anchor: 100 - 36 = 64. An anchor at
    // 10 would give -26, which is raised to 0, and one at 400 would give 364, which is pulled back
    // to 200 - 30 = 170.
    const std::vector<Case> cases{
        {"room on the right", {50, 100}, true, 64},
        {"near the right edge flips left", {280, 100}, false, 64},
        {"above the plot pushed down", {50, 10}, true, 0},
        {"below the plot pulled up", {50, 400}, true, 170},
    };
    for (const Case& c : cases) {
        QImage image = plotCanvas(300, 200);
        QPainter painter(&image);
        const QRectF box = drawPlotTooltip(painter, plot, c.anchor, QStringLiteral("ES"), QStringLiteral("5,012.25"),
                                           QColor(Qt::white));
        painter.end();
        EXPECT_DOUBLE_EQ(box.height(), 30) << c.name;
        EXPECT_DOUBLE_EQ(box.y(), c.y) << c.name;
        if (c.rightOfAnchor) {
            EXPECT_DOUBLE_EQ(box.x(), c.anchor.x() + 10) << c.name;
        } else {
            // QRectF::right() is x plus width, without the off-by-one of the integer QRect, so the
            // gap of 10 px is exact on this side too.
            EXPECT_DOUBLE_EQ(box.right(), c.anchor.x() - 10) << c.name;
        }
        EXPECT_GE(box.x(), plot.x()) << c.name;
        EXPECT_LE(box.right(), plot.right() + 1e-9) << c.name;
    }
}

TEST_F(PlotFrameTest, TooltipDrawsTheBoxWithTitleAndTextColour)
{
    QImage image = plotCanvas(300, 200);
    QPainter painter(&image);
    QFont titleFont = plotFont(9);
    titleFont.setWeight(QFont::Bold);
    const QString title = QStringLiteral("Week 12");
    const QString text = QStringLiteral("+1,234 contracts");
    const QRectF box = drawPlotTooltip(painter, QRectF(0, 0, 300, 200), QPointF(40, 100), title, text,
                                       QColor(0, 255, 0));
    painter.end();
    // The metrics are given the image as paint device, so they measure at the same resolution the
    // painter draws with. The title is bold and a size larger, so either string could be the wider
    // one, and 14 px of padding are added to the winner.
    const double expectedWidth = std::max(QFontMetricsF(titleFont, &image).horizontalAdvance(title),
                                          QFontMetricsF(plotFont(8), &image).horizontalAdvance(text)) +
                                 14;
    EXPECT_NEAR(box.width(), expectedWidth, 1e-9) << "width follows the longer text";
    bool textColourSeen = false;
    // Looks only at the band of the second line, inside the side padding. Glyph edges are
    // antialiased, so one strongly green pixel is enough and an exact colour is not asked for.
    for (int y = int(box.y()) + 16; y < int(box.y()) + 28; ++y)
        for (int x = int(box.x()) + 7; x < int(box.right()) - 5; ++x)
            textColourSeen |= qGreen(image.pixel(x, y)) > 200 && qRed(image.pixel(x, y)) < 60;
    EXPECT_TRUE(textColourSeen) << "text line in the given colour";
    // Sampled 3 px from the right edge, within the padding, where no glyph covers the fill. The
    // integer divisions give 18 for red and 24 for blue, while the unrounded values are nearer 19
    // and 25, hence the tolerance.
    const QColor fill(image.pixel(int(box.right()) - 3, int(box.y()) + 14));
    EXPECT_NEAR(fill.red(), 20 * 242 / 255, 1) << "box fill";
    EXPECT_NEAR(fill.blue(), 26 * 242 / 255, 1) << "box fill";
}

TEST_F(PlotFrameTest, LabelsRightAlignedInTheGutterAndTitleCentred)
{
    QImage image = plotCanvas(300, 120);
    QPainter painter(&image);
    const PlotFrame frame{QRectF(0, 10, 200, 100), 0, 100};
    drawPlotYLabels(painter, frame, {0, 50, 100, 250}, 1);
    painter.end();
    // Both start at impossible extremes. If no label is drawn, rightmost stays at -1 and the lower
    // limit of 245 fails.
    int rightmost = -1;
    int leftmost = image.width();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 200; x < image.width(); ++x)
            if (image.pixel(x, y) != kPlotTestBackground) {
                rightmost = std::max(rightmost, x);
                leftmost = std::min(leftmost, x);
            }
    // The plot ends at x 200, so the gutter reaches 256 and the text must end by 250.
    EXPECT_LE(rightmost, 250) << "right end 6 px inside the 56 px gutter";
    EXPECT_GE(rightmost, 245);
    EXPECT_GT(leftmost, 200) << "labels stay right of the plot";
    // Counts rows holding any ink. The labels for 100, 50 and 0 belong to y 10, 60 and 110, far
    // enough apart not to share rows, and each is allowed 14.
    int labelRows = 0;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = 200; x < 300; ++x)
            ink |= image.pixel(x, y) != kPlotTestBackground;
        labelRows += ink;
    }
    EXPECT_GT(labelRows, 0);
    EXPECT_LT(labelRows, 3 * 14) << "three labels; the tick outside the plot is skipped";

    QImage titled = plotCanvas(200, 40);
    QPainter titlePainter(&titled);
    drawPlotTitle(titlePainter, QRectF(0, 0, 200, 40), QStringLiteral("Net flows"));
    titlePainter.end();
    int left = 200;
    int right = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            if (titled.pixel(x, y) != kPlotTestBackground) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, left);
    // The midpoint of the ink is compared loosely, because the blank space beside the first and
    // last glyph differs by font.
    EXPECT_NEAR((left + right) / 2.0, 100, 3) << "centred";
}

TEST_F(PlotFrameTest, DividerRunsDownTheRightEdgeAndHelpersRestoreThePainter)
{
    QImage image = plotCanvas(120, 60);
    QPainter painter(&image);
    // An unusual colour and width, so the equality check below can hold only if both helpers put
    // the caller's pen back.
    const QPen pen(QColor(1, 2, 3), 7);
    painter.setPen(pen);
    drawPlotDivider(painter, QRectF(10, 5, 99.6, 50));
    drawPlotGrid(painter, PlotFrame{QRectF(10, 5, 99.6, 50), 0, 1}, 0);
    EXPECT_EQ(painter.pen(), pen) << "painter state restored";
    painter.end();
    EXPECT_EQ(image.pixel(110, 30), qRgb(32, 32, 40)) << "x = round(109.6) + 0.5 fills column 110";
    EXPECT_EQ(image.pixel(110, 2), kPlotTestBackground);
    // Compared with the divider's colour and not with the background, since the grid drawn over
    // the same rectangle may colour this pixel.
    EXPECT_EQ(image.pixel(109, 30) == qRgb(32, 32, 40), false);

    QImage flat = plotCanvas(20, 20);
    QPainter flatPainter(&flat);
    drawPlotDivider(flatPainter, QRectF(0, 0, 10, 0));
    flatPainter.end();
    EXPECT_EQ(rowsTouched(flat, 10), 0) << "no height, no divider";
}

} // namespace
} // namespace veltrane
