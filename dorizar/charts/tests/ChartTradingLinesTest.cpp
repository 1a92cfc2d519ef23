// Working orders, the position and price alerts on the plot: what each frame draws, in
// which colours and texts, and the hit lists it leaves for the pointer handlers.
#include "ChartOwnerFixture.h"

#include "PaintedTextCheck.h"

#include "charts/ChartPaint.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace veltrane {
namespace {

using testing_support::chartShownViewport;
using testing_support::BarSeries;
using testing_support::ChartOwnerFixture;
using testing_support::matchPaintedText;

// The side colours, kUp for buys and longs, kDown for sells and shorts; kPink and kBlue are text
// colours for the stop and target distances, the cancel cross and the profit. kUp and kBlue share
// one value.
constexpr uint32_t kUp = 0xFF3B82F6u;
constexpr uint32_t kDown = 0xFFD03B3Bu;
constexpr uint32_t kPink = 0xFFFF7A9Au;
constexpr uint32_t kBlue = 0xFF3B82F6u;

// The group and child fields keep their defaults, so the result is a plain order; the bracket
// tests set both afterwards to turn a pair into legs.
PaperOrder paperOrder(uint64_t id, bool buy, double price, const char* kind = "LMT", int qty = 1)
{
    PaperOrder order;
    order.id = id;
    order.symbol = QStringLiteral("ES");
    order.buy = buy;
    order.qty = qty;
    order.price = price;
    order.kind = QString::fromLatin1(kind);
    return order;
}

// The sign of qty carries the side: -3 is a short of 3. A last of 0 stands for no last price,
// which the profit text then has to ignore.
PaperPosition paperPositionOf(int qty, double avg, double last)
{
    PaperPosition position;
    position.qty = qty;
    position.avg = avg;
    position.last = last;
    return position;
}

// How far a pixel lies from a colour, per channel at most.
int colourDistance(QRgb pixel, uint32_t argb)
{
    // Alpha takes no part in the result, so a translucent colour has to go through blendedOver()
    // before it is compared. Example: kUp against kDown differs by 149 in red, 71 in green and 187
    // in blue, which gives 187.
    const QColor a = QColor::fromRgb(pixel);
    const QColor b = QColor::fromRgba(argb);
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// A translucent colour over what the plain frame held there.
uint32_t blendedOver(QRgb under, uint32_t argb)
{
    // Plain source-over blending by channel, with an opaque result. Example: alpha 0x90 is
    // 144/255, about 0.565, so a red of 59 over a red of 255 gives 59 * 0.565 + 255 * 0.435,
    // rounded to 144. Callers allow a difference of 2 or 3 for the painter's own rounding.
    const double a = double(argb >> 24) / 255.0;
    const auto channel = [a](int top, int bottom) { return int(std::lround(top * a + bottom * (1 - a))); };
    return 0xFF000000u | uint32_t(channel(qRed(argb), qRed(under)) << 16)
        | uint32_t(channel(qGreen(argb), qGreen(under)) << 8) | uint32_t(channel(qBlue(argb), qBlue(under)));
}

SkFont tradingTestFont(float size, bool bold = false)
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = size;
    font.embolden = bold;
    return font;
}

// The pixel of the rectangle that differs most from `background`: the text's ink.
QRgb inkIn(const QImage& image, const QRectF& area, QRgb background)
{
    // Antialiased glyph edges mix ink and background, so the pixel furthest from the background
    // comes closest to the true text colour. If nothing differs, or the area misses the image, the
    // background itself is returned.
    QRgb ink = background;
    int best = 0;
    // The area is rounded outwards to whole pixels, then clipped to the image so that pixel() is
    // not asked for a position outside it.
    const QRect pixels = area.toAlignedRect().intersected(image.rect());
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const int distance = colourDistance(image.pixel(x, y), background | 0xFF000000u);
            if (distance > best) {
                best = distance;
                ink = image.pixel(x, y);
            }
        }
    }
    return ink;
}

class ChartTradingLinesTest : public ChartOwnerFixture {
protected:
    // 50 one-minute bars around 5000-5013 on a 640 x 400 raster chart, last trade 5005.50.
    ChartCanvasV3& shownChart(const BarSeries& series = BarSeries{}, double last = 5005.5)
    {
        // The chart must be shown before the bars and the trade go in, and the frames settled
        // last, so that a test's first shot already holds the finished plot.
        ChartCanvasV3& c = makeShownRasterChart(QSize(640, 400));
        loadBars(series);
        // A last of 0 or less sends no trade. The position test uses this because its bars lie
        // near 100, far from the default of 5005.50.
        if (last > 0)
            c.setLastTrade(c.symbol(), last, 1.0, true);
        settleFrames(c);
        return c;
    }

