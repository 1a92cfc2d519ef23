// The basket view of the ladder, drawn from a real tracker: the legs in the flow column
// and the candles in the footprint panel.
#include "dom/DomPalette.h"

#include "DomTestSupport.h"

#include "marketdata/Mag7Tracker.h"

#include <QImage>

namespace veltrane {
namespace {

using testing_support::DomLadderFrameFixture;
using testing_support::makeBook;

// The leg bar's colour at alpha 218 over the column fill.
QRgb blendedLegBar(QRgb bar)
{
    const QRgb fill = DomPalette::gaugeBg;
    // The weights 218 and 37 add up to 255, and the 127 rounds to the nearest value. A channel of
    // 200 over 20 gives 44467 / 255, so 174, where plain division would give 173.
    const auto mix = [](int a, int b) { return (218 * a + 37 * b + 127) / 255; };
    return qRgb(mix(qRed(bar), qRed(fill)), mix(qGreen(bar), qGreen(fill)), mix(qBlue(bar), qBlue(fill)));
}

bool nearColor(QRgb a, QRgb b)
{
    // A slack of 3 per channel absorbs rounding differences between this blend and the painter's.
    return std::abs(qRed(a) - qRed(b)) <= 3 && std::abs(qGreen(a) - qGreen(b)) <= 3 &&
           std::abs(qBlue(a) - qBlue(b)) <= 3;
}

// The rows at x where the pixel has the colour, top to bottom.
std::vector<int> rowsWithColor(const QImage& image, int x, QRgb color)
{
    // The whole height of the image is searched, not just the ladder, and a colour that is not
    // found gives an empty list.
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        if (nearColor(image.pixel(x, y), color))
            rows.push_back(y);
    }
    return rows;
}

class DomBasketTest : public DomLadderFrameFixture {
protected:
    static void feed(DomV2Window& window, const Mag7Tracker& tracker)
    {
        // All four values come from the same tracker at the same moment, so the legs match their
        // norm and the candles their tick.
        window.setMag7State(tracker.legs(), tracker.legNorm(), tracker.candles(), tracker.basketTick());
    }

    static std::unique_ptr<DomV2Window> ladderWithBook()
    {
        auto window = ladder();
        window->setSymbol(QStringLiteral("ES"));
        // With both sides quoted, 5000.00 against 5000.25, there is a mid for the price line to
        // sit at.
        window->ingestDepthBook(QStringLiteral("ES"),
                                makeBook({{5000.00, 5}, {4999.75, 7}}, {{5000.25, 4}, {5000.50, 6}}, 1));
        return window;
    }

