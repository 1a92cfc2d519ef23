/*
 * Tests how a chart draws its series, reading single pixels and runs of pixels from images it
 * paints into. The geometry tests draw one candle with fixed prices through a simple viewport, so
 * the expected rows and columns can be worked out by hand. The others load bars through the
 * snapshot store, lay the chart out and call one paint pass with a viewport of their own. Bars
 * must be loaded and laid out before such a viewport is built, since it starts from the chart's
 * current time scale. The last test checks which setters drop the cached layers.
 */
#include "ChartOwnerFixture.h"

#include "charts/ChartBuildJob.h"
#include "charts/ChartCanvasV3.h"

#include <QPainter>
#include <QResizeEvent>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace veltrane {
namespace {

// What the chart's own series paints read of it.
ChartSeriesPainter::Inputs seriesInputsOf(const ChartCanvasV3& c)
{
    // The last price is handed on only while the chart is live. The 0 passed otherwise lets the
    // line end at the last bar's own close.
    return ChartSeriesPainter::Inputs::of(c.parts().look.theme, c.parts().plotGeometry, c.parts().workspaceBuild,
                                          c.visibleBarCount(), c.parts().liveFeed.liveBar,
                                          c.parts().flags.live ? c.parts().liveFeed.lastPrice : 0.0);
}

using testing_support::BarSeries;
using testing_support::ChartOwnerFixture;
using testing_support::kChartNowMs;

// A contiguous stretch of pixels that differ from the ground.
struct PixelRun {
    // Stays -1 when no pixel differs from the ground.
    int start = -1;
    int length = 0;
};

// Sets the alpha bits so that results compare directly with the opaque values rgb() returns.
QRgb pixel(const QImage& image, int x, int y) { return image.pixel(x, y) | 0xFF000000u; }

// The first run along a row (horizontal) or a column.
PixelRun firstRun(const QImage& image, int fixed, bool horizontal, QRgb ground)
{
    // `fixed` is the row when scanning horizontally and the column otherwise. A row with marks at
    // x 49 and 50 only gives start 49 and length 2.
    PixelRun run;
    const int limit = horizontal ? image.width() : image.height();
    for (int i = 0; i < limit; ++i) {
        const bool marked = (horizontal ? pixel(image, i, fixed) : pixel(image, fixed, i)) != ground;
        if (marked && run.start < 0)
            run.start = i;
        if (marked)
            ++run.length;
        // Stops at the first gap, so a second stretch further on does not add to the length.
        if (!marked && run.start >= 0)
            break;
    }
    return run;
}

// The margin of 8 keeps greys and near-greys from counting as either colour. The tests read blue
// as up and red as down, so they depend on the default theme's hues.
bool bluer(QRgb c) { return qBlue(c) > qRed(c) + 8; }
bool redder(QRgb c) { return qRed(c) > qBlue(c) + 8; }

// 200 px of plot for 40 price units (5 px a unit) from 120 down, 20 px slots from x 0.
ChartViewport candleViewport(bool inverted = false)
{
    // Without inversion y is (120 - price) * 5: a price of 110 gives 50 and 95 gives 125.
    // Inverted, the same prices land at 200 minus that, at 150 and 75.
    ChartViewport vp;
    vp.height = 200;
    vp.priceTop = 120;
    vp.priceRange = 40;
    vp.barWidth = 20;
    vp.inverted = inverted;
    return vp;
}

// The candle the geometry tests draw: open 100 (y 100), close 110 (y 50), high 115
// (y 25), low 95 (y 125), at slot 2 (x 50).
constexpr int kCandleX = 50;
// Its middle is at (2 + 0.5) * 20 = 50, the value of kCandleX.
constexpr int64_t kCandleSlot = 2;
// Slots wide enough that a segment's middle lies well clear of its ends.
constexpr float kWideSlot = 60;

class ChartSeriesTest : public ChartOwnerFixture {
protected:
    QRgb ground() const { return QColor::fromRgba(chart->parts().look.theme.bg).rgb(); }

