// Marks placed at the exact time of an event inside its bar: the replay film's fills and
// moves, hidden until the replay clock reaches them, and the journal trade shown on the
// chart with its excursion band, fills and result.
#include "ChartOwnerFixture.h"

#include "PaintedTextCheck.h"

#include "charts/ChartPaint.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace veltrane {
namespace {

using testing_support::BarSeries;
using testing_support::ChartOwnerFixture;
using testing_support::matchPaintedText;
using testing_support::monoFontAt;

// Source-over blending onto an opaque background, one channel at a time: top * a + bottom * (1 -
// a), rounded, with the result's alpha forced to 0xFF. With alpha 0xCC, a is 204 / 255 = 0.8, so a
// channel of 255 over 0 gives 204. It lets a case work out the pixel a translucent colour should
// leave.
uint32_t overBackground(uint32_t background, uint32_t argb)
{
    const double a = double(argb >> 24) / 255.0;
    const auto channel = [a](int top, int bottom) { return int(std::lround(top * a + bottom * (1 - a))); };
    return 0xFF000000u | uint32_t(channel(qRed(argb), qRed(background)) << 16)
        | uint32_t(channel(qGreen(argb), qGreen(background)) << 8)
        | uint32_t(channel(qBlue(argb), qBlue(background)));
}

// The largest difference among red, green and blue; alpha is ignored. Taking the largest rather
// than the sum keeps a tolerance of 1 or 2 meaning that no single channel is off by more than a
// rounding step.
int channelDistance(QRgb pixel, uint32_t argb)
{
    return std::max({std::abs(qRed(pixel) - qRed(argb)), std::abs(qGreen(pixel) - qGreen(argb)),
                     std::abs(qBlue(pixel) - qBlue(argb))});
}

class ChartFilmMarksTest : public ChartOwnerFixture {
protected:
    // 50 one-minute bars (5000 up by a tick a bar) on a 640 x 400 raster chart.
    ChartCanvasV3& shownChart(const BarSeries& bars = BarSeries{})
    {
        // Kept in the member because the cases take their event times from it through timeMsOf; it
        // must describe the same bars that are loaded below.
        series = bars;
        // A case's history must not merge into the next one's.
        SnapshotStore::instance().clear();
        ChartCanvasV3& c = makeShownRasterChart(QSize(640, 400));
        loadBars(series);
        // Positions are read from what the last frame laid out, so the frames must settle before a
        // case asks for a viewport or a place in a bar.
        settleFrames(c);
        return c;
    }

    // One painter of the chart alone over the theme's background.
    static QImage paintedAlone(ChartCanvasV3& c, const std::function<void(QPainter&)>& paint)
    {
        // Painting on a fresh image leaves out candles, grid and every other layer, so a pixel
        // that differs from the background can only come from the painter under test.
        QImage image(c.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor::fromRgba(c.parts().look.theme.bg));
        QPainter painter(&image);
        paint(painter);
        return image;
    }

    // Flooring picks the pixel that contains the point, so 10.9 reads column 10. The point must
    // lie inside the image.
    static QRgb at(const QImage& image, double x, double y) { return image.pixel(int(std::floor(x)), int(std::floor(y))); }

    // A snapshot of the current time view and displayed price range. It goes stale when the view
    // moves, so take it after the last zoom and settled frame.
    ChartViewport viewportNow(const ChartCanvasV3& c) const
    {
        return c.viewport(c.parts().timeScale.view(), c.parts().priceScale.displayLow(),
                          c.parts().priceScale.displayHigh());
    }

    // Where the chart's marks place a time, over what its last frame laid out.
    float xInBar(const ChartCanvasV3& c, int64_t timeMs) const
    {
        // The answer is NaN when the time has no bar or its bar is out of view, so callers test
        // for that before doing arithmetic with it.
        return c.parts().workspaceBuild.barTimes().xInBar(timeMs, viewportNow(c), c.parts().frameLayout.firstVisibleBar,
                                                          c.visibleBarCount());
    }

