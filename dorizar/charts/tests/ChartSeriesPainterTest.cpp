/*
 * Tests the series painter without a chart widget: its style settings, the choice behind a type
 * chip, and the candle and line passes. Small bar sets with known closes go in through an Inputs
 * value, the painter draws into a 200 x 200 image, and the tests look for pixels that differ from
 * the ground. The forming bar is split between two passes: the range pass leaves it out and the
 * live pass draws it. Each painting test therefore checks both where something was drawn and where
 * nothing was.
 */
#include "charts/ChartSeriesPainter.h"
#include "ChartPainterTestSupport.h"

#include "charts/ChartLiveBar.h"
#include "ui/ChartTheme.h"
#include "veltrane/chart_v2.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace veltrane {
namespace {

// Bars with these closes (plain and Heikin-Ashi alike, open = close, high/low 0.5 away).
struct SeriesPainterBars {
    // The result points into this vector, so the vector must not grow after construction, and the
    // object must live as long as any Inputs made from it.
    std::vector<ChartV2Bar> bars;
    ChartV2Result result{};

    explicit SeriesPainterBars(const std::vector<double>& closes)
    {
        for (size_t i = 0; i < closes.size(); ++i) {
            const double c = closes[i];
            // The two price groups differ in order: the first is c, high, low, c, the second c, c,
            // high, low. Bar times are 60 apart. Everything is set by position, so a new field in
            // ChartV2Bar means checking this line.
            bars.push_back(ChartV2Bar{int64_t(i) * 60, c, c + 0.5, c - 0.5, c, c, c, c + 0.5, c - 0.5, 100, 50, 50, 0});
        }
        // Taken after the loop, because push_back can move the storage and would leave an earlier
        // pointer dangling.
        result.bars = bars.data();
        result.bar_count = bars.size();
    }
};

// The plot under the painter test viewport.
constexpr ChartPlotGeometry kSeriesPainterPlot{0, 0, 200, 200, 0, false};

QImage seriesPainterImage(const ChartTheme& theme)
{
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromRgba(theme.bg));
    return image;
}

// Whether any pixel of the bar's slot column differs from the ground.
bool slotMarked(const QImage& image, const ChartViewport& vp, int64_t slot, const ChartTheme& theme)
{
    const int x = int(vp.barToX(uint64_t(slot)));
    // rgb() gives an opaque colour, and the image pixel gets its alpha bits set below, so the two
    // compare by colour alone.
    const QRgb ground = QColor::fromRgba(theme.bg).rgb();
    for (int y = 0; y < image.height(); ++y) {
        if ((image.pixel(x, y) | 0xFF000000u) != ground)
            return true;
    }
    return false;
}

TEST(ChartSeriesPainter, StyleSettersReportARealChangeAndRefuseTypesOutOfRange)
{
    struct Case {
        const char* name;
        int type;
        bool changes;
        int after;
    };
    // One painter runs through the cases in order, so each row starts from the type the row above
    // left. The two refused types come last and have to leave 3 in place.
    const Case cases[] = {
        {"candles is the default", 0, false, 0},
        {"line", 1, true, 1},
        {"line again", 1, false, 1},
        {"baseline, the last type", 3, true, 3},
        {"below the first type", -1, false, 3},
        {"past the last type", 4, false, 3},
    };
    ChartSeriesPainter painter;
    for (const Case& c : cases) {
        EXPECT_EQ(painter.setChartType(c.type), c.changes) << c.name;
        EXPECT_EQ(painter.chartType(), c.after) << c.name;
    }
    EXPECT_TRUE(painter.setAreaFill(true));
    EXPECT_FALSE(painter.setAreaFill(true));
    EXPECT_TRUE(painter.areaFill());
}

TEST(ChartSeriesPainter, ATypeChipAsksForItsTypeAndCandleOnACandleChartCyclesTheStyle)
{
    struct Case {
        const char* name;
        int type;
        int style;
        int chip;
        int askedType;
        int askedStyle;
    };
    // In the expected values -1 means the chip asks for no change of that part. Chip 0 is CANDLE:
    // on a candle chart it asks for a style, 1 to 2 or the last one back to 0, and on another
    // chart type it asks for type 0 and leaves the style alone.
    const std::vector<Case> cases = {
        {"CANDLE on candles: the next style", 0, 1, 0, -1, 2},
        {"CANDLE after the last style: the first", 0, ChartSeriesPainter::kLastCandleStyle, 0, -1, 0},
        {"CANDLE on a line chart: candles", 1, 1, 0, 0, -1},
        {"another type", 0, 1, 2, 2, -1},
        {"the type shown: nothing", 3, 1, 3, -1, -1},
    };
    for (const Case& k : cases) {
        // A new painter for each case, so that no type or style carries over.
        ChartSeriesPainter series;
        series.setChartType(k.type);
        series.setCandleStyle(k.style);
        const ChartSeriesPainter::ChipChoice choice = series.chipChoice(k.chip);
        EXPECT_EQ(choice.chartType, k.askedType) << k.name;
        EXPECT_EQ(choice.candleStyle, k.askedStyle) << k.name;
    }
}