    QImage blank(int w = 200, int h = 220) const
    {
        QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor::fromRgba(chart->parts().look.theme.bg));
        return image;
    }

    // The candle's width is passed apart from the viewport, whose slots stay 20 px wide. The
    // centre therefore stays at x 50 while the shape changes with the width.
    QImage candle(const ChartViewport& vp, double open, double high, double low, double close, bool up, int tier,
                  float width)
    {
        QImage image = blank();
        QPainter painter(&image);
        chart->paintCandle(painter, vp, kCandleSlot, open, high, low, close, up, tier, width);
        return image;
    }

    // The prices stay the same when `up` is false, so the flag changes the colours and not the
    // geometry.
    QImage standardCandle(int tier, float width = 12, bool up = true)
    {
        return candle(candleViewport(), 100, 115, 95, 110, up, tier, width);
    }

    // 800 x 400, laid out with whatever bars are loaded.
    void layOut()
    {
        chart->resize(800, 400);
        // Qt holds back the resize event of a hidden widget until it is shown, so the event is
        // sent by hand before the layout runs.
        QResizeEvent event(chart->size(), QSize());
        QCoreApplication::sendEvent(chart.get(), &event);
        chart->layoutFrame();
    }

    // Bars with these plain closes (open = close, high/low 0.5 away), one a minute up to
    // lastMs, stored under the chart's current timeframe.
    void loadCloses(const std::vector<double>& closes, int64_t lastMs = kChartNowMs - 60000)
    {
        QJsonArray bars;
        const int n = int(closes.size());
        for (int i = 0; i < n; ++i) {
            const double c = closes[size_t(i)];
            // Times are stored in seconds and count back from lastMs. With three bars they lie
            // 120, 60 and 0 seconds before it.
            bars.append(QJsonObject{{"time", double((lastMs - int64_t(n - 1 - i) * 60000) / 1000)},
                                    {"open", c},
                                    {"high", c + 0.5},
                                    {"low", c - 0.5},
                                    {"close", c},
                                    {"volume", 100.0}});
        }
        const QByteArray body = QJsonDocument(QJsonObject{{"ohlc", bars}}).toJson(QJsonDocument::Compact);
        // The key comes from the timeframe the chart has now, so a test that wants another one
        // must call setTimeframe before loading.
        SnapshotStore::instance().ingestHistory(chart->symbol(), storeTimeframeKey(chart->parts().identity.timeframe),
                                                body);
        settle();
        // A failed ASSERT leaves only this helper. The test that called it goes on with the
        // failure recorded.
        ASSERT_EQ(chart->parts().workspaceBuild.loadedBars(), n);
    }

    // The viewport the layer pictures use (whole slots) over a price range of our own,
    // with slots of `slot` px when given.
    ChartViewport pictureViewport(double low, double high, float slot = 0) const
    {
        // Works on a copy, so the chart's own scroll position and bar spacing stay as they are.
        // Setting the fraction to 0 removes the part-slot offset that would shift the columns
        // being probed.
        ChartViewState whole = chart->parts().timeScale.view();
        whole.fraction = 0;
        if (slot > 0)
            whole.barSpacing = slot;
        return chart->viewport(whole, low, high);
    }

    QImage paintWith(const std::function<void(QPainter&)>& paint) const
    {
        // The image has the chart's own size, because the plot geometry the paints use is laid out
        // for that size.
        QImage image = blank(chart->width(), chart->height());
        QPainter painter(&image);
        paint(painter);
        return image;
    }
};

