/*
 * Checks the axes, the grid, the label cache and the first-candle log line on a whole
 * ChartCanvasV3. chartWith brings a chart to a prepared frame, paintWith runs one of its painters
 * into a fresh image, and the tests sample pixels at places worked out from the chart's displayed
 * mapping. The fixture's clock and log text are shared state: tests that depend on time set the
 * clock themselves, and the log tests search only what was written after a remembered length.
 */
#include "charts/ChartCanvasV3.h"

#include "ChartOwnerFixture.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace veltrane {
namespace {

using testing_support::BarSeries;
using testing_support::ChartOwnerFixture;
using testing_support::kChartNowMs;
using testing_support::kMinuteMs;

constexpr int64_t kDayMs = 86'400'000;
// 2026-03-05 00:00 UTC, the day of the pinned clock.
constexpr int64_t kChartDayMs = kChartNowMs - (kChartNowMs % kDayMs);

// ---- painting on the chart ----

class ChartAxesTest : public ChartOwnerFixture {
protected:
    // The order matters: the timeframe settles before bars of that spacing are loaded, and the
    // frame is prepared last so that the visible bars and the price range already reflect them.
    ChartCanvasV3& chartWith(const QString& timeframe, const BarSeries& series)
    {
        ChartCanvasV3& c = makeChart();
        c.resize(800, 600);
        c.setTimeframe(timeframe);
        settle();
        loadBars(series);
        c.prepareFrame();
        return c;
    }

    static BarSeries dailyBars()
    {
        BarSeries series;
        // The step has to match the 1D timeframe these bars are loaded under.
        series.stepMs = kDayMs;
        // Ten days old, so the chart is not live.
        series.lastMs = kChartDayMs - 10 * kDayMs;
        series.firstClose = 5000.5;
        return series;
    }

    // Clipped to the whole image, the painter takes nothing kept from an earlier paint.
    static QImage paintWith(ChartCanvasV3& c, void (ChartCanvasV3::*painter)(QPainter&), bool clipped = false)
    {
        QImage image(c.width(), c.height(), QImage::Format_RGB32);
        // An untouched pixel therefore equals bgOf(), which is how the tests tell ink from
        // background.
        image.fill(QColor::fromRgba(c.parts().look.theme.bg));
        QPainter p(&image);
        if (clipped)
            p.setClipRect(image.rect());
        (c.*painter)(p);
        // Ends painting before the image is handed back.
        p.end();
        return image;
    }

    // The mapping of the range now displayed, so the rows computed here are the rows painted.
    static ChartViewport shown(const ChartCanvasV3& c)
    {
        return c.viewport(c.parts().timeScale.view(), c.parts().priceScale.displayLow(),
                          c.parts().priceScale.displayHigh());
    }

    // Rebuilds the axis levels from the displayed range, scale mode, percent base and tick size,
    // so that gridRows can tell where the lines fall.
    static ChartAxisScale scaleOf(const ChartCanvasV3& c)
    {
        const ChartPlotGeometry& plot = c.parts().plotGeometry;
        return ChartPriceScale::axisScale(c.parts().priceScale.displayLow(), c.parts().priceScale.displayHigh(),
                                          plot.height, plot.scaleMode, c.parts().priceScale.percentBase(),
                                          c.parts().identity.tickSize);
    }

    // Rows that carry a price grid line.
    static std::set<int> gridRows(const ChartCanvasV3& c)
    {
        // Levels that round to the same pixel row count once in the set.
        const ChartViewport vp = shown(c);
        const ChartAxisScale scale = scaleOf(c);
        std::set<int> rows;
        for (int i = 0; i < scale.count; ++i)
            rows.insert(int(std::lround(vp.priceToY(scale.levels[std::size_t(i)].price))));
        return rows;
    }

    static QRgb bgOf(const ChartCanvasV3& c) { return QColor::fromRgba(c.parts().look.theme.bg).rgb(); }