    static QImage shot(ChartCanvasV3& c)
    {
        // grab() makes the widget paint at once, which refreshes both the raster surface and the
        // hit lists; its own pixmap is dropped. The deep copy lets a baseline keep its pixels
        // while later frames are painted.
        c.grab();
        return c.parts().rasterSurface.image.copy();
    }

    static QRgb pixelAt(const QImage& image, double x, double y)
    {
        // Takes logical coordinates and scales them to the image's device pixels. Rounding down
        // means that a line centred on y = 212.5 is read from row 212.
        const qreal dpr = image.devicePixelRatio();
        return image.pixel(int(std::floor(x * dpr)), int(std::floor(y * dpr)));
    }

    // The trading overlay alone over the theme's background, as the live pass paints it.
    static QImage overlayOnly(ChartCanvasV3& c)
    {
        // One image pixel per logical pixel, so chip and box coordinates can be used as they are.
        // With no bars or grid behind the text, its background is a known colour, which the text
        // match needs.
        QImage image(c.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor::fromRgba(c.parts().look.theme.bg));
        QPainter painter(&image);
        c.paintZorevavOverlay(painter);
        return image;
    }

    // Measures the chips as the painter does; the row's width.
    static float measured(QList<ChartTradingLayer::Chip>& chips)
    {
        // Writes each chip's text width back into the list. This must run before chipShows(),
        // which adds those widths up to find a chip.
        return ChartTradingLayer::measureChips(tradingTestFont(9.5f), tradingTestFont(9.5f, true), chips.data(),
                                           int(chips.size()));
    }

    // Whether chip `index` of a row drawn from x, centred on y, shows its text in `colour`.
    static bool chipShows(const QImage& image, const QList<ChartTradingLayer::Chip>& chips, int index, float x, float y,
                          uint32_t colour)
    {
        // A chip takes its text width plus 5 px of padding on both sides, and 1 px separates it
        // from the next, hence the step of width + 11. With a first text 6 px wide, chip 1 starts
        // at x + 17.
        float cx = x;
        for (int i = 0; i < index; ++i)
            cx += chips[i].width + 11;
        const ChartTradingLayer::Chip& chip = chips[index];
        // The sample lies 2.5 px into the chip, left of the text that starts at 5 px, so it reads
        // the bare fill.
        const QColor background = QColor::fromRgb(image.pixel(int(cx + 2.5f), int(y)));
        return matchPaintedText(image, QString::fromUtf8(chip.text), cx + 5, y + 3.5f,
                                tradingTestFont(9.5f, chip.bold), QColor::fromRgba(colour), background)
            .found();
    }

    // Whether the price box at the right edge for a line at y shows the price in bgPanel.
    static bool priceBoxShows(const QImage& image, const ChartCanvasV3& c, const QString& text, float top,
                              uint32_t fill)
    {
        // Rebuilds the box from its text: as wide as the text plus 10, flush with the plot's right
        // edge and 13 px high. For a line at y = 100.5 the caller passes a top of 94, and the text
        // is looked for at y = 103.5.
        const SkFont font = tradingTestFont(8.5f);
        const float width = measureTextSk(font, text.toUtf8().constData());
        const float left = c.parts().plotGeometry.left + c.parts().plotGeometry.width - width - 10;
        return matchPaintedText(image, text, left + 5, top + 13 - 3.5f, font,
                                QColor::fromRgba(c.parts().look.theme.bgPanel), QColor::fromRgba(fill))
            .found();
    }

    // Rounds to a whole pixel and adds a half, which centres a one-pixel line on a single row:
    // 212.3 becomes 212.5 and fills row 212. Without the half the line would be spread over two
    // rows.
    static float lineY(const ChartCanvasV3& c, double price) { return std::round(chartShownViewport(c).priceToY(price)) + 0.5f; }
    static float plotRight(const ChartCanvasV3& c)
    {
        return c.parts().plotGeometry.left + c.parts().plotGeometry.width;
    }
};