TEST_F(ChartSeriesTest, CandleShapeFollowsTheSlotWidth)
{
    struct Case {
        const char* name;
        float width;
        bool ohlc;
        int bodyWidth;
        int wickWidth;
        bool outlined;
    };
    // The widths sit at the edges of the rules: 2.9 and 3.0 on either side of the change from OHLC
    // bar to candle, and 3 and 6 on either side of the outline and the wider wick.
    const std::vector<Case> cases = {
        {"2.9 px is an OHLC bar", 2.9f, true, 0, 1, false},
        {"3 px: 2 px body, 1 px wick", 3.0f, false, 2, 1, false},
        {"6 px: 4 px body, 2 px wick", 6.0f, false, 4, 2, true},
        {"12 px: 9 px body", 12.0f, false, 9, 2, true},
    };
    makeChart();
    const ChartTheme& theme = chart->parts().look.theme;
    for (const Case& c : cases) {
        const QImage image = standardCandle(0, c.width);
        // Row 35 lies between the high at y 25 and the top of the body at y 50, so it crosses the
        // wick alone.
        const PixelRun wick = firstRun(image, 35, true, ground());
        EXPECT_EQ(wick.length, c.wickWidth) << c.name;
        // Integer division places the wick: a 1 px wick starts at 50 and a 2 px wick at 49.
        EXPECT_EQ(wick.start, kCandleX - c.wickWidth / 2) << c.name;
        // Going down the wick's first column, the wick and the body form one unbroken run from the
        // high to the low.
        const PixelRun span = firstRun(image, wick.start, false, ground());
        EXPECT_EQ(span.start, 25) << c.name << ": from the high";
        EXPECT_EQ(span.start + span.length, 125) << c.name << ": to the low";
        if (c.ohlc) {
            const QRgb fill = QColor::fromRgba(theme.up).rgb();
            EXPECT_EQ(pixel(image, kCandleX, 75), fill) << c.name;
            EXPECT_EQ(pixel(image, kCandleX - 2, 100), fill) << c.name << ": open tick left";
            EXPECT_EQ(pixel(image, kCandleX - 1, 100), fill) << c.name;
            EXPECT_EQ(pixel(image, kCandleX + 1, 50), fill) << c.name << ": close tick right";
            EXPECT_EQ(pixel(image, kCandleX + 2, 50), fill) << c.name;
            // The close tick must not show on the left side, or open and close could not be told
            // apart.
            EXPECT_EQ(pixel(image, kCandleX - 1, 50), ground()) << c.name;
            continue;
        }
        const PixelRun body = firstRun(image, 75, true, ground());
        EXPECT_EQ(body.length, c.bodyWidth) << c.name;
        // A 9 px body starts at 50 - 4 = 46 and a 2 px body at 49.
        EXPECT_EQ(body.start, kCandleX - c.bodyWidth / 2) << c.name;
        // The body's left column lies outside the wick in each of these cases, so the run covers
        // the body's rows alone, from y 50 to y 99.
        const PixelRun bodyRows = firstRun(image, body.start, false, ground());
        EXPECT_EQ(bodyRows.start, 50) << c.name;
        EXPECT_EQ(bodyRows.length, 50) << c.name;
        const QRgb edge = pixel(image, body.start, 75);
        EXPECT_EQ(edge, QColor::fromRgba(c.outlined ? theme.upBorder : theme.up).rgb()) << c.name;
        // One pixel further in is already the fill, so the outline is one pixel wide. In the
        // narrow cases this column also belongs to the wick, which shows that the body is drawn
        // over it.
        EXPECT_EQ(pixel(image, body.start + 1, 75), QColor::fromRgba(theme.up).rgb()) << c.name;
    }
}

TEST_F(ChartSeriesTest, FlatAndInvertedCandlesKeepTheirExtent)
{
    makeChart();
    // Open = close: a body of one pixel row.
    for (const float width : {3.0f, 12.0f}) {
        const QImage flat = candle(candleViewport(), 105, 115, 95, 105, true, 0, width);
        // The left edge of a 2 px body is 49 and of a 9 px body 46. Both are clear of the wick, so
        // the run measures the body and not the wick crossing it.
        const int bodyLeft = kCandleX - (width < 5 ? 1 : 4);
        const PixelRun rows = firstRun(flat, bodyLeft, false, ground());
        EXPECT_EQ(rows.start, 75) << width;
        EXPECT_EQ(rows.length, 1) << width;
    }
    // Inverted axis: high at y 175, low at y 75; the wick still runs top to bottom.
    const QImage inverted = candle(candleViewport(true), 100, 115, 95, 110, true, 0, 12);
    // Column 49 belongs to the 2 px wick as well as the body, so the run goes from the low at y 75
    // to the high at y 175 without a gap.
    const PixelRun wick = firstRun(inverted, kCandleX - 1, false, ground());
    EXPECT_EQ(wick.start, 75);
    EXPECT_EQ(wick.length, 100);
}