    static int legCentre(const DomV2Window& window, int leg, int legs)
    {
        // The column is read from the last layout, so a frame has to be drawn before this is
        // called. In a column 70 px wide with 7 legs, leg 1 has its centre 1.5 * 70 / 7 = 15 px
        // from the left.
        const DomColumnSpan& column = window.parts().frame.gauge;
        return int(column.x + (leg + 0.5) * column.w / legs);
    }
};

TEST_F(DomBasketTest, StripShowsABuyingLegAboveThePriceAndASellingLegBelow)
{
    // Each symbol trades on one side only, which drives its bar to full length, AAPL up as leg 0
    // and MSFT down as leg 1.
    Mag7Tracker tracker;
    for (int i = 0; i < 5; ++i) {
        tracker.ingestTrade(QStringLiteral("AAPL"), 200, 100, true);
        tracker.ingestTrade(QStringLiteral("MSFT"), 400, 100, false);
    }
    auto window = ladderWithBook();
    feed(*window, tracker);
    frame(*window); // lays the columns out
    const QImage image = frame(*window);

    const std::vector<int> up = rowsWithColor(image, legCentre(*window, 0, 7), blendedLegBar(0xff2c6fe0u));
    const std::vector<int> down = rowsWithColor(image, legCentre(*window, 1, 7), blendedLegBar(0xffc83cd0u));
    const float ladderH = float(window->parts().grid.visibleRows()) * window->parts().grid.rowHeight();
    // A full-pressure leg reaches 0.46 of the ladder's height.
    EXPECT_NEAR(double(up.size()), 0.46 * ladderH, 3);
    EXPECT_NEAR(double(down.size()), 0.46 * ladderH, 3);
    ASSERT_FALSE(up.empty());
    ASSERT_FALSE(down.empty());
    // Rows are listed top to bottom, so this compares the lowest row of the buying bar with the
    // highest row of the selling one.
    EXPECT_LT(up.back(), down.front()) << "the buying leg rises above the price line, the selling one hangs below";
    EXPECT_TRUE(rowsWithColor(image, legCentre(*window, 2, 7), blendedLegBar(0xff2c6fe0u)).empty())
        << "a leg without prints draws no bar";
}

TEST_F(DomBasketTest, BasketViewOffDrawsNoLegs)
{
    Mag7Tracker tracker;
    tracker.ingestTrade(QStringLiteral("AAPL"), 200, 100, true);
    auto window = ladderWithBook();
    // The tracker's state is still handed over afterwards, so the missing bar is due to the switch
    // and not to a lack of data.
    window->setMag7Enabled(false);
    feed(*window, tracker);
    frame(*window);
    const QImage image = frame(*window);
    EXPECT_TRUE(rowsWithColor(image, legCentre(*window, 0, 7), blendedLegBar(0xff2c6fe0u)).empty());
}

TEST_F(DomBasketTest, LegsEaseTowardsANewValueBetweenFrames)
{
    Mag7Tracker tracker;
    tracker.ingestTrade(QStringLiteral("AAPL"), 200, 100, true);
    auto window = ladderWithBook();
    feed(*window, tracker);
    // These frames lay out the columns and let the new legs take their values at once, so what
    // follows is seen as easing from a standing bar.
    frame(*window);
    frame(*window);
    const int x = legCentre(*window, 0, 7);
    const QRgb sell = blendedLegBar(0xffc83cd0u);
    // Heavy selling flips the leg; 90 ms later the bar is part of the way down.
    tracker.ingestTrade(QStringLiteral("AAPL"), 200, 100000, false);
    feed(*window, tracker);
    // After 90 ms about 63% of the way is done. For a move from 1 to -1 that is a bar near -0.26,
    // already below the line but far from its full length.
    setNow(testing_support::kDomNowMs + 90);
    const size_t midway = rowsWithColor(frame(*window), x, sell).size();
    // The strip counts a long pause as 400 ms at most, which still leaves only about 1% of the
    // remaining way, so the bar is nearly full length here.
    setNow(testing_support::kDomNowMs + 2000);
    frame(*window);
    const size_t settled = rowsWithColor(frame(*window), x, sell).size();
    EXPECT_GT(settled, 300u);
    EXPECT_LT(midway, settled);
}

TEST_F(DomBasketTest, FootprintPanelShowsTheBasketCandlesWithBuysLeftAndSellsRight)
{
    Mag7Tracker tracker;
    tracker.setCandleVolume(1000);
    // AAPL spreads over six prices from 200.0 to 200.5 and buys in two rounds of three, while MSFT
    // only sells, so both colours have something to show.
    for (int i = 0; i < 30; ++i) {
        tracker.ingestTrade(QStringLiteral("AAPL"), 200 + (i % 6) * 0.1, 100, i % 3 != 0);
        tracker.ingestTrade(QStringLiteral("MSFT"), 400, 100, false);
    }
    auto window = ladderWithBook();
    // Tints of the buy (green) and sell (magenta) accents over the dark panel.
    const auto greenish = [](QRgb p) { return qGreen(p) > 40 && qGreen(p) > qRed(p) + 10 && qGreen(p) > qBlue(p); };
    // Green must be under half of red, which keeps greys and whites from being counted as selling.
    const auto magentaish = [](QRgb p) { return qRed(p) > 40 && qBlue(p) > 40 && qGreen(p) * 2 < qRed(p); };
    const auto countIn = [](const QImage& image, const DomColumnSpan& panel, auto matches) {
        int count = 0;
        // The outermost columns are left out, so the panel's edges do not add to the count.
        for (int x = int(panel.x) + 1; x < int(panel.right()) - 1; ++x) {
            for (int y = 0; y < image.height(); ++y)
                count += matches(image.pixel(x, y)) ? 1 : 0;
        }
        return count;
    };
    frame(*window);
    // This frame shows the panel before any candle arrives, and its zero count of green proves
    // that green found later comes from the candles.
    const QImage empty = frame(*window);
    const DomColumnSpan panel = window->parts().frame.depthProfile;
    ASSERT_GT(panel.w, 26);
    EXPECT_EQ(countIn(empty, panel, greenish), 0) << "no candles yet";

    feed(*window, tracker);
    ASSERT_GE(tracker.candles().size(), 3);
    const QImage image = frame(*window);
    // Setting the variable writes the picture to a file for a look by eye. The checks do not
    // depend on it.
    if (const QByteArray path = qgetenv("VELTRANE_DOM_BASKET_PNG"); !path.isEmpty())
        image.save(QString::fromLocal8Bit(path));
    EXPECT_GT(countIn(image, panel, greenish), 50) << "buy volume";
    EXPECT_GT(countIn(image, panel, magentaish), 50) << "sell volume";

    // Frames between two pushes reuse the panel's picture; new candles repaint it.
    const uint64_t paints = window->parts().basket.panelPaints();
    EXPECT_EQ(frame(*window), image);
    // The same candles are pushed again here, and the count must not move: a push alone is no
    // reason to repaint.
    feed(*window, tracker);
    frame(*window);
    EXPECT_EQ(window->parts().basket.panelPaints(), paints);
    // One more print changes the candles, so exactly one repaint is due.
    tracker.ingestTrade(QStringLiteral("AAPL"), 201, 100, true);
    feed(*window, tracker);
    frame(*window);
    EXPECT_EQ(window->parts().basket.panelPaints(), paints + 1);
}

} // namespace
} // namespace veltrane