TEST_F(ChartTradingLinesTest, AWorkingOrderDrawsItsTagLineAndPriceBoxInItsSideColour)
{
    struct Case {
        const char* name;
        bool buy;
        double price;
        uint32_t side;
        const char* distance;
    };
    // The distance is the order price minus the last trade of 5005.50, whatever the side: 5003.00
    // gives -2.50 and 5008.50 gives +3.00.
    const std::vector<Case> cases = {
        {"a buy limit 2.5 below the last", true, 5003.0, kUp, "   -2.50 from last"},
        {"a sell limit 3 above the last", false, 5008.5, kDown, "   +3.00 from last"},
    };
    ChartCanvasV3& c = shownChart();
    const QImage plain = shot(c);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each call replaces the whole list, so the second case sees one order again and the
        // shared baseline stays valid for both.
        c.setWorkingOrders({paperOrder(41, k.buy, k.price, "LMT", 2)});
        const QImage image = shot(c);
        const float y = lineY(c, k.price);
        const float left = c.parts().plotGeometry.left;

        // Has to be an ASSERT, because first() below may not be called on an empty list.
        ASSERT_EQ(c.parts().overlays.trading.orderTagHits().size(), 1);
        const ChartCanvasV3::OrderTagHit& hit = c.parts().overlays.trading.orderTagHits().first();
        EXPECT_EQ(hit.orderId, 41u);
        // The tag starts 4 px inside the plot and is 15 px high, so its top at y - 7.5 centres it
        // on the line.
        EXPECT_FLOAT_EQ(float(hit.rect.left()), left + 4);
        EXPECT_FLOAT_EQ(float(hit.rect.top()), y - 7.5f);
        EXPECT_FLOAT_EQ(float(hit.rect.height()), 15.0f);

        // The side chip is filled in the side colour, the type chip dark.
        EXPECT_LE(colourDistance(pixelAt(image, left + 5.5, y), k.side), 2);
        // The start of the second chip: the tag's left edge, the bold side letter's width, 10 px
        // of padding and the 1 px gap. Two pixels further in is still left of its text.
        const float typeChipX = left + 4 + measureTextSk(tradingTestFont(9.5f, true), k.buy ? "B" : "S") + 11;
        EXPECT_GT(colourDistance(pixelAt(image, typeChipX + 2, y), k.side), 0x40) << "the type chip is dark";
        // The line runs from the tag to the price box in the side colour at alpha 0x90.
        const float lineX = float(hit.rect.right() + plotRight(c)) / 2;
        // The line is translucent, so the expected colour depends on what the plain frame holds at
        // that very pixel, be it a bar, the grid or bare background.
        EXPECT_LE(colourDistance(pixelAt(image, lineX, y), blendedOver(pixelAt(plain, lineX, y), withAlpha(k.side, 0x90))),
                  3);
        EXPECT_EQ(pixelAt(image, lineX, y - 3), pixelAt(plain, lineX, y - 3)) << "one pixel high";
        // The price box: opaque side colour at the plot's right edge.
        EXPECT_LE(colourDistance(pixelAt(image, plotRight(c) - 1.5, y - 5.5), k.side), 2);

        // The chips: side, type, the distance saying it is from the last, quantity, cancel cross.
        const QImage alone = overlayOnly(c);
        // The zeros are placeholders: measured() fills in the widths, and the checks do not read
        // the backgrounds from here.
        QList<ChartTradingLayer::Chip> chips = {{k.buy ? "B" : "S", 0, 0, true, 0}, {"LMT", 0, 0, false, 0},
                                            {k.distance, 0, 0, false, 0}, {"2", 0, 0, false, 0},
                                            {"\xC3\x97", 0, 0, false, 0}};
        // Ties the expected chips to the real tag. A missing chip or a differing text would change
        // the width, and the positions used below would no longer fit.
        EXPECT_FLOAT_EQ(measured(chips), float(hit.rect.width()));
        const uint32_t colours[] = {0xFFF0F0F0u, k.side, 0xFFB8C0CCu, 0xFFB8C0CCu, kPink};
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(chipShows(alone, chips, i, left + 4, y, colours[i])) << "chip " << i;
        EXPECT_TRUE(priceBoxShows(alone, c, QString::number(k.price, 'f', 2), y - 6.5f, k.side));
    }
}

TEST_F(ChartTradingLinesTest, BracketLegsNameTheirRoleAndMeasureFromTheAverage)
{
    // The last trade is 5005.50 and the position's last 5006.00, while the average is 5005.00.
    // Distances of -2.00 and +3.00 therefore come out only when measured from the average; from
    // the last trade they would be -2.50 and +2.50.
    ChartCanvasV3& c = shownChart();
    c.setPaperPosition(paperPositionOf(2, 5005.0, 5006.0));
    PaperOrder stop = paperOrder(7, false, 5003.0, "STP", 2);
    PaperOrder target = paperOrder(8, false, 5008.0, "LMT", 2);
    // A shared group together with the child flag is what marks the two orders as legs of one
    // bracket.
    stop.groupId = target.groupId = 3;
    stop.child = target.child = true;
    c.setWorkingOrders({stop, target});
    shot(c);

    // Side, "SL" or "TP", then the distance from the average: pink for the stop, blue for
    // the target.
    const QImage alone = overlayOnly(c);
    // Already includes the tag's 4 px inset, so it is the x at which the chip row starts.
    const float left = c.parts().plotGeometry.left + 4;
    QList<ChartTradingLayer::Chip> stopChips = {{"S", 0, 0, true, 0}, {"SL", 0, 0, false, 0},
                                            {"   -2.00 from avg", 0, 0, false, 0}, {"2", 0, 0, false, 0},
                                            {"\xC3\x97", 0, 0, false, 0}};
    QList<ChartTradingLayer::Chip> targetChips = {{"S", 0, 0, true, 0}, {"TP", 0, 0, false, 0},
                                              {"   +3.00 from avg", 0, 0, false, 0}, {"2", 0, 0, false, 0},
                                              {"\xC3\x97", 0, 0, false, 0}};
    // Called for the widths it stores in the chips; the row width it returns is not needed here.
    measured(stopChips);
    measured(targetChips);
    // Both legs sell, so the role chips "SL" and "TP" share the sell colour, and the distance
    // chips tell stop from target.
    EXPECT_TRUE(chipShows(alone, stopChips, 1, left, lineY(c, 5003.0), kDown));
    EXPECT_TRUE(chipShows(alone, stopChips, 2, left, lineY(c, 5003.0), kPink));
    EXPECT_TRUE(chipShows(alone, targetChips, 1, left, lineY(c, 5008.0), kDown));
    EXPECT_TRUE(chipShows(alone, targetChips, 2, left, lineY(c, 5008.0), kBlue));
}