TEST_F(ChartSeriesTest, CandleColoursByStyleAndClimaxTier)
{
    struct Case {
        const char* name;
        int style;
        int tier;
        bool up;
        std::function<uint32_t(const ChartTheme&)> body;
        std::function<uint32_t(const ChartTheme&)> wick;
        // The body's edge pixel; the pixel just outside it.
        std::function<uint32_t(const ChartTheme&)> edge;
        // Whether the pixel just outside the body has the tier's colour, which is so when the
        // climax outline grows outwards and leaves the body its size.
        bool ringOutside;
        // Whether colour still reaches three pixels out from the body, past the outline.
        bool glow;
    };
    const std::vector<Case> cases = {
        {"plain, no climax", 1, 0, true, [](auto& t) { return t.up; }, [](auto& t) { return t.upBorder; },
         [](auto& t) { return t.upBorder; }, false, false},
        {"plain down, tier 1 keeps the border wick", 1, 1, false, [](auto& t) { return t.down; },
         [](auto& t) { return t.downBorder; }, [](auto& t) { return t.climax[1]; }, true, false},
        {"tier 2 wick in its colour", 1, 2, true, [](auto& t) { return t.up; },
         [](auto& t) { return t.climax[2]; }, [](auto& t) { return t.climax[2]; }, true, false},
        {"tier 6 glows", 2, 6, true, [](auto& t) { return t.up; }, [](auto& t) { return t.climax[6]; },
         [](auto& t) { return t.climax[6]; }, true, true},
        {"climax bodies, neutral up, no outline", 3, 0, true, [](auto& t) { return t.haNeutralUpFill; },
         [](auto& t) { return t.haNeutralUpWick; }, [](auto& t) { return t.haNeutralUpFill; }, false, false},
        {"climax bodies, neutral down", 3, 0, false, [](auto& t) { return t.haNeutralDownFill; },
         [](auto& t) { return t.haNeutralDownWick; }, [](auto& t) { return t.haNeutralDownFill; }, false, false},
        {"climax bodies, tier 6 in its colour without glow", 3, 6, true, [](auto& t) { return t.climax[6]; },
         [](auto& t) { return t.climax[6]; }, [](auto& t) { return t.climax[6]; }, false, false},
    };
    makeChart();
    const ChartTheme& theme = chart->parts().look.theme;
    const auto rgb = [](uint32_t argb) { return QColor::fromRgba(argb).rgb(); };
    // 12 px: body x 46..54, rows 50..99; wick x 49..50 from y 25.
    for (const Case& c : cases) {
        // The style belongs to the chart, which all cases share, so it has to be set before each
        // candle is drawn.
        chart->setCandleStyle(c.style);
        const QImage image = standardCandle(c.tier, 12, c.up);
        // x 48 is inside the body but left of the wick, so neither the edge nor the wick can give
        // this colour.
        EXPECT_EQ(pixel(image, 48, 75), rgb(c.body(theme))) << c.name;
        // Row 35 is above the body, where the wick stands alone.
        EXPECT_EQ(pixel(image, 49, 35), rgb(c.wick(theme))) << c.name;
        EXPECT_EQ(pixel(image, 46, 75), rgb(c.edge(theme))) << c.name;
        // For tier 0 this compares with the first entry of the climax table, and the pixel must
        // not match it.
        EXPECT_EQ(pixel(image, 45, 75) == rgb(theme.climax[size_t(c.tier)]), c.ringOutside) << c.name;
        EXPECT_EQ(pixel(image, 43, 75) != ground(), c.glow) << c.name;
    }
    chart->setCandleStyle(1);
    EXPECT_EQ(standardCandle(9), standardCandle(6)) << "a tier above 6 draws as tier 6";
    // Guards the comparison above: if the tier had no effect on the drawing, tiers 9 and 6 would
    // be equal for the wrong reason.
    EXPECT_NE(standardCandle(6), standardCandle(0));
}

