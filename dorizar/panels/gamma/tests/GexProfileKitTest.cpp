// The gamma profile's geometry kit: bar lengths, axes, the tick label fit, the prior
// colours by theme, projection bands and the legs each view reads.
#include "panels/gamma/GexProfileKit.h"

#include "ui/UiPalette.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

GexPlotFrame kitFrame()
{
    GexPlotFrame frame;
    frame.plot = QRect(100, 50, 500, 400);
    frame.low = 5700;
    frame.high = 5900;
    frame.scale = 2e9;
    return frame;
}

TEST(GexProfileKitTest, BarsAxesAndFitAsOneTable)
{
    const GexPlotFrame frame = kitFrame();
    struct LengthCase {
        const char* name;
        double value;
        double diverging;
        double oneSided;
    };
    const std::vector<LengthCase> lengths = {
        {"value at the scale", 2e9, 0.46 * 500, 0.92 * 500},
        {"negative at the scale", -2e9, 0.46 * 500, 0.92 * 500},
        {"twice the scale is not clamped", 4e9, 0.92 * 500, 1.84 * 500},
        {"zero draws nothing", 0.0, 0.0, 0.0},
        {"tiny but visible", 1e-12, 1.2, 1.2},
    };
    for (const LengthCase& c : lengths) {
        EXPECT_DOUBLE_EQ(divergingBarLength(frame, c.value), c.diverging) << c.name;
        EXPECT_DOUBLE_EQ(barLength(frame, c.value), c.oneSided) << c.name;
    }
    EXPECT_DOUBLE_EQ(valueToX(frame, 2e9), 350 + 230);
    EXPECT_DOUBLE_EQ(priceToY(frame, 5900), 50);
    EXPECT_DOUBLE_EQ(priceToY(frame, 5800), 250);

    EXPECT_DOUBLE_EQ(timeToX(frame, 12345), 600) << "no session axis: the right edge";
    GexPlotFrame timed = frame;
    timed.sessionValid = true;
    timed.sessionStartMs = 1000;
    timed.sessionEndMs = 3000;
    EXPECT_DOUBLE_EQ(timeToX(timed, 2000), 350);

    // Caption 80 px wide: labels must end by 600 - 4 - 80 - 2 = 514.
    EXPECT_TRUE(axisLabelFits(frame, 494, 40, 80));
    EXPECT_FALSE(axisLabelFits(frame, 495, 40, 80)) << "under the caption";
    EXPECT_TRUE(axisLabelFits(frame, 590, 40, 0)) << "no caption";

    double first = 3, second = -5;
    orderLegPair(first, second);
    EXPECT_EQ(first, -5);
    EXPECT_EQ(second, 3);

    EXPECT_EQ(gexFixedText(12345.678, 2), QStringLiteral("12,345.68"));
    EXPECT_EQ(gexAxisTickText(-1.5e9), QStringLiteral("\u22121.5B"));
    EXPECT_EQ(gexAxisTickText(0), QStringLiteral("0"));
}

TEST(GexProfileKitTest, PriorColoursFollowAgeAndTheme)
{
    struct ColourCase {
        int mode;
        int minutes;
        QColor colour;
    };
    const std::vector<ColourCase> cases = {
        {0, 0, QColor(242, 247, 255)}, {0, 1, QColor(242, 247, 255)}, {0, 5, QColor(201, 220, 245)},
        {0, 15, QColor(112, 153, 217)}, {0, 16, QColor(74, 120, 196)}, {1, 0, QColor(29, 78, 216)},
        {1, 10, QColor(107, 146, 224)}, {1, 20, QColor(195, 211, 242)},
    };
    for (const ColourCase& c : cases) {
        setThemeMode(c.mode);
        EXPECT_EQ(priorAgeColour(c.minutes), c.colour) << c.mode << "/" << c.minutes;
    }
    setThemeMode(0);
}

TEST(GexProfileKitTest, ProjectionBandsTouchAndLegsFollowTheView)
{
    const GexPlotFrame frame = kitFrame();
    const QList<double> two{5790, 5810};
    const auto lower = projectionRowBand(frame, two, 0);
    const auto upper = projectionRowBand(frame, two, 1);
    EXPECT_DOUBLE_EQ(lower.first, upper.second) << "neighbouring bands touch";
    EXPECT_DOUBLE_EQ(lower.second, priceToY(frame, 5780)) << "mirrored neighbour below the first row";
    EXPECT_DOUBLE_EQ(upper.first, priceToY(frame, 5820)) << "mirrored neighbour above the last row";

    GexStrike row;
    row.strike = 5800;
    row.callGex = 5;
    row.putGex = -3;
    row.netGex = 2;
    row.callDex = 7;
    row.callOi = 100;
    row.putOi = 40;
    row.vanna = -9;
    row.charm = 4;
    EXPECT_DOUBLE_EQ(gexLegsFor(row, 0).put, -3);
    EXPECT_DOUBLE_EQ(gexLegsFor(row, kGexViewDelta).call, 7);
    EXPECT_DOUBLE_EQ(gexLegsFor(row, kGexViewOpenInterest).put, -40);
    EXPECT_DOUBLE_EQ(gexLegsFor(row, kGexViewOpenInterest).net, 60);
    EXPECT_DOUBLE_EQ(gexLegsFor(row, kGexViewVanna).call, 0);
    EXPECT_DOUBLE_EQ(gexLegsFor(row, kGexViewVanna).put, -9);
    EXPECT_DOUBLE_EQ(gexLegsFor(row, kGexViewCharm).call, 4);
    EXPECT_DOUBLE_EQ(gexLegsFor(row, kGexViewOpenInterest).callVolume, 0) << "no volume bars there";

    GexStrike a, b;
    a.strike = 5810;
    b.strike = 5790;
    EXPECT_EQ(sortedStrikeRows({a, b}).first().strike, 5790);
}

TEST(GexProfileKitTest, DivergingBarsPaintEachSideOfTheCentre)
{
    const GexPlotFrame frame = kitFrame();
    QImage image(700, 500, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    drawDivergingBar(painter, frame, 1e9, 100, 4, QColor(30, 79, 166), 1.0);
    drawDivergingBar(painter, frame, -1e9, 200, 4, QColor(160, 46, 56), 1.0);
    drawDivergingBar(painter, frame, 0.0, 300, 4, Qt::white, 1.0);
    painter.end();
    EXPECT_EQ(image.pixelColor(360, 100), QColor(30, 79, 166));
    EXPECT_EQ(image.pixelColor(340, 100), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(340, 200), QColor(160, 46, 56));
    EXPECT_EQ(image.pixelColor(360, 200), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(350, 300), QColor(Qt::black)) << "a zero value draws nothing";
}

} // namespace
} // namespace veltrane