TEST_F(ChartTradingLinesTest, ABracketConnectorJoinsItsLegsAndThePositionOnlyWhenTwoAreInView)
{
    struct Case {
        const char* name;
        double stopPrice;
        bool withPosition;
        bool drawn;
    };
    // The connector needs two visible ends. In the last case the stop at 4000 is outside the range
    // and there is no position, so the target stands alone and nothing is joined.
    const std::vector<Case> cases = {
        {"stop, position and target", 5003.0, true, true},
        {"stop and target without a position", 5003.0, false, true},
        {"the stop out of view, no position", 4000.0, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ChartCanvasV3& c = shownChart();
        const QImage plain = shot(c);
        // An empty position clears the average, which leaves the two legs as the only possible
        // ends.
        c.setPaperPosition(k.withPosition ? paperPositionOf(2, 5005.0, 5005.0) : PaperPosition{});
        PaperOrder stop = paperOrder(7, false, k.stopPrice, "STP", 2);
        PaperOrder target = paperOrder(8, false, 5008.0, "LMT", 2);
        stop.groupId = target.groupId = 9;
        stop.child = target.child = true;
        c.setWorkingOrders({stop, target});
        const QImage image = shot(c);
        // Two pixels left of the plot: the vertical line, and its ticks reaching right.
        const float x = c.parts().plotGeometry.left - 2;
        const float targetY = lineY(c, 5008.0);
        // Halfway between 5008 and 5005, at about 5006.50. That lies on the connector in both
        // drawn cases and away from the ticks at the legs and at the average.
        const float midY = (targetY + lineY(c, 5005.0)) / 2;
        EXPECT_EQ(pixelAt(image, x, midY) != pixelAt(plain, x, midY), k.drawn);
        EXPECT_EQ(pixelAt(image, x + 1, targetY) != pixelAt(plain, x + 1, targetY), k.drawn) << "the target's tick";
        EXPECT_EQ(pixelAt(image, x + 1, midY), pixelAt(plain, x + 1, midY)) << "no tick between the legs";
        if (k.withPosition) {
            const float positionY = lineY(c, 5005.0);
            EXPECT_NE(pixelAt(image, x + 1, positionY), pixelAt(plain, x + 1, positionY)) << "the position's tick";
        }
    }
}

TEST_F(ChartTradingLinesTest, APositionShowsSideQuantityAtAverageAndItsProfitInPoints)
{
    struct Case {
        const char* name;
        int qty;
        double avg;
        double last;
        uint32_t lineColour;
        const char* sideText;
        const char* sizeText;
        const char* profitText;
        bool profitBlue;
    };
    // Profit is the price move times the signed quantity: (99 - 100) * -3 = +3.00 and (99.5 - 100)
    // * 2 = -1.00. With no last price the same sum would read -100.00, so it has to be held at
    // zero, and zero counts as a gain for the colour.
    const std::vector<Case> cases = {
        {"a short of 3 at 100 with the last at 99", -3, 100.0, 99.0, kDown, "S", "3 @ 100.00", "+3.00pt", true},
        {"a long of 2 at 100 with the last at 99.5", 2, 100.0, 99.5, kUp, "L", "2 @ 100.00", "-1.00pt", false},
        {"no last price counts nothing", 1, 100.0, 0.0, kUp, "L", "1 @ 100.00", "+0.00pt", true},
    };
    // Moves the bars down to the region of the average of 100; around the default prices the
    // position's line would be out of view.
    BarSeries series;
    series.firstClose = 95.0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ChartCanvasV3& c = shownChart(series, 0);
        const QImage plain = shot(c);
        c.setPaperPosition(paperPositionOf(k.qty, k.avg, k.last));
        const QImage image = shot(c);
        const float y = lineY(c, k.avg);
        const ChartPlotGeometry& plot = c.parts().plotGeometry;

        // The 1.5-pixel line at alpha 0xD0, left of the centred tag.
        const float lineX = plot.left + 30;
        EXPECT_LE(colourDistance(pixelAt(image, lineX, y),
                                 blendedOver(pixelAt(plain, lineX, y), withAlpha(k.lineColour, 0xD0))),
                  3);
        EXPECT_TRUE(c.parts().overlays.trading.orderTagHits().isEmpty()) << "the position's tag is no hit target";

        const QImage alone = overlayOnly(c);
        QList<ChartTradingLayer::Chip> chips = {{k.sideText, 0, 0, true, 0}, {k.sizeText, 0, 0, false, 0},
                                            {k.profitText, 0, 0, false, 0}};
        // The row width is needed first, because this tag is centred in the plot rather than set
        // at its left edge. With a plot 500 wide and a row of 120 it starts 190 px in.
        const float row = measured(chips);
        const float x = plot.left + plot.width / 2 - row / 2;
        const uint32_t colours[] = {0xFFF0F0F0u, 0xFFB8C0CCu, k.profitBlue ? kBlue : kPink};
        // The chips are centred 9.5 px above the line. Being 15 px high, they span 17 to 2 px
        // above it and leave the line uncovered.
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(chipShows(alone, chips, i, x, y - 9.5f, colours[i])) << "chip " << i;
        // The price box in the line's colour, from 6.5 px above the line.
        const uint32_t boxColour = blendedOver(c.parts().look.theme.bg, withAlpha(k.lineColour, 0xD0));
        // Unlike an order's box, this fill keeps the line's alpha of 0xD0, so it is compared after
        // blending over the theme's background. The first sample is in the top row of the box, the
        // next one just above it.
        EXPECT_LE(colourDistance(alone.pixel(int(plotRight(c) - 2), int(y - 6)), boxColour), 2);
        EXPECT_GT(colourDistance(alone.pixel(int(plotRight(c) - 2), int(y - 8)), boxColour), 0x40);
    }
}