TEST_F(ChartSeriesTest, CandleLoopMergesBarsSharingAPixelColumn)
{
    makeChart();
    BarSeries series;
    // The widget is 800 px wide, so three bars for each column of the plot need at most 2400. This
    // leaves enough for the range to stop before the last bar.
    series.count = 2500;
    loadBars(series);
    layOut();
    const float plotWidth = chart->parts().plotGeometry.width;
    ASSERT_GT(plotWidth, 100.0f);
    // Three bars per pixel column, drawn with 4 px slots so each group is a 12 px candle.
    const int64_t count = 3 * int64_t(plotWidth);
    // The range must end before the forming bar, which the candle pass leaves out.
    ASSERT_LT(count, series.count);
    // A multiple of 3, so bars 30, 31 and 32 make up one merged group and do not straddle two.
    const int64_t group = 30;
    // A climax tier would add an outline around the body and spoil the width checks below.
    for (int64_t i = group; i < group + 3; ++i)
        ASSERT_EQ(chart->barAt(i)[chart_slot::kFlag], 0.0) << "no climax tier on the fixture bars";
    const auto price = [&](int64_t i, int slot) { return chart->barAt(i)[size_t(slot)]; };
    ChartViewport vp;
    vp.left = chart->parts().plotGeometry.left;
    vp.height = 300;
    // The fixture's prices rise, so the group's high is on its last bar and its low on its first.
    // The window leaves 2 price units free above the one and below the other.
    vp.priceTop = price(group + 2, chart_slot::kSecondaryHigh) + 2;
    vp.priceRange = float(vp.priceTop - price(group, chart_slot::kSecondaryLow) + 2);
    vp.barWidth = 4;
    const QImage image = paintWith([&](QPainter& p) {
        chart->parts().seriesPainter.paintCandleRange(p, seriesInputsOf(*chart), vp, 0, count);
    });
    // The merged candle is centred on the slot of its first bar, not on the middle of the group:
    // (30 + 0.5) * 4 = 122 px from the plot's left edge.
    const int x = int(std::lround((group + 0.5) * 4 + vp.left));
    // Inside the group's body: above its first open, below its last close.
    const int bodyRow = int(std::lround(vp.priceToY(price(group, chart_slot::kSecondaryOpen) + 0.1)));
    // The four probes hold the body to x - 4 up to x + 4, which is 9 px, with ground on both
    // sides.
    EXPECT_EQ(pixel(image, x - 5, bodyRow), ground());
    EXPECT_NE(pixel(image, x - 4, bodyRow), ground()) << "a 9 px body: three 4 px slots less the gap";
    EXPECT_NE(pixel(image, x + 4, bodyRow), ground());
    EXPECT_EQ(pixel(image, x + 5, bodyRow), ground());
    const PixelRun wick = firstRun(image, x, false, ground());
    EXPECT_EQ(wick.start, int(std::lround(vp.priceToY(price(group + 2, chart_slot::kSecondaryHigh)))))
        << "the group's high is its last bar's";
    EXPECT_EQ(wick.start + wick.length, int(std::lround(vp.priceToY(price(group, chart_slot::kSecondaryLow)))))
        << "the group's low is its first bar's";
}