    BarSeries series;
};

TEST_F(ChartFilmMarksTest, ATimeSitsInsideItsBarInProportionToTheBarsLength)
{
    struct Case {
        const char* name;
        int64_t stepMs;
        int bar;
        int64_t intoMs;
        double slotOffset; // in bar widths from the bar's centre; NaN for no position
    };
    const double none = std::numeric_limits<double>::quiet_NaN();
    // The offset is the time into the bar divided by the bar's length, less a half. 90 s of 120 s
    // gives 0.75 - 0.5 = 0.25. The last bar has no successor to measure its length by: 30 s into
    // it gives 0 as for a one-minute bar, where a length of 120 s would give -0.25.
    const std::vector<Case> cases = {
        {"at the open: the left slot edge", 60'000, 20, 0, -0.5},
        {"30 s into a one-minute bar: its centre", 60'000, 20, 30'000, 0.0},
        {"90 s into a two-minute bar", 120'000, 20, 90'000, 0.25},
        {"past the bar's length: the right edge", 60'000, 20, 59'999, 0.5 - 1.0 / 60'000},
        {"the last bar counts one minute", 120'000, 49, 30'000, 0.0},
        {"before the first bar: nowhere", 60'000, 0, -1, none},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        BarSeries bars;
        bars.stepMs = k.stepMs;
        ChartCanvasV3& c = shownChart(bars);
        const float x = xInBar(c, series.timeMsOf(k.bar) + k.intoMs);
        // NaN compares unequal to everything, itself included, so a missing position needs its own
        // check and cannot go through EXPECT_NEAR.
        if (std::isnan(k.slotOffset)) {
            EXPECT_TRUE(std::isnan(x)) << x;
            continue;
        }
        const ChartViewport vp = viewportNow(c);
        EXPECT_NEAR(x, vp.barToX(uint64_t(k.bar)) + k.slotOffset * vp.barWidth, 0.01);
    }
}

TEST_F(ChartFilmMarksTest, ATimeWhoseBarIsOutOfViewHasNoPlace)
{
    ChartCanvasV3& c = shownChart();
    // The zoom leaves bar 5 loaded but off screen, which separates a bar out of view from a time
    // that has no bar at all.
    ASSERT_TRUE(c.zoomToTimeRange(series.timeMsOf(30), series.timeMsOf(40)));
    settleFrames(c);
    EXPECT_TRUE(std::isnan(xInBar(c, series.timeMsOf(5))));
    EXPECT_FALSE(std::isnan(xInBar(c, series.timeMsOf(35))));
}

TEST_F(ChartFilmMarksTest, FilmFillsAreOutlinedTrianglesWithTheirQuantityRevealedByTheReplayClock)
{
    ChartCanvasV3& c = shownChart();
    // Half a minute into a one-minute bar is the bar's centre, so barToX gives the mark's x below
    // without any offset.
    const int64_t buyMs = series.timeMsOf(20) + 30'000;
    const int64_t sellMs = series.timeMsOf(30) + 30'000;
    c.setReplayFillMarks({{buyMs, 5004.0, 3, true}, {sellMs, 5008.0, 1, false}});
    // Read after the marks are set, so that the counts below measure only what the clock changes.
    const uint64_t generation = c.parts().overlays.trading.generation();
    // A clock equal to the fill's time already reveals it. The generation rises by one because the
    // revealed count went from 0 to 1; one millisecond later the count is still 1 and the
    // generation stays.
    c.setReplayClock(buyMs);
    EXPECT_EQ(c.parts().overlays.film.revealedCount(), 1);
    EXPECT_EQ(c.parts().overlays.trading.generation(), generation + 1);
    c.setReplayClock(buyMs + 1);
    EXPECT_EQ(c.parts().overlays.trading.generation(), generation + 1) << "the same marks revealed: no repaint";

    const ChartViewport vp = viewportNow(c);
    const uint32_t bg = c.parts().look.theme.bg;
    const auto fills = [&c](QPainter& p) { c.paintFilmFills(p); };
    QImage image = paintedAlone(c, fills);
    const float buyX = vp.barToX(20);
    const float buyY = vp.priceToY(5004.0);
    const float sellX = vp.barToX(30);
    const float sellY = vp.priceToY(5008.0);
    // The buy's base runs 10.2 px under its price; its quantity is written below it.
    EXPECT_NE(at(image, buyX, buyY + 10.2), bg | 0xFF000000u);
    // This probe lies 1.7 px inside the base line, so it would catch a triangle painted solid.
    EXPECT_EQ(at(image, buyX, buyY + 8.5), bg | 0xFF000000u) << "outlined, not filled";
    const SkFont font = monoFontAt(8.5f);
    const float width = measureTextSk(font, "3");
    EXPECT_TRUE(matchPaintedText(image, QStringLiteral("3"), buyX - width / 2, buyY + 19.2f, font,
                                 QColor::fromRgba(withAlpha(c.parts().look.theme.up, 0x66)), QColor::fromRgba(bg))
                    .found());
    EXPECT_EQ(at(image, sellX, sellY - 10.2), bg | 0xFF000000u) << "after the replay clock: hidden";

    c.setReplayClock(sellMs);
    EXPECT_EQ(c.parts().overlays.film.revealedCount(), 2);
    image = paintedAlone(c, fills);
    EXPECT_NE(at(image, sellX, sellY - 10.2), bg | 0xFF000000u) << "the sell points down from above its price";
    // The rows from 13 to 22 px above the price lie beyond the triangle's base, where a number
    // over a sell would stand.
    for (int dy = 11; dy <= 20; ++dy)
        EXPECT_EQ(at(image, sellX, sellY - dy - 2), bg | 0xFF000000u) << "a quantity of 1 has no number";
}

TEST_F(ChartFilmMarksTest, FilmMarksAreDotsOnStemsInTheColourOfTheirKind)
{
    ChartCanvasV3& c = shownChart();
    const ChartTheme& theme = c.parts().look.theme;
    struct Case {
        int kind;
        uint32_t colour;
    };
    const std::vector<Case> cases = {{0, theme.accent}, {1, theme.up}, {2, theme.down}, {3, theme.fgMuted}};
    QList<FilmMark> marks;
    // Bars 10, 18, 26 and 34 keep the marks far enough apart that one cannot colour another's
    // probe. The half minute puts each on its bar's centre.
    for (const Case& k : cases)
        marks.append({series.timeMsOf(10 + 8 * k.kind) + 30'000, k.kind});
    // The case has set no replay clock at this point, and all four marks are expected to show; the
    // clock set further down is what hides them.
    c.setReplayMoveMarks(marks);
    const QImage image = paintedAlone(c, [&c](QPainter& p) { c.paintFilmMarks(p); });
    const ChartViewport vp = viewportNow(c);
    const float top = c.parts().plotGeometry.top;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        const float x = vp.barToX(uint64_t(10 + 8 * k.kind));
        // The dot is painted at alpha 0xCC, so the expected pixel is the kind's colour blended
        // over the background. A distance of 2 allows for rounding in the premultiplied image.
        EXPECT_LE(channelDistance(at(image, x, top + 9), overBackground(theme.bg, withAlpha(k.colour, 0xCC))), 2);
        EXPECT_NE(at(image, x, top + 17), theme.bg | 0xFF000000u) << "the stem";
        EXPECT_EQ(at(image, x, top + 23), theme.bg | 0xFF000000u) << "the stem ends at 21";
    }
    // The open of bar 10 is 30 s before the earliest mark, so the whole image must equal one on
    // which nothing was painted.
    c.setReplayClock(series.timeMsOf(10));
    EXPECT_EQ(paintedAlone(c, [&c](QPainter& p) { c.paintFilmMarks(p); }),
              paintedAlone(c, [](QPainter&) {}))
        << "every mark is later than the clock";
}

TEST_F(ChartFilmMarksTest, TheTradeOverlayShowsItsExcursionBandFillsAndNetResult)
{
    struct Case {
        const char* name;
        int openBar;
        double net;
        const char* text;
        bool up;
        bool bandFromLeftEdge;
    };
    // The amount is written in whole dollars with the sign before the dollar sign, so -1234.4
    // reads -$1234, and the sign also picks the colour. An openBar of -1 stands for an entry at
    // bar 5 with the view zoomed to bars 30 to 45.
    const std::vector<Case> cases = {
        {"a loss of 1234.4 dollars", 20, -1234.4, "-$1234", false, false},
        {"a win", 20, 250.0, "+$250", true, false},
        {"opened left of the view", -1, 75.0, "", true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ChartCanvasV3& c = shownChart();
        if (k.openBar < 0) {
            ASSERT_TRUE(c.zoomToTimeRange(series.timeMsOf(30), series.timeMsOf(45)));
            settleFrames(c);
        }
        ChartTradeOverlay trade;
        trade.tradeId = 7;
        trade.entryMs = series.timeMsOf(k.openBar < 0 ? 5 : k.openBar);
        trade.exitMs = series.timeMsOf(40);
        trade.mfePrice = 5008.0;
        trade.maePrice = 5003.0;
        trade.netPnl = k.net;
        trade.shown = true;
        trade.fills = {{trade.entryMs, 5004.0, true, true}, {trade.exitMs, 5006.0, false, false}};
        c.setTradeOverlay(trade);
        const ChartTheme& theme = c.parts().look.theme;
        const QImage image = paintedAlone(c, [&c](QPainter& p) { c.paintTradeOverlay(p); });
        const ChartViewport vp = viewportNow(c);
        const ChartPlotGeometry& plot = c.parts().plotGeometry;
        // Entry and exit fall exactly on a bar's open, which is the left edge of its slot, hence
        // half a bar width off the centre. An entry left of the view has no x, so the band starts
        // at the plot's edge instead.
        const float x0 = k.bandFromLeftEdge ? plot.left : vp.barToX(uint64_t(k.openBar)) - vp.barWidth / 2;
        const float x1 = vp.barToX(40) - vp.barWidth / 2;
        // 5005.5 is midway between the two excursions and between the fills: the buy hangs below
        // 5004 and the sell stands above 5006, so neither triangle covers the band at this height.
        const float midY = vp.priceToY(5005.5);

        const uint32_t band = overBackground(theme.bg, withAlpha(theme.accent, 0x1E));
        EXPECT_LE(channelDistance(at(image, x0 + 2, midY), band), 1) << "the band starts at the open";
        EXPECT_LE(channelDistance(at(image, x1 - 2, midY), band), 1);
        EXPECT_EQ(at(image, x1 + 2, midY), theme.bg | 0xFF000000u) << "and ends at the close";
        // A line at each excursion: blue at the MFE, red at the MAE.
        const QRgb mfe = at(image, (x0 + x1) / 2, std::round(vp.priceToY(5008.0)) + 0.5f);
        const QRgb mae = at(image, (x0 + x1) / 2, std::round(vp.priceToY(5003.0)) + 0.5f);
        // The margin of 40 over the band's own channel makes sure a line is there, since the band
        // alone already tints the background.
        EXPECT_GT(qBlue(mfe), qBlue(band) + 40) << std::hex << mfe;
        EXPECT_GT(qRed(mae), qRed(band) + 40) << std::hex << mae;
        EXPECT_LT(qRed(mfe), qBlue(mfe));
        EXPECT_LT(qBlue(mae), qRed(mae));
        // The exit, a sell, points down from 3 px above its price; it is outlined.
        const float exitY = vp.priceToY(5006.0);
        EXPECT_NE(at(image, x1, exitY - 11), band);
        // Both probes share a row, one inside the triangle and one well to its left. Equal pixels
        // mean the band shows through the middle. The inner probe stays 1 px left of the close,
        // where the band still runs.
        EXPECT_EQ(at(image, x1 - 1, exitY - 9), at(image, x1 - 12, exitY - 9)) << "outlined";

        if (k.bandFromLeftEdge)
            continue; // no open in view: no result box
        const SkFont font = monoFontAt(9.5f);
        const float width = measureTextSk(font, k.text);
        // The text is centred on the open but kept 2 px inside the plot on either side. The left
        // limit is applied first and the right one last, so the right one wins if the plot is too
        // narrow for both.
        const float textX = std::min(std::max(x0 - width / 2, plot.left + 2), plot.left + plot.width - width - 2);
        const float baseline = plot.top + 12;
        // The box's colour is taken from the painted image beside the text, so the text is matched
        // against its real backdrop and not the theme's background.
        const QColor box = QColor::fromRgb(at(image, textX - 2, baseline - 8));
        EXPECT_TRUE(matchPaintedText(image, QString::fromLatin1(k.text), textX, baseline, font,
                                     QColor::fromRgba(k.up ? theme.up : theme.down), box)
                        .found());
        // The entry, a buy, is filled and points up from under its price.
        const float entryY = vp.priceToY(5004.0);
        EXPECT_NE(at(image, x0, entryY + 7), band) << "the entry is filled";
    }
}

TEST_F(ChartFilmMarksTest, NothingShownOrNothingReadableDrawsNothing)
{
    ChartCanvasV3& c = shownChart();
    const QImage blank = paintedAlone(c, [](QPainter&) {});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The times, prices and fill are all valid and lie in view; only shown is left at its default,
    // so that flag alone must keep the trade off the chart.
    ChartTradeOverlay hidden;
    hidden.entryMs = series.timeMsOf(10);
    hidden.exitMs = series.timeMsOf(20);
    hidden.mfePrice = 5008;
    hidden.maePrice = 5003;
    hidden.fills = {{series.timeMsOf(10), 5004.0, true, true}};
    c.setTradeOverlay(hidden);
    c.setReplayFillMarks({{series.timeMsOf(10), nan, 2, true}});
    // One millisecond before the first bar there is no bar to hold the mark, so it gets no
    // position and must be skipped.
    c.setReplayMoveMarks({{series.timeMsOf(0) - 1, 1}});
    EXPECT_TRUE(c.parts().overlays.film.fills().isEmpty()) << "a fill without a readable price is not kept";
    const auto all = [&c](QPainter& p) {
        c.paintFilmFills(p);
        c.paintFilmMarks(p);
        c.paintTradeOverlay(p);
    };
    // Compared pixel for pixel with no tolerance, so even a faint stray mark from one of the three
    // painters fails the case.
    EXPECT_EQ(paintedAlone(c, all), blank);
    c.setTradeOverlay({});
    EXPECT_EQ(paintedAlone(c, all), blank);
}

} // namespace
} // namespace veltrane
