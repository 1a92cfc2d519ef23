/*
 * Renders a footprint window of fixed size from invented bars and reads single pixels of the frame
 * to prove where rows, colours and lines land. Bars become a JSON body, the body goes into the
 * shared snapshot store, and the queued build brings it into the window before the first paint.
 * Pixel positions are worked out here a second time from the fixed size and the window's visible
 * price range, so a change of the layout has to be made in both places. Three tests need no window
 * and check the auction, average and tick rounding functions directly.
 */
#include "profiles/FootprintPaint.h"
#include "profiles/FootprintV2Window.h"

#include "FootprintTestSupport.h"
#include "PointerMoves.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace veltrane {
namespace {

constexpr int kFootprintShotWidth = 900;
// The plot takes 600 - 184 = 416 pixels, from y 28 to y 444, and the statistics rows begin at 600
// - 156 = 444.
constexpr int kFootprintShotHeight = 600;
// Opaque ARGB, the form in which QImage::pixel returns a colour, so both can be compared directly.
constexpr uint32_t kFootprintShotBackground = 0xFF060607;

struct FootprintPaintLevel {
    double price;
    double buy;
    double sell;
};

struct FootprintPaintBar {
    // Goes into the body as it stands: the ladder tests give seconds, the session test
    // milliseconds.
    qint64 time;
    double low;
    double high;
    double close;
    std::vector<FootprintPaintLevel> levels;
};

// The open repeats the low and the volume is a fixed 100 whatever the levels add up to, so a test
// can rely on neither.
QByteArray footprintPaintBody(const std::vector<FootprintPaintBar>& bars)
{
    QJsonArray ohlc;
    for (const FootprintPaintBar& bar : bars) {
        QJsonArray levels;
        for (const FootprintPaintLevel& level : bar.levels)
            levels.append(QJsonObject{{"p", level.price}, {"bv", level.buy}, {"sv", level.sell}, {"tc", 2}});
        ohlc.append(QJsonObject{{"time", bar.time},
                                {"open", bar.low},
                                {"high", bar.high},
                                {"low", bar.low},
                                {"close", bar.close},
                                {"volume", 100},
                                {"levels", levels}});
    }
    return QJsonDocument(QJsonObject{{"ohlc", ohlc}}).toJson(QJsonDocument::Compact);
}

// Four rows a tick apart from 5000, with the given buy and sell volumes.
FootprintPaintBar footprintLadderBar(qint64 time, const std::vector<std::pair<double, double>>& volumes)
{
    // The high lies one tick above the top row's price, because a row reaches from its price up to
    // the next tick. Three pairs give rows at 5000, 5000.25 and 5000.5 and a high of 5000.75.
    FootprintPaintBar bar{time, 5000, 5000 + 0.25 * double(volumes.size()), 5000, {}};
    for (size_t k = 0; k < volumes.size(); ++k)
        bar.levels.push_back({5000 + 0.25 * double(k), volumes[k].first, volumes[k].second});
    return bar;
}

class FootprintPaintTest : public testing_support::ProfileFixture {
protected:
    // The window has to exist before the history is stored, because storing is what starts its
    // build. processEvents then delivers the build, so the first paint already has the bars. An
    // empty list stores nothing and leaves the window waiting for data.
    std::unique_ptr<FootprintV2Window> shownWindow(const std::vector<FootprintPaintBar>& bars)
    {
        auto window = std::make_unique<FootprintV2Window>();
        window->setPollingEnabled(false);
        if (!bars.empty()) {
            storeHistory(QStringLiteral("ES"), footprintPaintBody(bars));
            QCoreApplication::processEvents();
        }
        window->resize(kFootprintShotWidth, kFootprintShotHeight);
        window->show();
        // EXPECT and not ASSERT, since a GoogleTest ASSERT returns without a value and would not
        // compile in a function that returns one.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->repaint();
        return window;
    }