TEST_F(ChartTradingLinesTest, AnAlertLineIsADashedOrangeLineWithItsDisarmButton)
{
    ChartCanvasV3& c = shownChart();
    const QImage plain = shot(c);
    // The second alert at 6000 is far outside the range; it must not add an entry to either hit
    // list.
    c.setAlertLines({{QStringLiteral("a1"), 5004.0}, {QStringLiteral("far"), 6000.0}});
    const QImage image = shot(c);
    const float y = lineY(c, 5004.0);
    const ChartPlotGeometry& plot = c.parts().plotGeometry;

    ASSERT_EQ(c.parts().overlays.trading.alertLineHits().size(), 1)
        << "an alert outside the range is neither drawn nor hit";
    EXPECT_EQ(c.parts().overlays.trading.alertLineHits().first().alertId, QStringLiteral("a1"));
    EXPECT_FLOAT_EQ(c.parts().overlays.trading.alertLineHits().first().y, y);
    ASSERT_EQ(c.parts().overlays.trading.alertDisarmHits().size(), 1);
    const SkFont font = tradingTestFont(8.5f);
    const float w = measureTextSk(font, "! 5004.00");
    // The button is the label's width plus 10 and 12 px high. It ends 4 px left of the plot's edge
    // and 1 px above the line.
    const QRectF button(QPointF(plotRight(c) - w - 14, y - 13), QPointF(plotRight(c) - 4, y - 1));
    // The pointer area is 3 px larger on every side than the drawn button, so it is 18 px high and
    // reaches 2 px below the alert line.
    EXPECT_EQ(c.parts().overlays.trading.alertDisarmHits().first().rect, button.adjusted(-3, -3, 3, 3));
    EXPECT_EQ(c.parts().overlays.trading.alertDisarmHits().first().alertId, QStringLiteral("a1"));

    // Dashed 2 on, 3 off: along five pixels two carry the orange at alpha 0x90.
    int orange = 0;
    // Five pixels are one full dash period, so exactly two must be orange wherever in the pattern
    // the run begins.
    for (int dx = 0; dx < 5; ++dx) {
        const float x = plot.left + 100 + dx;
        const QRgb under = pixelAt(plain, x, y);
        if (pixelAt(image, x, y) == under)
            continue;
        EXPECT_LE(colourDistance(pixelAt(image, x, y), blendedOver(under, 0x90FF6B35u)), 3);
        ++orange;
    }
    EXPECT_EQ(orange, 2);
    // The background is sampled in the button's corner, clear of the label. The tolerance is wide
    // because thin antialiased strokes may not reach the full colour in any pixel.
    const QRgb ink = inkIn(image, QRectF(button.left() + 5, button.top() + 2, w, 9),
                           pixelAt(image, button.left() + 1.5, button.top() + 1.5));
    EXPECT_LE(colourDistance(ink, 0xFFFF6B35u), 0x30) << "the label in orange";
    const QImage alone = overlayOnly(c);
    EXPECT_TRUE(matchPaintedText(alone, QStringLiteral("! 5004.00"), float(button.left()) + 5,
                                 float(button.bottom()) - 3, font, QColor::fromRgba(0xFFFF6B35u),
                                 QColor::fromRgb(alone.pixel(int(button.left() + 2), int(button.top() + 2))))
                    .found());
}

