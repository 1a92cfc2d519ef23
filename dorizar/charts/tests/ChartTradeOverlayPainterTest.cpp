/*
 * Paints trade overlays on a small image and reads the pixels back, taking a pixel that differs
 * from the background as drawn. The fixture fixes the plot, the price range and a simple mapping
 * from time to x, so each test can work out where ink belongs. The tests cover the excursion band,
 * fills that cannot be placed, and a hidden trade.
 */
#include "charts/ChartTradeOverlayPainter.h"
#include "ChartOwnerFixture.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace veltrane {
namespace {

// What the time mapping returns for a time that has no x, and what the painter must take as "leave
// this out".
constexpr float kTradeOverlayNoPlace = std::numeric_limits<float>::quiet_NaN();

// A 400 x 300 plot over prices 90 to 110; a time's x is its value, 0 and below have none.
class ChartTradeOverlayPainterTest : public ::testing::Test {
protected:
    // The plot's size has to be set before makeViewport, which builds the viewport from it.
    ChartTradeOverlayPainterTest()
    {
        testing_support::chartTestApp();
        plot.width = 400;
        plot.height = 300;
        ChartViewState view;
        view.barCount = 40;
        viewport = makeViewport(view, plot, 90, 110);
    }

    QImage painted(const ChartTradeOverlay& trade) const
    {
        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        // The background must be one known colour, since inked() tells drawn pixels only by their
        // difference from it.
        image.fill(theme.bg);
        QPainter painter(&image);
        ChartTradeOverlayPainter::paint(
            painter, trade,
            {[](int64_t ms) { return ms > 0 ? float(ms) : kTradeOverlayNoPlace; }, viewport, plot, theme});
        return image;
    }

    // pixel() returns a colour with its alpha, so full alpha is set on the theme's colour before
    // the two are compared.
    bool inked(const QImage& image, int x, int y) const { return image.pixel(x, y) != (theme.bg | 0xFF000000u); }

    // With time used as x, this trade runs from x 100 to x 300, and its excursions span prices 96
    // to 106.
    static ChartTradeOverlay trade()
    {
        ChartTradeOverlay t;
        t.tradeId = 7;
        t.entryMs = 100;
        t.exitMs = 300;
        t.mfePrice = 106;
        t.maePrice = 96;
        t.netPnl = 250;
        t.shown = true;
        t.fills = {{100, 100, true, true}, {300, 104, false, false}};
        return t;
    }

    ChartPlotGeometry plot;
    ChartViewport viewport;
    ChartTheme theme;
};

TEST_F(ChartTradeOverlayPainterTest, TheExcursionBandSpansTheTradesLife)
{
    const QImage image = painted(trade());
    // Price 101 is inside the excursions but away from the fills at 100 and 104, and x 200 is
    // midway between them, so ink there comes from the band.
    const int inside = int(viewport.priceToY(101));
    EXPECT_TRUE(inked(image, 200, inside)) << "between entry and exit, between MAE and MFE";
    EXPECT_FALSE(inked(image, 350, inside)) << "after the exit";
    EXPECT_FALSE(inked(image, 200, int(viewport.priceToY(108)))) << "above the best excursion";

    ChartTradeOverlay noExcursions = trade();
    // One unreadable end is enough to drop the whole band, although the other excursion still has
    // its price.
    noExcursions.maePrice = std::nan("");
    EXPECT_FALSE(inked(painted(noExcursions), 200, inside)) << "an unreadable excursion: no band";
}

TEST_F(ChartTradeOverlayPainterTest, FillsWithoutAPlaceOrPriceAreLeftOutAndHiddenTradesDrawNothing)
{
    struct Case {
        const char* name;
        TradeOverlayFill fill;
        bool drawn;
    };
    const std::vector<Case> cases = {
        {"a placed fill", {200, 100, true, true}, true},
        {"no place in the bars in view", {-5, 100, true, true}, false},
        {"an unreadable price", {200, std::nan(""), true, true}, false},
        {"an infinite price is not put on the plot's edge", {200, std::numeric_limits<double>::infinity(), true, true},
         false},
    };
    for (const Case& c : cases) {
        ChartTradeOverlay t;
        t.shown = true;
        t.fills = {c.fill};
        const QImage image = painted(t);
        bool any = false;
        // Searches the full height of the columns around x 200, because a fill with a bad price
        // could otherwise turn up at the top or bottom edge unseen.
        for (int x = 190; x <= 210 && !any; ++x)
            for (int y = 0; y < 300 && !any; ++y)
                any = inked(image, x, y);
        EXPECT_EQ(any, c.drawn) << c.name;
    }
    ChartTradeOverlay hidden = trade();
    hidden.shown = false;
    QImage blank(400, 300, QImage::Format_ARGB32_Premultiplied);
    blank.fill(theme.bg);
    // The trade keeps its fills and excursions and only shown is off. Comparing whole images
    // catches a stray pixel anywhere.
    EXPECT_EQ(painted(hidden), blank);
}

} // namespace
} // namespace veltrane
