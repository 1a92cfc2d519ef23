// The basket painter on its own, on an image: the legs' bars about the price line and the
// candles' buy and sell halves.
#include "dom/DomBasketPainter.h"
#include "dom/DomBasketStrip.h"

#include "DomTestSupport.h"
#include "dom/DomPalette.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane {
namespace {

// The tests take any pixel that differs from this opaque black as painted, so paint that comes out
// exactly black would count as bare ground.
constexpr QRgb kBasketPainterGround = 0xff000000u;

QImage basketPainterImage()
{
    // The areas the tests paint into and the pixels they read must stay inside 120 by 200, because
    // QImage::pixel gives nothing usable outside the image.
    QImage image(120, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(kBasketPainterGround);
    return image;
}

// The rows of column x whose colour leans to blue over red (a buying bar) or the reverse.
int basketPainterRows(const QImage& image, int x, int fromY, int toY, bool blueOverRed)
{
    // Counts from fromY up to but not including toY, and x must lie within the image.
    int rows = 0;
    for (int y = fromY; y < toY; ++y) {
        const QRgb p = image.pixel(x, y);
        const bool lit = p != kBasketPainterGround;
        // The selling test is not the mirror of the buying one, because a magenta bar can hold
        // slightly more blue than red. A colour of 200, 60, 208 passes it, as 200 is above 208 -
        // 40 and above 60 + 60, while a clear blue such as 44, 111, 224 fails, as 44 is not above
        // 184.
        if (lit && (blueOverRed ? qBlue(p) > qRed(p) + 40 : qRed(p) > qBlue(p) - 40 && qRed(p) > qGreen(p) + 60))
            ++rows;
    }
    return rows;
}

class DomBasketPainterTest : public ::testing::Test {
protected:
    // gtest builds the fixture anew for each test, so this call has been made before a test body
    // paints anything.
    DomBasketPainterTest() { testing_support::domTestApp(); }
};

TEST_F(DomBasketPainterTest, ABuyingLegRisesAboveThePriceLineAndASellingOneHangsBelow)
{
    struct Case {
        const char* name;
        float bar;
        int above; // bar rows expected above the line
        int below;
    };
    const QRectF area(0, 0, 40, 200);
    const float priceY = 100;
    // The 0.5 is the size of the bar in both cases. A bar of 1 would cover kLegReach of the area's
    // height, so these cover half of that, and a change to the bars in the table has to be made
    // here as well.
    const int reach = int(DomBasketPainter::kLegReach * area.height() * 0.5);
    for (const Case& c : {Case{"buying", 0.5f, reach, 0}, Case{"selling", -0.5f, 0, reach}}) {
        QImage image = basketPainterImage();
        QPainter painter(&image);
        Mag7Leg leg;
        leg.letter = QStringLiteral("A");
        DomBasketPainter::paintLegs(painter, area, priceY, {leg}, {c.bar});
        painter.end();
        // The bar's middle column; the letter's box sits past the bar's far end.
        const int x = 20;
        // The counted ranges leave out the price line's own row and a row beside it, so the line
        // is not taken for a part of a bar. The tolerance of 2 covers those rows and the rounding
        // at the bar's end.
        EXPECT_NEAR(basketPainterRows(image, x, int(priceY) - reach, int(priceY) - 1, true), c.above, 2) << c.name;
        EXPECT_NEAR(basketPainterRows(image, x, int(priceY) + 1, int(priceY) + reach, false), c.below, 2) << c.name;
        // Blue below the line is wrong in both cases: a buying bar must stop at the line and a
        // selling one must not be blue.
        EXPECT_EQ(basketPainterRows(image, x, int(priceY) + 1, int(priceY) + reach, true), 0) << c.name;
    }
}

TEST_F(DomBasketPainterTest, NoBarsForLegsWithoutOneAndTheLineStill)
{
    QImage image = basketPainterImage();
    QPainter painter(&image);
    Mag7Leg leg;
    leg.letter = QStringLiteral("A");
    // Legs handed over before a step has eased their bars: nothing to draw them from.
    DomBasketPainter::paintLegs(painter, QRectF(0, 0, 40, 200), 100, {leg, leg}, {});
    painter.end();
    // The line depends on the area and the price alone, so row 100 is painted although the list of
    // bars is empty.
    EXPECT_NE(image.pixel(5, 100), kBasketPainterGround) << "the price line";
    EXPECT_EQ(image.pixel(20, 60), kBasketPainterGround);
    EXPECT_EQ(image.pixel(20, 140), kBasketPainterGround);
}

// The anchor's centre is 30 + 10 * 10 + 5 = 135, and a tick up is 10 px less. A mid of 5000.25 is
// one tick up, at 125, and a mid of 5000.125 is half a tick up and lands on the same 125. The bid
// alone at 4999.5 is two ticks down, at 155. A scroll of 2 ticks and a half moves the line down 25
// px, to 160.
TEST_F(DomBasketPainterTest, ThePriceLineSitsMidRowAtTheMidElseASideElseTheAnchor)
{
    struct Case {
        const char* name;
        double bid;
        double ask;
        double anchor;
        int scrollTicks;
        double scrollFrac;
        float expected;
    };
    // 20 rows of 10 px from y 30, a quarter a row: the anchor's row is row 10, its centre 135.
    const Case cases[] = {
        {"the mid", 5000, 5000.5, 5000, 0, 0, 125},
        {"a mid between rows snaps to the nearer step", 5000, 5000.25, 5000, 0, 0, 125},
        {"the bid alone", 4999.5, 0, 5000, 0, 0, 155},
        {"the ask alone", 0, 5000.5, 5000, 0, 0, 115},
        {"no book: the anchor", 0, 0, 5000, 0, 0, 135},
        {"moved with the scroll and its fraction", 0, 0, 5000, 2, 0.5, 160},
        {"no anchor: off the column", 5000, 5000.5, 0, 0, 0, DomBasketPainter::kNoPriceY},
    };
    // A new grid for each case keeps one case's anchor and scroll from reaching the next.
    for (const Case& c : cases) {
        DomRowGrid grid;
        grid.setVisibleRows(20);
        grid.setRowGeometry(30, 10);
        grid.setBaseTick(0.25);
        grid.setAnchorPrice(c.anchor);
        grid.setScroll(c.scrollTicks, c.scrollFrac);
        EXPECT_FLOAT_EQ(DomBasketPainter::priceLineY(grid, c.bid, c.ask), c.expected) << c.name;
    }
}

TEST_F(DomBasketPainterTest, TheFootprintPanelReusesItsPictureUntilTheCandlesChange)
{
    Mag7Candle candle;
    candle.levels.insert(10, BuySellVolume{500, 0});
    const QRectF area(10, 20, 80, 160);
    DomBasketStrip basket;
    basket.setState({}, 1, {candle}, 0.25);
    QImage image = basketPainterImage();
    QPainter painter(&image);
    DomBasketPainter::paintFootprintPanel(painter, area, basket, false);
    DomBasketPainter::paintFootprintPanel(painter, area, basket, false);
    EXPECT_EQ(basket.panelPaints(), 1u) << "the second frame copies the first one's picture";

    // The copy keeps the first candle's buys and adds sells one bucket lower, so the state differs
    // in its candles only, with the norm, the tick and the area as before.
    Mag7Candle busier = candle;
    busier.levels.insert(9, BuySellVolume{0, 700});
    basket.setState({}, 1, {busier}, 0.25);
    DomBasketPainter::paintFootprintPanel(painter, area, basket, false);
    EXPECT_EQ(basket.panelPaints(), 2u) << "new candles paint afresh";
    painter.end();
    // The panel spans x 10 to 90 and y 20 to 180, so this point is 3 px inside its left edge and
    // 10 px above its bottom. A layout that put a candle there would fail the check.
    EXPECT_EQ(image.pixel(13, 170), QRgb(DomPalette::basketPanelBg)) << "the panel's ground inside";
    EXPECT_EQ(image.pixel(5, 100), kBasketPainterGround) << "nothing left of the panel";
}

TEST_F(DomBasketPainterTest, TheFootprintPanelIsTitledForItsBasketAndSkipsANarrowArea)
{
    struct Case {
        const char* name;
        QRectF area;
        bool eurex;
        bool painted;
    };
    const Case cases[] = {
        {"the seven's panel", QRectF(10, 20, 80, 160), false, true},
        {"the DAX's panel", QRectF(10, 20, 80, 160), true, true},
        {"4 px wide", QRectF(10, 20, 4, 160), false, false},
        {"no height", QRectF(10, 20, 80, 0), false, false},
    };
    // Slot 0 holds the title for eurex false and slot 1 the one for true. A second painted case
    // with the same flag would overwrite its slot.
    QImage titles[2];
    for (const Case& c : cases) {
        DomBasketStrip basket;
        QImage image = basketPainterImage();
        QPainter painter(&image);
        DomBasketPainter::paintFootprintPanel(painter, c.area, basket, c.eurex);
        painter.end();
        // The whole image is compared, so a skipped area must leave not one pixel behind, title
        // included. The basket has no state here, and the panel is still expected to show.
        EXPECT_EQ(image != basketPainterImage(), c.painted) << c.name;
        // The panel starts at y 20, so the top 20 rows hold what is painted above it and nothing
        // of its ground.
        if (c.painted)
            titles[c.eurex ? 1 : 0] = image.copy(0, 0, image.width(), 20);
    }
    EXPECT_NE(titles[0], basketPainterImage().copy(0, 0, 120, 20)) << "a title above the panel";
    EXPECT_NE(titles[0], titles[1]) << "each basket its own title";
}

TEST_F(DomBasketPainterTest, ACandlePaintsItsBuysLeftAndItsSellsRight)
{
    // Each bucket trades on one side only, so the other half of its row has to stay free of that
    // side's colour.
    Mag7Candle candle;
    candle.levels.insert(10, BuySellVolume{500, 0});
    candle.levels.insert(9, BuySellVolume{0, 500});
    const QRectF area(0, 0, 60, 200);
    // Pixel positions are taken from the scale instead of being written out, so the test survives
    // a change of cell size as long as paintCandles lays its cells out by the same scale.
    const DomBasketScale scale = DomBasketStrip::scaleFor({candle}, area);
    ASSERT_FALSE(scale.empty());
    QImage image = basketPainterImage();
    QPainter painter(&image);
    DomBasketPainter::paintCandles(painter, area, {candle});
    painter.end();

    // A single candle takes the last column, which ends 3 px short of the area's right edge.
    const float colX = float(area.right()) - 3 - scale.columnWidth;
    // Both sample points sit a few pixels inside the column, one near each side, and the rows
    // below are the middles of their cells, which keeps clear of blended edges.
    const int left = int(colX + 3);
    const int right = int(colX + scale.columnWidth - 4);
    const auto greenish = [](QRgb p) { return qGreen(p) > qRed(p) + 40 && qGreen(p) > qBlue(p); };
    const int buyRow = int(scale.cellTop(10) + scale.cellHeight / 2);
    const int sellRow = int(scale.cellTop(9) + scale.cellHeight / 2);
    EXPECT_TRUE(greenish(image.pixel(left, buyRow))) << "the buys on the left";
    EXPECT_FALSE(greenish(image.pixel(right, buyRow))) << "no sells at the buying bucket";
    const QRgb sold = image.pixel(right, sellRow);
    EXPECT_GT(qRed(sold), qGreen(sold) + 40) << "the sells on the right";
}

} // namespace
} // namespace veltrane