TEST_F(ChartTradingLinesTest, ADraggedAlertFollowsTheDragPriceSolidAndLeavesItsOldPriceEmpty)
{
    ChartCanvasV3& c = shownChart();
    const QImage plain = shot(c);
    c.setAlertLines({{QStringLiteral("a1"), 5004.0}});
    // Pressing the line returns an ask, and the drag takes effect once the chart applies it. The
    // price goes through priceToY and back, so it can differ slightly from 5009.
    c.applyTradingAsk(c.steer().tradingLines.pressAlertLine(QStringLiteral("a1"), c.priceAtY(chartShownViewport(c).priceToY(5009.0))));
    const double dragPrice = c.parts().overlays.trading.alertDrag().price;
    ASSERT_NEAR(dragPrice, 5009.0, 0.01);
    const QImage dragged = shot(c);
    const ChartPlotGeometry& plot = c.parts().plotGeometry;
    const float oldY = lineY(c, 5004.0);
    // Uses the price the drag really holds, not 5009, so that the expected row is the one the
    // painter computes.
    const float newY = lineY(c, dragPrice);

    ASSERT_EQ(c.parts().overlays.trading.alertLineHits().size(), 1);
    EXPECT_FLOAT_EQ(c.parts().overlays.trading.alertLineHits().first().y, newY);
    // No blending here: the dragged line is opaque, and five neighbouring pixels without a gap
    // prove that it is not dashed.
    for (int dx = 0; dx < 5; ++dx)
        EXPECT_LE(colourDistance(pixelAt(dragged, plot.left + 100 + dx, newY), 0xFFFF6B35u), 3)
            << "solid and opaque while dragged";
    for (int dx = 0; dx < 5; ++dx)
        EXPECT_EQ(pixelAt(dragged, plot.left + 100 + dx, oldY), pixelAt(plain, plot.left + 100 + dx, oldY))
            << "nothing at the old price";
}