TEST_F(ChartSeriesTest, CandleRangeDrawsWhatCandlesDrawnOneByOneDo)
{
    makeChart();
    BarSeries series;
    series.count = 40;
    loadBars(series);
    layOut();
    // Style 1 draws plain prices, the same ones read from the secondary slots below. With a
    // Heikin-Ashi style the two pictures would be built from different prices.
    chart->setCandleStyle(1);
    // Plain prices; bars 0..38 (the last one is the live pass's).
    const auto bar = [&](int64_t i) { return chart->barAt(i); };
    // The fractional widths matter most: the range pass has to round positions the same way as the
    // single candle does, or a column would shift by a pixel.
    for (const float slot : {3.0f, 4.5f, 5.0f, 7.3f, 12.0f}) {
        // The closes rise by 0.25 a bar, so bar 38 closes 9.5 above the first, and the window up
        // to 11 holds all the candles.
        const ChartViewport vp = pictureViewport(series.firstClose - 1.5, series.firstClose + 11, slot);
        const QImage range = paintWith([&](QPainter& p) {
            chart->parts().seriesPainter.paintCandleRange(p, seriesInputsOf(*chart), vp, 0, 39);
        });
        const QImage single = paintWith([&](QPainter& p) {
            for (int64_t i = 0; i < 39; ++i) {
                const auto b = bar(i);
                const double open = b[chart_slot::kSecondaryOpen];
                const double close = b[chart_slot::kSecondaryClose];
                // A candle whose close equals its open counts as up. The range pass has to decide
                // this the same way.
                chart->paintCandle(p, vp, i, open, b[chart_slot::kSecondaryHigh], b[chart_slot::kSecondaryLow],
                                   close, close >= open, 0, vp.barWidth);
            }
        });
        // Guards the next check, which two empty pictures would also pass.
        EXPECT_NE(range, blank(chart->width(), chart->height())) << slot;
        EXPECT_EQ(range, single) << "slot " << slot;
    }
}

TEST_F(ChartSeriesTest, TheFormingBarIsLeftToTheLivePass)
{
    struct Case {
        const char* name;
        int chartType;
        bool liveDrawn;
    };
    const std::vector<Case> cases = {
        {"candles", 0, true},
        {"line chart draws no candle", 1, false},
    };
    makeChart();
    layOut();
    BarSeries series;
    series.count = 20;
    loadBars(series);
    layOut();
    ASSERT_EQ(chart->visibleBarCount(), 20);
    // The last close is 0.25 * 19 = 4.75 above the first, well inside this window.
    const ChartViewport vp = pictureViewport(series.firstClose - 5, series.firstClose + 10);
    const auto xOf = [&](int64_t i) { return int(std::lround(vp.barToX(uint64_t(i)))); };
    const int y = int(std::lround(vp.priceToY(series.firstClose + 0.25 * 19)));
    for (const Case& c : cases) {
        chart->setChartType(c.chartType);
        const QImage picture = paintWith([&](QPainter& p) {
            chart->parts().seriesPainter.paintCandleRange(p, seriesInputsOf(*chart), vp, 0, 20);
        });
        // Bar 18 shows on the line chart too: the range pass does not look at the chart type,
        // while the live pass does.
        EXPECT_NE(pixel(picture, xOf(18), y - 1), ground()) << c.name;
        // The range given runs to 20 and so includes bar 19, yet its column stays empty from top
        // to bottom.
        EXPECT_EQ(firstRun(picture, xOf(19), false, ground()).length, 0) << c.name << ": not in the picture";
        const QImage live = paintWith([&](QPainter& p) {
            chart->parts().seriesPainter.paintLiveCandle(p, seriesInputsOf(*chart), vp);
        });
        EXPECT_EQ(firstRun(live, xOf(19), false, ground()).length > 0, c.liveDrawn) << c.name;
        EXPECT_EQ(firstRun(live, xOf(18), false, ground()).length, 0) << c.name;
    }
}