    // Rounds down to the pixel column that contains the bar's position.
    static int pixelColumnOfBar(const ChartCanvasV3& c, uint64_t bar)
    {
        return int(std::floor(shown(c).barToX(bar)));
    }
};

// The time labels are kept as the pixels they left while the bars under them stay; bars
// of other days relabel the same places.
TEST_F(ChartAxesTest, TimeLabelsKeptFromAnEarlierPaintAreThoseDrawnAndOtherDaysRelabelThem)
{
    ChartCanvasV3& c = chartWith(QStringLiteral("1D"), dailyBars());
    // The clipped paint is the reference, drawn without kept pixels. The next paint, unclipped,
    // may keep its labels, and the one after that may copy them; both must match the reference.
    const QImage drawn = paintWith(c, &ChartCanvasV3::drawAxesAndCrosshair, true);
    EXPECT_EQ(paintWith(c, &ChartCanvasV3::drawAxesAndCrosshair), drawn) << "kept";
    EXPECT_EQ(paintWith(c, &ChartCanvasV3::drawAxesAndCrosshair), drawn) << "copied";

    BarSeries earlier = dailyBars();
    // Moves all bars back 40 days with the same spacing, so only the dates in the labels change.
    earlier.lastMs -= 40 * kDayMs;
    loadBars(earlier);
    c.prepareFrame();
    ASSERT_EQ(c.visibleBarCount(), 50) << "the labels stand where they stood";
    // Painted before the clipped reference, so labels wrongly kept from the earlier dates would
    // show up here.
    const QImage shown = paintWith(c, &ChartCanvasV3::drawAxesAndCrosshair);
    const QImage relabelled = paintWith(c, &ChartCanvasV3::drawAxesAndCrosshair, true);
    // Proves that the dates did change the picture; otherwise the equality that follows would say
    // nothing.
    EXPECT_NE(relabelled, drawn);
    EXPECT_EQ(shown, relabelled);
}

TEST_F(ChartAxesTest, PaintersDrawNothingWithoutBars)
{
    ChartCanvasV3& c = makeChart();
    c.resize(800, 600);
    // The frame is prepared although no bars were loaded, so the painters meet a laid-out but
    // empty chart.
    c.prepareFrame();
    for (auto painter : {&ChartCanvasV3::drawGrid, &ChartCanvasV3::drawAxesAndCrosshair,
                         &ChartCanvasV3::drawHeaderBand}) {
        const QImage image = paintWith(c, painter);
        // Same size and format as the painted image, so the comparison comes down to the pixels.
        QImage blank(image.size(), image.format());
        blank.fill(QColor::fromRgba(c.parts().look.theme.bg));
        EXPECT_EQ(image, blank);
    }
}

TEST_F(ChartAxesTest, SessionShadingCoversOnlyBarsOutsideRegularHoursOfIntradayCharts)
{
    // 50 one-minute bars ending 09:50 New York time: 29 before the 09:30 open, 21 after.
    BarSeries minutes;
    minutes.lastMs = kChartNowMs + 20 * kMinuteMs;
    // Moves the clock half a minute past the last bar's time before the chart is made, so no bar
    // lies in the future.
    clockMs = minutes.lastMs + 30'000;
    ChartCanvasV3& c = chartWith(QStringLiteral("1m"), minutes);
    ASSERT_EQ(c.parts().workspaceBuild.loadedBars(), 50);
    ASSERT_EQ(c.visibleBarCount(), 50);
    const std::set<int> rows = gridRows(c);
    int row = int(c.parts().plotGeometry.top) + 2;
    // Looks for a row with no grid line on it or directly above it, where only the shade can
    // colour a pixel.
    while (rows.count(row) != 0 || rows.count(row - 1) != 0)
        ++row;
    const QImage intraday = paintWith(c, &ChartCanvasV3::drawGrid);
    ChartAxesPainter axes;
    // The expected colour comes from a separate painter given the chart's theme, not from the
    // chart's own painter.
    const QRgb shade = QColor::fromRgba(axes.sessionShadeColor(ChartLook{c.parts().look.theme})).rgb();
    ASSERT_NE(shade, bgOf(c));
    // The first bar is 09:01, so bar 10 is 09:11, before the open, and bar 40 is 09:41, after it.
    EXPECT_EQ(intraday.pixel(pixelColumnOfBar(c, 10), row), shade);
    EXPECT_EQ(intraday.pixel(pixelColumnOfBar(c, 40), row), bgOf(c));

    // Daily bars sit outside regular hours too, but are never shaded.
    ChartCanvasV3& daily = chartWith(QStringLiteral("1D"), dailyBars());
    ASSERT_EQ(daily.visibleBarCount(), 50);
    const std::set<int> dailyRows = gridRows(daily);
    row = int(daily.parts().plotGeometry.top) + 2;
    while (dailyRows.count(row) != 0)
        ++row;
    const QImage image = paintWith(daily, &ChartCanvasV3::drawGrid);
    EXPECT_EQ(image.pixel(pixelColumnOfBar(daily, 10), row), bgOf(daily));
}

// The bars carry a smoothed close and a traded one, and the previous-close line has to stand at
// the traded one.
TEST_F(ChartAxesTest, GridLinesAndPreviousCloseUseTheTradedClose)
{
    ChartCanvasV3& c = chartWith(QStringLiteral("1D"), dailyBars());
    const int64_t n = c.parts().workspaceBuild.loadedBars();
    ASSERT_EQ(n, 50);
    const QImage image = paintWith(c, &ChartCanvasV3::drawGrid);
    const ChartViewport vp = shown(c);
    const std::set<int> rows = gridRows(c);
    ASSERT_GE(rows.size(), 3u);
    // Sampled at bar 1 because the vertical grid line at bar 0 would ink every row of its column.
    const int column = pixelColumnOfBar(c, 1);

    for (const int row : rows)
        EXPECT_NE(image.pixel(column, row), bgOf(c)) << "price grid row " << row;

    // The bar before the last one is the previous close; the last bar is n - 1.
    const double traded = c.barAt(n - 2)[chart_slot::kSecondaryClose];
    const double smoothed = c.barAt(n - 2)[chart_slot::kClose];
    const int tradedRow = int(std::lround(vp.priceToY(traded)));
    const int smoothedRow = int(std::lround(vp.priceToY(smoothed)));
    // The two closes must fall on different rows, both free of price grid lines, or the pixel
    // checks could not tell which close was used.
    ASSERT_NE(tradedRow, smoothedRow);
    ASSERT_EQ(rows.count(tradedRow) + rows.count(smoothedRow), 0u);
    EXPECT_NE(image.pixel(column, tradedRow), bgOf(c));
    EXPECT_EQ(image.pixel(column, smoothedRow), bgOf(c));

    // Bar grid: a vertical line at the first bar; none a bar later.
    const int clearRow = tradedRow + 3;
    ASSERT_EQ(rows.count(clearRow), 0u);
    EXPECT_NE(image.pixel(int(std::lround(vp.barToX(0))), clearRow), bgOf(c));
    EXPECT_EQ(image.pixel(int(std::lround(vp.barToX(1))), clearRow), bgOf(c));
}

TEST_F(ChartAxesTest, LastPriceOutsideTheRangePinsItsLineAndTag)
{
    const struct {
        const char* name;
        double priceOverHigh;
        bool above;
        bool up;
    } cases[] = {
        {"above the range", 100.0, true, true},
        {"below the range", -100.0, false, false},
    };
    for (const auto& tc : cases) {
        ChartCanvasV3& c = chartWith(QStringLiteral("1D"), dailyBars());
        ASSERT_FALSE(c.isLive()) << tc.name;
        const double low = c.parts().priceScale.displayLow();
        const double high = c.parts().priceScale.displayHigh();
        // The offset is signed: the trade lands 100 above the displayed high or 100 below the
        // displayed low.
        c.setLastTrade(c.symbol(), tc.above ? high + tc.priceOverHigh : low + tc.priceOverHigh, 1, true);
        // Makes sure the trade was taken; without a last price there would be no line or tag to
        // look for.
        ASSERT_GT(c.parts().liveFeed.lastPrice, 0) << tc.name;
        const QImage image = paintWith(c, &ChartCanvasV3::drawAxesAndCrosshair);
        const ChartPlotGeometry& plot = c.parts().plotGeometry;
        const float top = plot.top;
        const float bottom = plot.top + plot.height;

        // The line is held one pixel inside the plot's edge. Three rows further in must be
        // background again.
        const int lineRow = int(std::lround(tc.above ? top + 1 : bottom - 1));
        EXPECT_NE(image.pixel(int(plot.left) + 1, lineRow), bgOf(c)) << tc.name;
        EXPECT_EQ(image.pixel(int(plot.left) + 1, lineRow + (tc.above ? 3 : -3)), bgOf(c)) << tc.name;

        // The tag's centre is held 8 pixels inside the edge, further in than the line.
        const int tagCentre = int(std::lround(tc.above ? top + 8 : bottom - 8));
        const QRgb tagColour = QColor::fromRgba(tc.up ? c.parts().look.theme.up : c.parts().look.theme.down).rgb();
        EXPECT_EQ(image.pixel(c.width() - 2, tagCentre), tagColour) << tc.name;
        // 65 columns from the right edge is already left of the tag.
        EXPECT_EQ(image.pixel(c.width() - 65, tagCentre), bgOf(c)) << tc.name;
    }
}

TEST_F(ChartAxesTest, PriceLabelsEndSixPixelsLeftOfTheRightEdge)
{
    ChartCanvasV3& c = chartWith(QStringLiteral("1D"), dailyBars());
    const QImage image = paintWith(c, &ChartCanvasV3::drawHeaderBand);
    const ChartViewport vp = shown(c);
    const ChartAxisScale scale = scaleOf(c);
    ASSERT_GE(scale.count, 3);
    // The text baseline sits 3.5 pixels below the level: a level at row 300.2 gives 303.7, rounded
    // to 304, and rows 295 to 304 are searched.
    const int baseline = int(std::lround(vp.priceToY(scale.levels[1].price) + 3.5f));
    int inked = 0;
    int inkedPastEnd = 0;
    for (int y = baseline - 9; y <= baseline; ++y) {
        for (int x = c.width() - 70; x < c.width(); ++x) {
            if (image.pixel(x, y) == bgOf(c))
                continue;
            ++inked;
            // In a chart 800 wide, columns 795 to 799 have to stay empty.
            if (x > c.width() - 6)
                ++inkedPastEnd;
        }
    }
    // Guards against a pass on a label that was never drawn.
    EXPECT_GT(inked, 10);
    EXPECT_EQ(inkedPastEnd, 0);
}

// Each chart is painted twice, so a line written on every paint would be counted as two.
TEST_F(ChartAxesTest, TimeToFirstCandleIsLoggedOnceAndOnlyWithAStartTime)
{
    const struct {
        const char* name;
        int64_t startMs;
        bool logs;
    } cases[] = {
        {"GPU start time given", kChartNowMs - 250, true},
        {"raster path has none", 0, false},
    };
    for (const auto& tc : cases) {
        ChartCanvasV3& c = chartWith(QStringLiteral("1D"), dailyBars());
        c.steer().firstCandle.stampStart(tc.startMs);
        // Remembers the log's length so that lines from earlier charts are not counted.
        const std::size_t from = logText().size();
        paintWith(c, &ChartCanvasV3::drawAxesAndCrosshair);
        paintWith(c, &ChartCanvasV3::drawAxesAndCrosshair);
        const std::string written = logText().substr(from);
        int lines = 0;
        for (std::size_t at = written.find("time-to-first-candle"); at != std::string::npos;
             at = written.find("time-to-first-candle", at + 1))
            ++lines;
        EXPECT_EQ(lines, tc.logs ? 1 : 0) << tc.name;
        // The clock stands still during the paints, so a start 250 ms before it yields exactly
        // 250ms. The comparison also demands that the text is absent when there is no start.
        EXPECT_EQ(written.find("chartv3 [ES]: time-to-first-candle 250ms") != std::string::npos, tc.logs)
            << tc.name;
        // The first candle counts as seen even when there was no start time to log.
        EXPECT_TRUE(c.parts().firstCandle.seen()) << tc.name;
    }
}

// The GPU canvas renders the scene itself; the raster path's paint runs it inside its own.
TEST_F(ChartAxesTest, TheFirstSceneRenderStartsTheTimeToTheFirstCandle)
{
    const auto linesIn = [](const std::string& written) {
        int lines = 0;
        for (std::size_t at = written.find("time-to-first-candle"); at != std::string::npos;
             at = written.find("time-to-first-candle", at + 1))
            ++lines;
        return lines;
    };
    ChartCanvasV3& gpu = makeChart();
    gpu.resize(800, 600);
    gpu.setTimeframe(QStringLiteral("1D"));
    settle();
    const std::size_t from = logText().size();
    // Only the log and the first-candle state are checked, so the image is left unfilled.
    QImage image(gpu.width(), gpu.height(), QImage::Format_RGB32);
    {
        QPainter p(&image);
        // Rendering without bars starts the measurement but does not end it.
        gpu.renderScene(p);
    }
    EXPECT_FALSE(gpu.parts().firstCandle.seen()) << "no bars yet";
    // The clock moves between that first render and the first one with bars, and this gap is the
    // time to be logged.
    clockMs += 250;
    loadBars(dailyBars());
    for (int frame = 0; frame < 2; ++frame) {
        QPainter p(&image);
        gpu.renderScene(p);
        // Moves the clock on after each render, so a measurement restarted or repeated by the
        // second one could not pass unnoticed.
        clockMs += 100;
    }
    const std::string written = logText().substr(from);
    EXPECT_EQ(linesIn(written), 1) << written;
    EXPECT_NE(written.find("chartv3 [ES]: time-to-first-candle 250ms"), std::string::npos) << written;

    ChartCanvasV3& raster = chartWith(QStringLiteral("1D"), dailyBars());
    const std::size_t rasterFrom = logText().size();
    // grab() paints the widget through the raster path, twice, to show that neither paint logs.
    raster.grab();
    raster.grab();
    EXPECT_TRUE(raster.parts().firstCandle.seen());
    EXPECT_EQ(linesIn(logText().substr(rasterFrom)), 0) << "the raster path has no start";
}

TEST_F(ChartAxesTest, LabelCacheHitsByVariantAndTextAndDropsWholePast768)
{
    ChartCanvasV3& c = makeChart();
    const SkFont font = ChartLabelCache::font(0);
    // The width is copied out because later calls may drop the cached entry it came from.
    const float width = c.labelBlob(font, 0, QStringLiteral("5012.25")).width;
    EXPECT_GT(width, 0.0f);
    EXPECT_EQ(c.labelBlob(font, 0, QStringLiteral("5012.25")).width, width);
    EXPECT_EQ(c.parts().axes.labelCount(), 1);
    // The same text under another variant is an entry of its own.
    c.labelBlob(ChartLabelCache::font(1), 1, QStringLiteral("5012.25"));
    EXPECT_EQ(c.parts().axes.labelCount(), 2);

    const ChartCanvasV3::LabelBlob& empty = c.labelBlob(font, 0, QString());
    EXPECT_TRUE(empty.blob.text().isEmpty());
    EXPECT_EQ(empty.width, 0.0f);

    // Starts at the current count, so the cache ends at 769 whether or not the empty text took a
    // place. The numbers differ from the texts already used, so each one adds an entry.
    for (int i = int(c.parts().axes.labelCount()); i < 769; ++i)
        c.labelBlob(font, 0, QString::number(i));
    EXPECT_EQ(c.parts().axes.labelCount(), 769);
    // A hit leaves the cache alone even when it is over the limit.
    c.labelBlob(font, 0, QStringLiteral("5012.25"));
    EXPECT_EQ(c.parts().axes.labelCount(), 769);
    // A miss with more than 768 entries empties the cache first and then stores the new label,
    // which leaves 1.
    c.labelBlob(font, 0, QStringLiteral("one more"));
    EXPECT_EQ(c.parts().axes.labelCount(), 1);
}

} // namespace
} // namespace veltrane