TEST_F(ChartTradingLinesTest, ADraggedOrderIsTaggedAtTheDragPriceWithAFaintLineWhereItRests)
{
    ChartCanvasV3& c = shownChart();
    const QImage plain = shot(c);
    c.setWorkingOrders({paperOrder(5, true, 5003.0)});
    // Held past the 4 px start distance and moved to the row of 5009.
    const int dragRow = int(std::lround(chartShownViewport(c).priceToY(5009.0)));
    // The press is 40 px above the target row, so the single move that follows is well past the
    // start distance.
    c.applyTradingAsk(c.steer().tradingLines.pressOrderTag(5, QPoint(300, dragRow - 40)));
    // A held-button move as Qt reports it: no button changed, the left one still down. sendEvent()
    // delivers it before returning, so the drag state can be read straight away.
    QMouseEvent move(QEvent::MouseMove, QPointF(300, dragRow), c.mapToGlobal(QPointF(300, dragRow)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&c, &move);
    ASSERT_TRUE(c.parts().overlays.trading.orderDrag().started);
    const double dragPrice = c.parts().overlays.trading.orderDrag().price;
    // The pointer sits on a whole pixel row, so the price can miss 5009 by a fraction of a row;
    // the tolerance is wider than for the alert.
    ASSERT_NEAR(dragPrice, 5009.0, 0.05);
    const QImage dragged = shot(c);
    const float restY = lineY(c, 5003.0);

    ASSERT_EQ(c.parts().overlays.trading.orderTagHits().size(), 1);
    // The tag moves with the pointer: its centre lies on the drag price's line, and there is still
    // just one tag, none at the resting price.
    EXPECT_FLOAT_EQ(float(c.parts().overlays.trading.orderTagHits().first().rect.center().y()), lineY(c, dragPrice));
    EXPECT_TRUE(priceBoxShows(overlayOnly(c), c, QString::number(dragPrice, 'f', 2), lineY(c, dragPrice) - 6.5f, kUp));
    // The faint line at alpha 0x40 is all that stays at the resting price.
    for (const float x : {c.parts().plotGeometry.left + 6, c.parts().plotGeometry.left + 300}) {
        // The first x lies where the resting tag would be, the second far along the line. Finding
        // the same faint colour at both shows that the tag is gone from there.
        const QRgb under = pixelAt(plain, x, restY);
        EXPECT_LE(colourDistance(pixelAt(dragged, x, restY), blendedOver(under, withAlpha(kUp, 0x40))), 3);
    }
    c.applyTradingAsk(c.steer().tradingLines.dropOrder());
}

TEST_F(ChartTradingLinesTest, PriceBoxesStackBelowTheOneDrawnBefore)
{
    // A box wants its top 6.5 px above its line but must start at least 1 px below the previous
    // box, which ends at 107. So 103.5 wants 97 and gets 108, 114.5 wants exactly 108 and keeps
    // it, and 130.5 keeps 124.
    struct Case {
        const char* name;
        float secondY;
        float secondTop;
    };
    // The first box at y 100.5 spans 94 to 107.
    const std::vector<Case> cases = {
        {"one tick apart", 103.5f, 108.0f},
        {"on the same line", 100.5f, 108.0f},
        {"just clear of it", 114.5f, 108.0f},
        {"further down keeps its own place", 130.5f, 124.0f},
    };
    ChartCanvasV3& c = shownChart();
    // A default viewport will do, since the boxes are handed their y directly and no price is
    // mapped to a row.
    const ChartViewport viewport;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A paint without trading lines starts the stacking afresh.
        ChartTradingLayer layer;
        // The image is not filled, because the checks read the returned rectangles and no pixels.
        QImage image(c.size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        layer.paint(painter, {viewport, c.parts().plotGeometry, 1, 2, 2, c.parts().look.theme, 0});
        const QRectF first
            = layer.drawRightPriceTag(painter, 5003.0, 100.5f, kUp, 2, plotRight(c), c.parts().look.theme.bgPanel);
        const QRectF second =
            layer.drawRightPriceTag(painter, 5003.25, k.secondY, kUp, 2, plotRight(c), c.parts().look.theme.bgPanel);
        EXPECT_FLOAT_EQ(float(first.top()), 94.0f);
        EXPECT_FLOAT_EQ(float(first.bottom()), 107.0f);
        EXPECT_FLOAT_EQ(float(second.top()), k.secondTop);
        EXPECT_FLOAT_EQ(float(second.height()), 13.0f);
        EXPECT_FLOAT_EQ(float(second.right()), plotRight(c));
    }
}

TEST_F(ChartTradingLinesTest, TwoOrdersATickApartStackTheirPriceBoxesOnTheChart)
{
    ChartCanvasV3& c = shownChart();
    c.setWorkingOrders({paperOrder(1, true, 5003.0), paperOrder(2, true, 5003.25)});
    const QImage image = shot(c);
    ASSERT_EQ(c.parts().overlays.trading.orderTagHits().size(), 2);
    // The first order's box sits on its line; the second's, a tick higher, is pushed down
    // to one pixel below it.
    const float firstTop = lineY(c, 5003.0) - 6.5f;
    // A higher price has the smaller y, so the second box would by itself sit above the first and
    // overlap it. This confirms that it is pushed past the first box, not merely left in place.
    ASSERT_LT(lineY(c, 5003.25), lineY(c, 5003.0));
    // Within the 5 px margin to the right of the text, so the sample meets fill and no glyph.
    const float x = plotRight(c) - 1.5f;
    const std::vector<std::pair<float, bool>> rows = {
        {firstTop + 0.5f, true}, {firstTop + 12.5f, true}, {firstTop + 13.5f, false},
        {firstTop + 14.5f, true}, {firstTop + 26.5f, true}, {firstTop + 27.5f, false},
    };
    // Rows count from the first box's top: 0 to 12 are the first box, 13 is the gap, 14 to 26 the
    // second box, and 27 is clear again.
    for (const auto& [rowY, boxed] : rows)
        EXPECT_EQ(colourDistance(pixelAt(image, x, rowY), kUp) <= 2, boxed) << "row " << rowY - firstTop;
}

TEST_F(ChartTradingLinesTest, ChipRowsMeasureTheirChipsAndTheGapsBetweenThem)
{
    const SkFont regular = tradingTestFont(9.5f);
    const SkFont bold = tradingTestFont(9.5f, true);
    ChartTradingLayer::Chip chips[2] = {{"B", 0, 0, true, 0}, {"LMT", 0, 0, false, 0}};
    const float row = ChartTradingLayer::measureChips(regular, bold, chips, 2);
    EXPECT_FLOAT_EQ(chips[0].width, measureTextSk(bold, "B"));
    EXPECT_FLOAT_EQ(chips[1].width, measureTextSk(regular, "LMT"));
    // For n chips the row is the sum of the widths plus 10 per chip plus n - 1 gaps, with no gap
    // after the last. An empty row must give 0, not the -1 that this sum would yield.
    EXPECT_FLOAT_EQ(row, chips[0].width + 10 + chips[1].width + 10 + 1);
    EXPECT_FLOAT_EQ(ChartTradingLayer::measureChips(regular, bold, chips, 0), 0.0f);

    QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    chips[0].background = kUp;
    chips[1].background = 0xFF00FF00u;
    const QRectF drawn = ChartTradingLayer::drawChipRow(painter, regular, bold, chips, 2, 20, 20, row);
    painter.end();
    // The y passed in is the row's centre: 20 with a height of 15 gives a top of 12.5.
    EXPECT_EQ(drawn, QRectF(20, 12.5, row, 15));
    EXPECT_EQ(image.pixel(22, 20), QColor::fromRgba(kUp).rgb());
    // The second chip starts one pixel after the first ends (width + 10), over the backing.
    const float secondX = 20 + chips[0].width + 11;
    // Text widths are fractional, so the chip's edge pixel may be a blend. Rounding up and adding
    // one lands on pure fill: a start of 36.7 is read at pixel 38.
    EXPECT_EQ(image.pixel(int(std::ceil(secondX)) + 1, 20), 0xFF00FF00u);
    // Alpha 0xE0 of a channel value 2 over white comes to about 33 in each channel.
    EXPECT_LE(colourDistance(image.pixel(19, 20), blendedOver(0xFFFFFFFFu, 0xE0020202u)), 2)
        << "the dark backing one pixel left of the first chip";
}

TEST_F(ChartTradingLinesTest, NothingToShowOrOutOfRangeDrawsNothingAndLeavesNoHits)
{
    ChartCanvasV3& c = shownChart();
    // The chrome of the first frame is painted directly and blitted from its image after;
    // the baseline is a blitted frame like the ones compared with it.
    c.setWorkingOrders({});
    const QImage plain = shot(c);
    struct Case {
        const char* name;
        QList<PaperOrder> orders;
        PaperPosition position;
        QList<ChartAlertLine> alerts;
    };
    // NaN and infinity need a case of their own, because comparisons with NaN are false and a
    // simple range test may let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases = {
        {"nothing", {}, {}, {}},
        {"all above the range", {paperOrder(1, true, 9000.0)}, paperPositionOf(1, 9000.0, 9001.0),
         {{QStringLiteral("x"), 9000.0}}},
        {"all below the range", {paperOrder(1, false, 10.0)}, paperPositionOf(-1, 10.0, 9.0),
         {{QStringLiteral("x"), 10.0}}},
        {"unreadable prices", {paperOrder(1, true, nan)}, paperPositionOf(1, nan, nan),
         {{QStringLiteral("x"), std::numeric_limits<double>::infinity()}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c.setWorkingOrders(k.orders);
        c.setPaperPosition(k.position);
        c.setAlertLines(k.alerts);
        // Compares the whole image, so a stray pixel anywhere in the frame fails the case, not
        // just one near an expected line.
        EXPECT_EQ(shot(c), plain);
        EXPECT_TRUE(c.parts().overlays.trading.orderTagHits().isEmpty());
        EXPECT_TRUE(c.parts().overlays.trading.alertLineHits().isEmpty());
        EXPECT_TRUE(c.parts().overlays.trading.alertDisarmHits().isEmpty());
    }
    // Reads the state left by the last case, so the unreadable prices must stay at the end of the
    // list. The setters themselves drop such entries; they are not merely skipped when painting.
    EXPECT_TRUE(c.parts().overlays.trading.workingOrders().isEmpty())
        << "an order without a readable price is not kept";
    EXPECT_TRUE(c.parts().overlays.trading.alertLines().isEmpty());
}

TEST_F(ChartTradingLinesTest, EveryTradingInputBumpsTheGenerationAndTheFrameKey)
{
    ChartCanvasV3& c = shownChart();
    // The writes are stored as lambdas, so each runs after its own counters have been read.
    // Several pass empty lists to a chart that holds nothing yet: a setter must announce a new
    // frame even then.
    const std::vector<std::pair<const char*, std::function<void()>>> writes = {
        {"orders", [&] { c.setWorkingOrders({paperOrder(1, true, 5003.0)}); }},
        {"position", [&] { c.setPaperPosition(paperPositionOf(1, 5003.0, 5004.0)); }},
        {"alerts", [&] { c.setAlertLines({{QStringLiteral("a"), 5004.0}}); }},
        {"trade overlay", [&] { c.setTradeOverlay({}); }},
        {"film fills", [&] { c.setReplayFillMarks({}); }},
        {"film marks", [&] { c.setReplayMoveMarks({}); }},
        {"time bands", [&] { c.setSourceTimeBands(QStringLiteral("insider"), {{1, 0, 0}}); }},
    };
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        // Paints any pending frame before the counters are read, so that the changes seen below
        // come from write() alone.
        shot(c);
        const uint64_t generation = c.parts().overlays.trading.generation();
        const uint64_t frame = c.frameKey();
        write();
        // Exactly one step per call. The cases share one chart, hence the comparison with the
        // value read just before and not with a fixed number.
        EXPECT_EQ(c.parts().overlays.trading.generation(), generation + 1);
        EXPECT_NE(c.frameKey(), frame);
        EXPECT_TRUE(c.parts().framePump.dirty());
    }
}

} // namespace
} // namespace veltrane
