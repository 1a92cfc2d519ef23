/*
 * Paints period level lines into an in-memory image and checks the pixels: which prices get a
 * line, in which colour, and where the label's ink falls. Painting and reading back use the same
 * viewport, plot and price range of 90 to 110, so a price leads to the same row on both sides. The
 * colour lookup is checked directly, without an image. No chart widget takes part; the suite sets
 * up the Qt application once, before any test paints.
 */
#include "charts/ChartPeriodLevelLines.h"

#include "ChartOwnerFixture.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace veltrane {
namespace {

constexpr QRgb kPeriodLinesBg = 0xFF000000u;
// The plot ends 40 px short of the image's right edge, so ink that strays past it still lands on a
// pixel a test can look at.
const ChartPlotGeometry kPeriodLinesPlot{0, 20, 600, 400};

class ChartPeriodLevelLinesTest : public testing::Test {
protected:
    // Drawing label text with QPainter needs a Qt GUI application, so it has to exist before the
    // first paint.
    static void SetUpTestSuite() { testing_support::chartTestApp(); }

    static ChartViewport periodLinesViewport()
    {
        ChartViewState view;
        view.barCount = 20;
        // The range must stay equal to the 90 and 110 handed to paint() below, or the rows looked
        // up here would no longer be the rows painted.
        return makeViewport(view, kPeriodLinesPlot, 90, 110);
    }

    static QImage periodLinesPaint(const QList<ChartPeriodLevel>& levels)
    {
        QImage image(640, 440, QImage::Format_RGB32);
        image.fill(kPeriodLinesBg);
        QPainter p(&image);
        ChartPeriodLevelLines::paint(p, periodLinesViewport(), kPeriodLinesPlot, 90, 110, levels);
        return image;
    }

    // The colour the line leaves at x on its row; the label inks the right end only.
    static QRgb periodLinesInkAt(const QImage& image, double price, int x)
    {
        const int row = int(std::floor(std::round(periodLinesViewport().priceToY(price)) + 0.5));
        // One row on each side is searched too, since rounding or smoothing may put the ink next
        // to the computed row. If all three are bare, the background colour is returned.
        for (int y = row - 1; y <= row + 1; ++y) {
            if (image.pixel(x, y) != QColor::fromRgba(kPeriodLinesBg).rgb())
                return image.pixel(x, y);
        }
        return QColor::fromRgba(kPeriodLinesBg).rgb();
    }
};

TEST_F(ChartPeriodLevelLinesTest, EachKindHasItsColourAndAnUnknownKindTakesLastWeeks)
{
    // 3 and -1 lie just outside the known kinds 0 to 2, one on each side, and both must fall back
    // to the colour of kind 0.
    const struct {
        int32_t kind;
        QRgb expected;
    } cases[] = {{0, 0xFFB07CE0u}, {1, 0xFF36B5A8u}, {2, 0xFFD0B050u}, {3, 0xFFB07CE0u}, {-1, 0xFFB07CE0u}};
    for (const auto& tc : cases)
        EXPECT_EQ(ChartPeriodLevelLines::colour(tc.kind), tc.expected) << tc.kind;
}

// Lines stand only strictly inside the displayed range; the edges and unreadable prices draw nothing.
TEST_F(ChartPeriodLevelLinesTest, LevelsAreDrawnOnlyInsideTheDisplayedRange)
{
    const struct {
        const char* name;
        double price;
        bool drawn;
    } cases[] = {
        {"inside", 100.0, true},
        {"near the top", 109.5, true},
        {"on the low edge", 90.0, false},
        {"on the high edge", 110.0, false},
        {"above", 120.0, false},
        {"unreadable", std::numeric_limits<double>::quiet_NaN(), false},
    };
    QImage blank(640, 440, QImage::Format_RGB32);
    blank.fill(kPeriodLinesBg);
    for (const auto& tc : cases) {
        const QImage image = periodLinesPaint({ChartPeriodLevel{tc.price, QByteArrayLiteral("CW POC"), 1}});
        // The whole image is compared, so a level that is not drawn may not leave even a stray
        // piece of label.
        EXPECT_EQ(image != blank, tc.drawn) << tc.name;
        if (tc.drawn) {
            // x = 40 is far from the label at the right end. Kind 1 has green 181 and red 54,
            // while the other two colours have more red than green, so the second check tells the
            // kinds apart even with the tolerance of 24.
            const QColor ink = QColor::fromRgb(periodLinesInkAt(image, tc.price, 40));
            const QColor expected = QColor::fromRgba(ChartPeriodLevelLines::colour(1));
            EXPECT_NEAR(ink.green(), expected.green(), 24) << tc.name;
            EXPECT_GT(ink.green(), ink.red()) << tc.name;
        }
    }
}

// The label sits at the line's right end, inside the plot, above the line.
TEST_F(ChartPeriodLevelLinesTest, LabelEndsInsideThePlotsRightEdgeAboveTheLine)
{
    const double price = 100.0;
    // The two images differ only in the label text, so every pixel that differs belongs to the
    // label and the line cancels out.
    const QImage labelled = periodLinesPaint({ChartPeriodLevel{price, QByteArrayLiteral("PW POC"), 0}});
    const QImage bare = periodLinesPaint({ChartPeriodLevel{price, QByteArray(), 0}});
    const int row = int(std::round(periodLinesViewport().priceToY(price)));
    int inkedAbove = 0;
    int inkedPastRight = 0;
    for (int y = row - 14; y < row - 1; ++y) {
        for (int x = 0; x < labelled.width(); ++x) {
            if (labelled.pixel(x, y) == bare.pixel(x, y))
                continue;
            // From x = 595 on, which takes in the plot's last 5 px and the margin beyond it, no
            // label ink is allowed. Ink from 301 to 594 counts as properly placed.
            if (x >= int(kPeriodLinesPlot.left + kPeriodLinesPlot.width) - 5)
                ++inkedPastRight;
            else if (x > int(kPeriodLinesPlot.width) / 2)
                ++inkedAbove;
        }
    }
    EXPECT_GT(inkedAbove, 10);
    EXPECT_EQ(inkedPastRight, 0);
}

} // namespace
} // namespace veltrane
