/*
 * Checks the ladder's row cells at two levels: the compact number text as a plain function of its
 * arguments, and the painted cells through the pixels of a finished frame. The paint tests feed a
 * ladder window a depth book and trades, draw one frame, and turn a price and a column into a
 * pixel rectangle through the window's own grid and layout. Colours are then counted or sampled
 * inside that rectangle. Text is looked for by its exact ink colour, while bars and tints are
 * accepted anywhere between the colours they are mixed from. Clock, book and trades must be in
 * place before the frame is drawn, since the image is a snapshot.
 */
#include "DomTestSupport.h"

#include "dom/DomPalette.h"
#include "ui/UiPalette.h"

#include <QColor>
#include <QImage>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <utility>

namespace veltrane {
namespace {

using testing_support::DomLevel;
using testing_support::kDomNowMs;
using testing_support::makeBook;

TEST(DomCompactVolumeTest, FormatsBySize)
{
    struct Case {
        const char* name;
        double value;
        bool withSign;
        bool fractional;
        const char* text;
    };
    // The format is chosen from the magnitude before rounding: 9999 still belongs to the
    // one-decimal thousands and prints 10.0K, while 10000 prints 10K, and 999999 prints 1000K
    // instead of moving up to 1.0M. The plus sign goes on whatever is not below zero, which
    // includes -0.0, so printf's own minus follows it as "+-0".
    const Case cases[] = {
        {"small whole number", 42, false, false, "42"},
        {"sign on a positive value", 42, true, false, "+42"},
        {"negative keeps its minus only", -42, true, false, "-42"},
        {"thousands with one decimal", 1300, false, false, "1.3K"},
        {"ten thousands whole", 12345, false, false, "12K"},
        {"millions", 2500000, true, false, "+2.5M"},
        {"fractional sizes below 100", 12.5, false, true, "12.50"},
        {"fractional sizes from 100 whole", 150, false, true, "150"},
        {"zero", 0, false, true, "0"},
        {"just below a thousand", 999, false, false, "999"},
        {"a thousand", 1000, false, false, "1.0K"},
        {"rounds up into the next format", 9999, false, false, "10.0K"},
        {"ten thousand", 10000, false, false, "10K"},
        {"just below a million", 999999, false, false, "1000K"},
        {"a million", 1000000, false, false, "1.0M"},
        {"negative thousands", -1500, false, false, "-1.5K"},
        {"zero with the sign", 0, true, false, "+0"},
        {"half a coin", 0.5, false, true, "0.50"},
        {"half a contract rounds as printf does", 0.5, false, false, "0"},
        {"halves round to even", 2.5, false, false, "2"},
        {"and up to even", 3.5, true, false, "+4"},
        {"negative whole number", -999, true, false, "-999"},
        {"negative zero keeps printf's minus", -0.0, true, false, "+-0"},
        {"whole number of coins below 100", 12, false, true, "12.00"},
        {"one digit", 7, false, false, "7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DomRowCells::compactSizeText(c.value, c.withSign, c.fractional), QLatin1String(c.text))
            << c.name;
}

// Ladders fed the way the shell feeds them; cells are read back from the frame.
class DomRowCellsTest : public testing_support::DomLadderFrameFixture {
protected:
    // The cell of `column` in the row of `price`, one pixel in from every edge.
    static QRect cellInside(const DomV2Window& window, const DomColumnSpan& column, double price)
    {
        const int row = window.parts().grid.rowForPrice(price);
        // A price off the grid gives row -1, which would put the rectangle one row above the
        // first. The check is an EXPECT because gtest's ASSERT macros return void and cannot be
        // used in a function that returns a value.
        EXPECT_GE(row, 0) << price;
        const double y = window.parts().grid.rowsTop() + row * window.parts().grid.rowHeight();
        // toAlignedRect rounds outwards, and the final shrink takes that pixel back. A column at x
        // 10.4 and 50 wide becomes 11.4 to 59.4, then pixels 11 to 59, then 12 to 58, so pixels
        // shared with a neighbouring column are never read.
        return QRectF(column.x + 1, y + 1, column.w - 2, window.parts().grid.rowHeight() - 2)
            .toAlignedRect()
            .adjusted(1, 1, -1, -1);
    }
    static int countPixels(const QImage& image, const QRect& rect, const std::function<bool(QRgb)>& test)
    {
        int n = 0;
        // QRect's right and bottom are the last pixels inside it, hence the inclusive bounds. An
        // empty rectangle counts 0, so a check for zero would pass on it.
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                n += test(image.pixel(x, y)) ? 1 : 0;
        return n;
    }
    static int countUnlike(const QImage& image, const QRect& rect, uint32_t background)
    {
        return countPixels(image, rect, [background](QRgb p) { return p != background; });
    }
    // Antialiased edge pixels are blends and do not match, so for text this counts the fully inked
    // pixels alone. Callers should ask for more than zero, not for an exact number.
    static int countExactly(const QImage& image, const QRect& rect, uint32_t colour)
    {
        return countPixels(image, rect, [colour](QRgb p) { return p == colour; });
    }
    // A colour mixed from `corners` alone (a ramp, or a tint over a background): each channel
    // lies within theirs, one step of rounding either way.
    static bool mixedFrom(QRgb p, std::initializer_list<uint32_t> corners)
    {
        // Red, green and blue are each tested on their own, and alpha is ignored. With corners of
        // 0x10 and 0x40 in a channel, 0x0f to 0x41 passes. A corner colour itself passes too, so a
        // caller that must tell a tint from bare background needs a separate inequality check.
        for (const int shift : {16, 8, 0}) {
            const auto channel = [shift](uint32_t argb) { return int(argb >> shift) & 0xff; };
            int low = 255;
            int high = 0;
            for (const uint32_t corner : corners) {
                low = std::min(low, channel(corner));
                high = std::max(high, channel(corner));
            }
            if (channel(p) < low - 1 || channel(p) > high + 1)
                return false;
        }
        return true;
    }
    // The inked columns of `colour` in `rect`: where a cell's text sits.
    static std::pair<int, int> columnsOf(const QImage& image, const QRect& rect, uint32_t colour)
    {
        // The bounds start crossed over, so a colour that is absent returns a left beyond the
        // right edge and a right before the left edge. Such a result can satisfy a one-sided
        // comparison, which is why callers first check that the colour occurs at all.
        int left = rect.right() + 1;
        int right = rect.left() - 1;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (image.pixel(x, y) == colour) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return {left, right};
    }
};

TEST_F(DomRowCellsTest, BookAndPrintsPaintTheirCells)
{
    auto window = ladder();
    const QString symbol = window->symbol();
    std::vector<DomLevel> bids;
    std::vector<DomLevel> asks;
    // Sizes grow away from the touch, so the rows read below hold known values: 4999.5 is the
    // third bid with 12, and 5000.75 the third ask with 14.
    for (int i = 0; i < 20; ++i) {
        bids.push_back({5000.0 - 0.25 * i, 10 + i});
        asks.push_back({5000.25 + 0.25 * i, 12 + i});
    }
    window->ingestDepthBook(symbol, makeBook(bids, asks, 1), false);
    // Buyers lift 24 at 5000.25 against 8 sold one row lower: a diagonal imbalance.
    window->ingestTradeAtTime(symbol, 5000.0, 8, false, -1, false);
    window->ingestTradeAtTime(symbol, 5000.25, 24, true, -1, false);
    const QImage image = frame(*window);
    const DomFrameLayout& l = window->parts().frame;

    constexpr uint32_t kSizeText = 0xffffffffu;
    const QRect price = cellInside(*window, l.price, 4999.5);
    EXPECT_GT(countExactly(image, price, DomPalette::priceText), 0) << "price text in its colour";
    EXPECT_GE(columnsOf(image, price, DomPalette::priceText).second, price.right() - 4) << "right-aligned";

    // Bid bars grow leftwards from the price, ask bars rightwards, each in its side's ramp;
    // the size sits at the bar's price end in white.
    const QRect bid = cellInside(*window, l.bid, 4999.5);
    // The bar is sampled at its price end, the part that is covered however short the bar is.
    const QRgb bidBar = image.pixel(bid.right(), bid.center().y());
    EXPECT_TRUE(mixedFrom(bidBar, {DomPalette::bidBarLow, DomPalette::bidRampHigh})) << std::hex << bidBar;
    EXPECT_GT(countExactly(image, bid, kSizeText), 0) << "bid size number";
    EXPECT_GT(columnsOf(image, bid, kSizeText).first, bid.center().x());
    const QRect ask = cellInside(*window, l.ask, 5000.75);
    const QRgb askBar = image.pixel(ask.left(), ask.center().y());
    EXPECT_TRUE(mixedFrom(askBar, {DomPalette::askBarLow, DomPalette::askRampHigh})) << std::hex << askBar;
    EXPECT_GT(countExactly(image, ask, kSizeText), 0) << "ask size number";
    EXPECT_LT(columnsOf(image, ask, kSizeText).second, ask.center().x());
    // 5000.75 holds an ask and no bid, so a single differing pixel in its bid cell means something
    // was painted for a size of zero.
    EXPECT_EQ(countUnlike(image, cellInside(*window, l.bid, 5000.75), DomPalette::bidColumnBg), 0)
        << "no bid, no bar and no number";

    const QRect askFlow = cellInside(*window, l.askFlow, 5000.25);
    // Requiring more matching pixels than the cell is wide rules out a lone horizontal line in
    // that colour.
    EXPECT_GT(countPixels(image, askFlow, [](QRgb p) { return p == DomPalette::buyStrong; }), askFlow.width())
        << "imbalanced ask flow is opaque";
    const QRect bidFlow = cellInside(*window, l.bidFlow, 5000.0);
    const QRgb bidFlowTint = image.pixel(bidFlow.topLeft());
    // mixedFrom accepts the plain row background as one of its corners, so this inequality is what
    // proves that a tint was painted. The delta, volume and trade flow checks below pair up the
    // same way.
    EXPECT_NE(bidFlowTint, DomPalette::rowBg) << "bid flow";
    EXPECT_TRUE(mixedFrom(bidFlowTint, {DomPalette::rowBg, DomPalette::sellStrong})) << std::hex << bidFlowTint;
    const QRect delta = cellInside(*window, l.delta, 5000.25);
    const QRgb deltaBar = image.pixel(delta.bottomRight());
    EXPECT_NE(deltaBar, DomPalette::rowBg) << "delta bar";
    EXPECT_TRUE(mixedFrom(deltaBar, {DomPalette::rowBg, DomPalette::buyStrong})) << "a buying delta, "
                                                                                 << std::hex << deltaBar;
    QRect buyHalf = cellInside(*window, l.sellBuy, 5000.25);
    // The cell is shared by sells and buys, so the rectangle is cut to start just past the middle
    // and the sample comes from the buy half.
    buyHalf.setLeft(int(l.sellBuy.x + l.sellBuy.w * 0.5) + 1);
    const uint32_t positive = uiPalette().positive.rgb();
    const QRgb buyVolume = image.pixel(buyHalf.topRight());
    EXPECT_NE(buyVolume, DomPalette::rowBg) << "buy volume at price";
    EXPECT_TRUE(mixedFrom(buyVolume, {DomPalette::rowBg, positive})) << std::hex << buyVolume;
    EXPECT_EQ(image.pixel(cellInside(*window, l.prints, 5000.25).topLeft()), DomPalette::buyStrong)
        << "recent prints: buys";
    // The bottom of the cell: the VWAP's label sits above its line on this row.
    const QRgb tradeFlow = image.pixel(cellInside(*window, l.tradeFlow, 5000.25).bottomLeft());
    EXPECT_NE(tradeFlow, DomPalette::ladderBg) << "trade flow";
    EXPECT_TRUE(mixedFrom(tradeFlow, {DomPalette::ladderBg, DomPalette::bidRampLow, DomPalette::bidRampHigh}))
        << "net buying, " << std::hex << tradeFlow;
    EXPECT_EQ(countUnlike(image, cellInside(*window, l.sellBuy, 4999.0), DomPalette::rowBg), 0)
        << "nothing traded there";
}

TEST_F(DomRowCellsTest, BidBarIsItsShareOfTheScale)
{
    auto window = ladder();
    // Nine bids of 20 and one of 5: the 90th percentile scale is 20.
    std::vector<DomLevel> bids{{5000.0, 5}};
    // Nine levels of 20 against one of 5 keep the scale at 20, so the bar at 5000.0 should cover 5
    // / 20, a quarter of the column.
    for (int i = 1; i < 10; ++i)
        bids.push_back({5000.0 - 0.25 * i, 20});
    window->ingestDepthBook(window->symbol(), makeBook(bids, {{5000.25, 3}}, 1));
    const QImage image = frame(*window);
    // A different scale would make the expected quarter meaningless, so the test stops here
    // instead of going on to measure.
    ASSERT_DOUBLE_EQ(window->parts().rowScales.frame().bidScale, 20);

    const DomFrameLayout& l = window->parts().frame;
    const int row = window->parts().grid.rowForPrice(5000.0);
    // Below the digits and above the bar's bevel line.
    const int y = int(window->parts().grid.rowsTop() + (row + 1) * window->parts().grid.rowHeight()) - 3;
    int first = -1;
    int width = 0;
    // Clear of the column rule at the left edge.
    for (int x = int(l.bid.x) + 2; x < int(l.bid.right()); ++x) {
        if (image.pixel(x, y) == DomPalette::bidColumnBg)
            continue;
        // The first differing pixel marks the bar's left end and each differing pixel adds to the
        // width. First plus width reaches the column's right edge only when the run is unbroken,
        // so a gap in the bar fails the last check as well.
        first = first < 0 ? x : first;
        ++width;
    }
    EXPECT_NEAR(width, 0.25 * l.bid.w, 1.0);
    EXPECT_NEAR(first + width, l.bid.right(), 1.0) << "the bar ends at the price side";
}

TEST_F(DomRowCellsTest, TradeFlowFadesInThirds)
{
    struct Case {
        const char* name;
        int64_t ageMs;
        double strength; // 0: not drawn
    };
    // What is left of 30 seconds is rounded up to a third: at 12 s, 18 / 30 is 0.6 and shows as
    // two thirds; at 29 s, 1 / 30 shows as one third; at 30 s nothing is left.
    const Case cases[] = {
        {"12 s old shows at two thirds", 12000, 2.0 / 3},
        {"29 s old is raised to one third", 29000, 1.0 / 3},
        {"30 s old is gone", 30000, 0},
    };
    for (const Case& c : cases) {
        // The previous case left the clock moved on, so it is set back before the new window takes
        // its trade. The trade's age then comes solely from the second setNow.
        setNow(kDomNowMs);
        auto window = ladder();
        window->ingestDepthBook(window->symbol(), makeBook({{5000.0, 5}}, {{5000.25, 5}}, 1));
        window->ingestTradeAtTime(window->symbol(), 4999.0, 6, true, -1);
        setNow(kDomNowMs + c.ageMs);
        // A fresh book, so the stale-book shade stays off the rows.
        window->ingestDepthBook(window->symbol(), makeBook({{5000.0, 5}}, {{5000.25, 5}}, 2));
        const QImage image = frame(*window);
        const DomColumnSpan& column = window->parts().frame.tradeFlow;
        const int row = window->parts().grid.rowForPrice(4999.0);
        const QRgb pixel
            = image.pixel(int(column.x + column.w * 0.5),
                          int(window->parts().grid.rowsTop() + (row + 1) * window->parts().grid.rowHeight()) - 2);
        // A faded-out cell is not a blend of strength zero, which would give ladderBg. It is not
        // painted at all, so the row's own background shows.
        const uint32_t expected = c.strength > 0
                                      ? lerpColor(DomPalette::ladderBg, DomPalette::bidRampHigh, c.strength)
                                      : DomPalette::rowBg;
        EXPECT_EQ(pixel, expected) << c.name;
    }
}

} // namespace
} // namespace veltrane