TEST_F(ChartSeriesTest, LineEndsAtTheLivePriceOnlyWhileLive)
{
    struct Case {
        const char* name;
        QString timeframe;
        int64_t lastMs;
        bool endsAtTrade;
    };
    const std::vector<Case> cases = {
        {"live chart", QStringLiteral("VOL"), kChartNowMs - 60000, true},
        {"history only", QStringLiteral("1m"), kChartNowMs - 86400000, false},
    };
    for (const Case& c : cases) {
        // The store outlives the chart, so bars from the case before must be cleared before a new
        // chart is made.
        SnapshotStore::instance().clear();
        makeChart();
        // Comes before loadCloses, which stores the bars under the timeframe the chart has at that
        // moment.
        chart->setTimeframe(c.timeframe);
        loadCloses(std::vector<double>(10, 100.0), c.lastMs);
        // Both cases get the same trade at 110. Only the live flag, checked next, decides whether
        // the line goes there.
        chart->setLastTrade(chart->symbol(), 110.0, 1.0, true);
        ASSERT_EQ(chart->parts().flags.live, c.endsAtTrade) << c.name;
        chart->setChartType(1);
        layOut();
        const ChartViewport vp = pictureViewport(90, 120, kWideSlot);
        const QImage image = paintWith([&](QPainter& p) { chart->paintLineSeries(p, vp); });
        // Halfway between the last two of ten bars. A line rising from 100 to 110 is at 105 here
        // and away from 100, and a level line is at 100 and away from 105, so exactly one of the
        // two probes can hit.
        const int xMid = int(std::lround((vp.barToX(8) + vp.barToX(9)) / 2));
        const int yRising = int(std::lround(vp.priceToY(105)));
        const int yFlat = int(std::lround(vp.priceToY(100)));
        EXPECT_EQ(pixel(image, xMid, yRising) != ground(), c.endsAtTrade) << c.name;
        EXPECT_EQ(pixel(image, xMid, yFlat) != ground(), !c.endsAtTrade) << c.name;
        EXPECT_TRUE(bluer(pixel(image, int(vp.barToX(3)), yFlat))) << c.name << ": level or rising is up";
    }
}

TEST_F(ChartSeriesTest, BaselineColoursFillsAndSegmentsAgainstTheReference)
{
    // Reference: the close of the last bar but one, 12. Segment 9 -> 14 lies mostly below
    // it, 14 -> 11 mostly above.
    makeChart();
    // The first segment has 3 units below the reference of 12 and 2 above, so it counts as down.
    // The second, from 14 to 11, has 2 above and 1 below and counts as up.
    loadCloses({9, 14, 11, 12, 11});
    chart->setChartType(3);
    layOut();
    struct Probe {
        const char* name;
        bool inverted;
        double barPosition;
        double price;
        bool up;
    };
    // Positions count in slots from the middle of bar 0. At 0.5 the line is at (9 + 14) / 2 = 11.5
    // and at 1.5 at (14 + 11) / 2 = 12.5, so those probes hit the line. At 0.1 it is at 9.5, so a
    // price of 8.5 lies below the line, away from the reference, and must be filled all the same.
    const std::vector<Probe> probes = {
        {"segment crossing upward, larger half below", false, 0.5, 11.5, false},
        {"segment crossing downward, larger half above", false, 1.5, 12.5, true},
        {"fill between the line and the reference, above it", false, 1, 13, true},
        {"fill under the reference", false, 0.1, 8.5, false},
        {"inverted: segment colour by price, not by screen", true, 1.5, 12.5, true},
        {"inverted: the part above the reference price is still up", true, 1, 15, true},
        {"inverted: below the reference price is down", true, 0.1, 10, false},
    };
    for (const Probe& p : probes) {
        chart->setScaleInverted(p.inverted);
        // Built after setScaleInverted, because the viewport takes the inversion from the chart.
        const ChartViewport vp = pictureViewport(5, 20, kWideSlot);
        ASSERT_EQ(vp.inverted, p.inverted);
        const QImage image = paintWith([&](QPainter& painter) { chart->paintLineSeries(painter, vp); });
        const int x = int(std::lround(vp.barToX(0) + p.barPosition * vp.barWidth));
        const QRgb c = pixel(image, x, int(std::lround(vp.priceToY(p.price))));
        EXPECT_TRUE(p.up ? bluer(c) : redder(c)) << p.name << " rgb " << std::hex << c;
    }
}