    // Linear from viewHigh at y 28 to viewLow at y 444, so the middle of the range lands on 236.
    // The result is the lower edge of the row at that price, and it holds for the fixed window
    // height alone.
    static float yOf(const FootprintV2Window& window, double price)
    {
        const double span = window.viewHigh() - window.viewLow();
        return float((window.viewHigh() - price) / span) * float(kFootprintShotHeight - 184) + 28;
    }
};

TEST(FootprintAuctionTest, OnlyATwoSidedExtremeIsUnfinished)
{
    // Any volume on both sides is enough, however small or uneven: 1 and 1 is unfinished, 120 and
    // 0 is not.
    const struct {
        const char* name;
        double bid, ask;
        bool unfinished;
    } cases[] = {
        {"one-sided high", 120, 0, false}, {"one-sided low", 0, 120, false}, {"both sides", 40, 15, true},
        {"one lot each", 1, 1, true},      {"nobody traded", 0, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isUnfinishedAuction(c.bid, c.ask), c.unfinished) << c.name;
}

TEST_F(FootprintPaintTest, WithoutBarsOnlyTheHeaderAndTheWaitingTextShow)
{
    auto window = shownWindow({});
    EXPECT_FALSE(window->layoutValid());
    EXPECT_GT(window->numbersChipRect().width(), 0) << "NUM is always there";
    EXPECT_GT(window->levelsChipRect().width(), 0) << "GEX is always there";
    EXPECT_EQ(window->filterChipRect(), QRectF()) << "FILT only while a filter is set";

    const QImage frame = window->shotSurfaceImage();
    // Counts coloured pixels in a strip of 160 by 13 around the centre instead of comparing
    // letters, whose shapes depend on the installed fonts.
    int inked = 0;
    for (int x = kFootprintShotWidth / 2 - 80; x < kFootprintShotWidth / 2 + 80; ++x)
        for (int y = kFootprintShotHeight / 2 - 12; y <= kFootprintShotHeight / 2; ++y)
            inked += frame.pixel(x, y) != kFootprintShotBackground ? 1 : 0;
    EXPECT_GT(inked, 20) << "the waiting text is centred";
    EXPECT_EQ(frame.pixel(20, kFootprintShotHeight - 100), kFootprintShotBackground) << "no statistics rows";
}

TEST_F(FootprintPaintTest, BarsAreLaidOutAndTheirColumnsDrawn)
{
    // Buyers win the bar: 30 bought against 10 sold.
    auto window = shownWindow({footprintLadderBar(1'772'700'000, {{5, 5}, {10, 3}, {15, 2}})});
    ASSERT_TRUE(window->layoutValid());
    EXPECT_EQ(window->layoutBarCount(), 1);
    EXPECT_EQ(window->layoutFirstBar(), 0);
    // A single bar gets the whole column area, 900 - 228 = 672 pixels, while its body stays at 90.
    EXPECT_FLOAT_EQ(window->columnPitch(), float(kFootprintShotWidth - 228));
    EXPECT_FLOAT_EQ(window->barBodyWidth(), 90);

    const QImage frame = window->shotSurfaceImage();
    const float plotBottom = 28 + float(kFootprintShotHeight - 184);
    // The column runs from x 9 to 8 + 672 - 1 = 679, so its middle is 344. The probes at 347 and
    // 340 fall on either side of it, three pixels above the plot's bottom.
    const float mid = (9 + (8 + window->columnPitch() - 1)) / 2;
    EXPECT_EQ(frame.pixel(int(mid) + 3, int(plotBottom) - 3), 0xFF3E9BFF) << "buy half of the buy/sell bar";
    EXPECT_EQ(frame.pixel(int(mid) - 4, int(plotBottom) - 3), 0xFFFF4D6E) << "sell half of the buy/sell bar";
    EXPECT_EQ(frame.pixel(3, kFootprintShotHeight - 150), 0xFF101014) << "statistics background";
    // Row 0 by its own heat (the only bar holds the largest delta), row 2 by the delta's sign.
    EXPECT_EQ(frame.pixel(10, kFootprintShotHeight - 156 + 7), 0xFF3E9BFF);
    // Rows are 14 pixels high and the extra 7 hits the middle of one: y 451 for row 0, y 479 for
    // row 2.
    EXPECT_EQ(frame.pixel(10, kFootprintShotHeight - 156 + 2 * 14 + 7), 0xFF2E7BE0);

    // The close is also the bar's low. Near an edge the box is pushed inwards, so its centre is
    // clamped to y 35 to 437.
    const float last = yOf(*window, 5000);
    EXPECT_EQ(frame.pixel(kFootprintShotWidth - 56 - 51, int(std::clamp(last, 28.0f + 7, plotBottom - 7))), 0xFFFCC400)
        << "last-price box";
}

TEST_F(FootprintPaintTest, ImbalancesNeedTheirDiagonalNeighbourAndTheThresholds)
{
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> volumes; // buy, sell from 5000 up
        double ratio;
        int expected;
    };
    // A buy is compared with the sell one tick higher, a sell with the buy one tick lower. At
    // ratio 3, 60 against 20 is just enough and 59 is not. A zero on the other side passes even
    // ratio 100, but the neighbouring level itself has to exist.
    const std::vector<Case> cases = {
        {"buy over an empty ask one tick up", {{60, 0}, {0, 0}}, 100, 1},
        {"no level one tick up", {{60, 0}}, 3, 0},
        {"buy exactly ratio times the sell up", {{60, 0}, {0, 20}}, 3, 1},
        {"buy just under the ratio", {{59, 0}, {0, 20}}, 3, 0},
        {"sell over the buy one tick down", {{10, 0}, {0, 60}}, 3, 1},
        {"below the minimum volume", {{49, 0}, {0, 0}}, 3, 0},
    };
    for (const Case& c : cases) {
        auto window = shownWindow({footprintLadderBar(1'772'700'000, c.volumes)});
        window->setImbalanceSettings(c.ratio, 50);
        window->repaint();
        EXPECT_EQ(window->imbalanceCount(), c.expected) << c.name;
        // The store is one shared instance that outlives the window, so it is emptied before the
        // next case stores its bars.
        SnapshotStore::instance().clear();
    }
}

TEST_F(FootprintPaintTest, ThreeStackedImbalancesDrawARunLineToTheRightEdge)
{
    struct Case {
        const char* name;
        int levels;
        bool line;
    };
    for (const Case& c : {Case{"three in a row", 4, true}, Case{"two in a row", 3, false}}) {
        // Each level except the top one is a buy imbalance, as the level above it sold 0 and the
        // top has nothing above. Four levels therefore stack three imbalances, three levels only
        // two.
        std::vector<std::pair<double, double>> volumes(size_t(c.levels), {60, 0});
        auto window = shownWindow({footprintLadderBar(1'772'700'000, volumes)});
        window->setImbalanceSettings(3, 50);
        window->repaint();
        const QImage frame = window->shotSurfaceImage();
        // The run's top is the upper edge of its highest row, one tick under the top level.
        const float top = std::round(yOf(*window, 5000 + 0.25 * (c.levels - 1)));
        // The body covers x 8 to 98, so x 138 lies 40 pixels beyond it and tests the line, not a
        // cell.
        const int x = 8 + 90 + 40;
        EXPECT_EQ(frame.pixel(x, int(top)) == 0xFF3E9BFF, c.line) << c.name;
        SnapshotStore::instance().clear();
    }
}

TEST_F(FootprintPaintTest, LivePrintAtANewPriceJoinsTheFormingBarWithoutTouchingTheLiveMaps)
{
    auto window = shownWindow({footprintLadderBar(1'772'700'000, {{60, 0}})});
    window->setImbalanceSettings(3, 50);
    window->repaint();
    ASSERT_EQ(window->imbalanceCount(), 0) << "no level one tick up yet";

    window->ingestTrade(QStringLiteral("ES"), 5000.25, 1, false);
    window->repaint();
    EXPECT_EQ(window->imbalanceCount(), 1) << "the live level is the diagonal neighbour";
    window->repaint();
    EXPECT_EQ(window->imbalanceCount(), 1) << "the merge works on copies, every frame alike";
    // 5000.25 / 0.25 = 20001. Merging into the live map itself would raise this value with every
    // paint, while the imbalance count could still read 1.
    EXPECT_EQ(window->liveSell().value(20001), 1);
}

TEST_F(FootprintPaintTest, SessionProfileCountsOnlyTheTradingSessionOfTheNewestBar)
{
    struct Case {
        const char* name;
        qint64 gap;
        double pocPrice;
    };
    const qint64 start = 1'772'700'000'000;
    // The heavy bar trades 800 at 5000 and 20 at 5000.5, the light one 2 and 100. Together 5000
    // leads with 802 to 120; the light bar alone puts 5000.5 ahead. One millisecond past the half
    // hour is what starts a new session.
    for (const Case& c : {Case{"gap of exactly 30 minutes", 1'800'000, 5000}, Case{"one ms more", 1'800'001, 5000.5}}) {
        FootprintPaintBar heavy{start, 5000, 5000.75, 5000, {{5000, 400, 400}, {5000.5, 10, 10}}};
        FootprintPaintBar light{start + c.gap, 5000, 5000.75, 5000, {{5000, 1, 1}, {5000.5, 50, 50}}};
        auto window = shownWindow({heavy, light});
        const QImage frame = window->shotSurfaceImage();
        const float x2 = float(kFootprintShotWidth - 216) + 39.11111f + 67.55556f;
        const float rowPx = 0.25f / float(window->viewHigh() - window->viewLow()) * float(kFootprintShotHeight - 184);
        // A row lies above its price line, hence half a row is subtracted to reach its middle.
        const float rowMiddle = yOf(*window, c.pocPrice) - rowPx / 2;
        EXPECT_EQ(frame.pixel(int(x2) - 2, int(rowMiddle)), 0xFFF45D2E) << c.name << ": POC volume bar";
        SnapshotStore::instance().clear();
    }
}

TEST_F(FootprintPaintTest, HoverOverACellShowsTheReadoutBox)
{
    auto window = shownWindow({footprintLadderBar(1'772'700'000, {{5, 5}, {10, 3}, {15, 2}})});
    // Three pixels above the lower edge of the 5000.25 row, and x 90 is still inside the 90 pixel
    // body that starts at 8.
    const QPoint point(90, int(yOf(*window, 5000.25) - 3));
    testing_support::movePointerOnto(window.get(), point);
    ASSERT_TRUE(window->hoverActive());
    window->repaint();
    const QImage frame = window->shotSurfaceImage();
    // Right of the pointer, over the empty plot: the panel colour at alpha 0xF2 over the frame.
    const QColor box = QColor::fromRgba(frame.pixel(point.x() + 14 + 3, point.y()));
    const QColor panel = QColor::fromRgba(ChartTheme().bgPanel);
    // Alpha 0xF2 lets about 5 percent of the frame through, so the colour is near the panel's and
    // not equal to it.
    EXPECT_NEAR(box.red(), panel.red(), 2);
    EXPECT_NEAR(box.blue(), panel.blue(), 2);

    QTest::mouseMove(window.get(), QPoint(kFootprintShotWidth / 2, 10));
    EXPECT_FALSE(window->hoverActive()) << "the header is no cell";
}

TEST(FootprintEmaTest, MeanUntilThePeriodThenExponential)
{
    // Period 3 gives a weight of 2 / (3 + 1) = 0.5. The second value is the plain mean of 1 and 2;
    // the third is already exponential, 0.5 * 3 + 0.5 * 1.5 = 2.25, where a mean would give 2.
    const std::vector<double> out = emaSeries({1, 2, 3, 4}, 3);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_DOUBLE_EQ(out[0], 1);
    EXPECT_DOUBLE_EQ(out[1], 1.5);
    EXPECT_DOUBLE_EQ(out[2], 2.25);
    EXPECT_DOUBLE_EQ(out[3], 3.125);
    EXPECT_TRUE(emaSeries({}, 9).empty());
}

TEST(FootprintTickKeyTest, HalvesRoundAwayFromZero)
{
    // 5000.125 is 20000.5 ticks and goes up to 20001, -0.125 is -0.5 ticks and goes down to -1,
    // and 5000.1 is 20000.4 ticks and goes to 20000.
    EXPECT_EQ(tickKey(5000.125, 0.25), 20001);
    EXPECT_EQ(tickKey(-0.125, 0.25), -1);
    EXPECT_EQ(tickKey(5000.1, 0.25), 20000);
}

} // namespace
} // namespace veltrane