TEST(ChartSeriesPainter, CandleStylesStayInRangeAndOneAndTwoDrawPlainPrices)
{
    struct Case {
        const char* name;
        int style;
        bool changes;
        int after;
        bool plain;
    };
    // The rows build on each other here too. After the two refused styles the painter still holds
    // style 2, and usesPlainPrices still answers for that one.
    const Case cases[] = {
        {"plain bars are the default", 1, false, 1, true},
        {"Heikin-Ashi", 0, true, 0, false},
        {"climax bodies, the last style", 3, true, 3, false},
        {"Heikin-Ashi colours on plain bars", 2, true, 2, true},
        {"below the first style", -1, false, 2, true},
        {"past the last style", 4, false, 2, true},
    };
    ChartSeriesPainter painter;
    for (const Case& c : cases) {
        EXPECT_EQ(painter.setCandleStyle(c.style), c.changes) << c.name;
        EXPECT_EQ(painter.candleStyle(), c.after) << c.name;
        EXPECT_EQ(painter.usesPlainPrices(), c.plain) << c.name;
    }
}

TEST(ChartSeriesPainter, CandleRangeLeavesTheFormingBarToTheLivePass)
{
    const ChartTheme theme;
    const SeriesPainterBars bars({100, 101, 102, 103, 104});
    ChartLiveBar live;
    live.open = live.close = 104;
    live.high = 104.5;
    live.low = 103.5;
    live.valid = true;
    // The live bar is passed by address, so the changes to live.valid further down reach the
    // painter through this same Inputs.
    const ChartSeriesPainter::Inputs in{theme, kSeriesPainterPlot, &bars.result, 5, &live, 0};
    const ChartViewport vp = testing_support::painterTestViewport();
    ChartSeriesPainter painter;

    QImage range = seriesPainterImage(theme);
    {
        // The inner scope ends the painter before the image is read.
        QPainter canvas(&range);
        // The end of the range is exclusive, so 0 to 5 does cover bar 4. The painter itself leaves
        // it out because it is the last of the five bars.
        painter.paintCandleRange(canvas, in, vp, 0, 5);
    }
    for (int64_t slot = 0; slot < 4; ++slot)
        EXPECT_TRUE(slotMarked(range, vp, slot, theme)) << "bar " << slot;
    EXPECT_FALSE(slotMarked(range, vp, 4, theme)) << "the forming bar is not in the range";

    struct Case {
        const char* name;
        int chartType;
        bool liveValid;
        bool drawn;
    };
    const Case cases[] = {
        {"candles with a live bar", 0, true, true},
        {"no valid live bar", 0, false, false},
        {"a line chart draws no candle", 1, true, false},
    };
    for (const Case& c : cases) {
        painter.setChartType(c.chartType);
        live.valid = c.liveValid;
        QImage image = seriesPainterImage(theme);
        {
            QPainter canvas(&image);
            painter.paintLiveCandle(canvas, in, vp);
        }
        EXPECT_EQ(slotMarked(image, vp, 4, theme), c.drawn) << c.name;
        // The live pass must not touch the bar before the forming one.
        EXPECT_FALSE(slotMarked(image, vp, 3, theme)) << c.name;
    }
}

TEST(ChartSeriesPainter, LineEndsAtTheLiveCloseWhenOneIsGiven)
{
    struct Case {
        const char* name;
        double liveClose;
        double endPrice;
    };
    // A live close of 0 stands for none given, and the line then ends at the bar's own close of
    // 100.
    const Case cases[] = {
        {"the last bar's own close", 0, 100},
        {"the live trade", 108, 108},
    };
    const ChartTheme theme;
    // With level closes, a change in height at the last bar can only come from the live close.
    const SeriesPainterBars bars({100, 100, 100, 100, 100});
    const ChartViewport vp = testing_support::painterTestViewport();
    ChartSeriesPainter painter;
    painter.setChartType(1);
    for (const Case& c : cases) {
        const ChartSeriesPainter::Inputs in{theme, kSeriesPainterPlot, &bars.result, 5, nullptr, c.liveClose};
        QImage image = seriesPainterImage(theme);
        {
            QPainter canvas(&image);
            painter.paintLineSeries(canvas, in, vp);
        }
        const int x = int(vp.barToX(4));
        const int y = int(std::lround(vp.priceToY(c.endPrice)));
        EXPECT_NE(image.pixel(x, y) | 0xFF000000u, QColor::fromRgba(theme.bg).rgb()) << c.name;
        // 104 lies halfway between 100 and 108. The line must slope up to its end point, so
        // nothing is drawn at this height in the last column; a vertical step from 100 to 108
        // would be.
        EXPECT_EQ(image.pixel(x, int(std::lround(vp.priceToY(104)))) | 0xFF000000u,
                  QColor::fromRgba(theme.bg).rgb())
            << c.name << ": nothing between";
    }
}

} // namespace
} // namespace veltrane