TEST_F(ChartSeriesTest, AreaSeriesAndAreaFillBounds)
{
    makeChart();
    loadCloses({100, 101, 102, 103, 104, 105});
    layOut();
    const ChartViewport vp = pictureViewport(90, 110, kWideSlot);
    // 100 is the lowest close, so at bars 2 to 5 this row lies under the line and any colour in it
    // comes from the fill.
    const int yUnder = int(std::lround(vp.priceToY(100)));
    const auto xOf = [&](int64_t i) { return int(std::lround(vp.barToX(uint64_t(i)))); };

    const QImage fill = paintWith([&](QPainter& p) { chart->paintAreaFill(p, vp); });
    EXPECT_TRUE(bluer(pixel(fill, xOf(4) - 1, yUnder))) << "filled up to the last bar but one";
    // Two pixels past the edge at bar 4 keeps this probe off the boundary pixel itself.
    EXPECT_EQ(pixel(fill, xOf(4) + 2, yUnder), ground()) << "the forming bar is not filled";
    EXPECT_EQ(pixel(fill, xOf(5), yUnder), ground());

    chart->setChartType(2);
    const QImage area = paintWith([&](QPainter& p) { chart->paintLineSeries(p, vp); });
    EXPECT_TRUE(bluer(pixel(area, xOf(5) - 1, yUnder))) << "the area series runs to the last bar";
    // The line is at 102 at bar 2, so 104 is above it.
    EXPECT_EQ(pixel(area, xOf(2), int(std::lround(vp.priceToY(104)))), ground()) << "nothing above the line";

    // A single bar: no line, no area, no fill.
    SnapshotStore::instance().clear();
    makeChart();
    loadCloses({100});
    layOut();
    const ChartViewport one = pictureViewport(90, 110);
    // With one bar there is no second point to draw a line to, and each of the three types has to
    // leave the image untouched.
    for (const int type : {1, 2, 3}) {
        chart->setChartType(type);
        const QImage image = paintWith([&](QPainter& p) {
            chart->paintLineSeries(p, one);
            chart->paintAreaFill(p, one);
        });
        EXPECT_EQ(image, blank(chart->width(), chart->height())) << "chart type " << type;
    }
}

TEST_F(ChartSeriesTest, SettersDropTheLayersOnlyForARealChange)
{
    struct Case {
        const char* name;
        std::function<void(ChartCanvasV3&)> act;
        bool invalidates;
    };
    ChartTheme renamed;
    // Only the name differs from the default theme. The setter must compare what affects the look,
    // or a rename would cost a full redraw.
    renamed.name = QStringLiteral("Same colours");
    ChartTheme green;
    green.up = 0xFF00FF00;
    // The cases run in order on one chart, so each "again" row depends on the row before it having
    // taken effect.
    const std::vector<Case> cases = {
        {"theme with the same look", [&](ChartCanvasV3& c) { c.setTheme(renamed); }, false},
        {"theme with another colour", [&](ChartCanvasV3& c) { c.setTheme(green); }, true},
        {"the same theme again", [&](ChartCanvasV3& c) { c.setTheme(green); }, false},
        {"chart type line", [](ChartCanvasV3& c) { c.setChartType(1); }, true},
        {"chart type line again", [](ChartCanvasV3& c) { c.setChartType(1); }, false},
        {"chart type out of range", [](ChartCanvasV3& c) { c.setChartType(4); }, false},
        {"area fill on", [](ChartCanvasV3& c) { c.setAreaFillEnabled(true); }, true},
        {"area fill on again", [](ChartCanvasV3& c) { c.setAreaFillEnabled(true); }, false},
    };
    ChartCanvasV3& c = makeChart();
    EXPECT_EQ(c.parts().look.fingerprint, chartThemeFingerprint(ChartTheme{}));
    for (const Case& k : cases) {
        const int before = c.parts().layerPictures.invalidations;
        k.act(c);
        // Checks only whether the counter moved. How many times one change drops the layers is
        // left open.
        EXPECT_EQ(c.parts().layerPictures.invalidations != before, k.invalidates) << k.name;
    }
    EXPECT_EQ(c.parts().look.theme.up, 0xFF00FF00u);
    EXPECT_EQ(c.parts().look.fingerprint, chartThemeFingerprint(green));
    // Still 1, because the out-of-range type 4 was refused.
    EXPECT_EQ(c.parts().seriesPainter.chartType(), 1);
    EXPECT_TRUE(c.parts().seriesPainter.areaFill());
}

} // namespace
} // namespace veltrane
