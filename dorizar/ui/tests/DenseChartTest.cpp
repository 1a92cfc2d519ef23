/*
 * Renders the chart into off-screen images and judges it by pixels. The fixture gives the global
 * palette and the series distinct colours, so a test can count or bound the ink of one layer, or
 * compare two whole images where two calls must paint the same. Helpers create the canvas, build
 * evenly spaced series and switch optional layers off, leaving a test to turn on what it examines.
 * The recession test reads a flag that the latest paint leaves behind instead of pixels, so that
 * flag must be read before the next paint.
 */
#include "ui/dense/DenseChart.h"
#include "ui/dense/DenseKit.h"

#include "InkTestSupport.h"
#include "StyleTestSupport.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <functional>
#include <limits>

namespace veltrane {
namespace {

// The layer colours use channels at full, half or zero. Over the black inset background a
// translucent or antialiased pixel therefore keeps the channel ratio of its layer and can still be
// told apart.
constexpr QRgb kChartLine = 0xffffff00;     // the series' line colour
constexpr QRgb kChartOverlay = 0xff00ffff;  // an overlay's colour
constexpr QRgb kChartDim = 0xff00ff00;      // textDim: axis labels
constexpr QRgb kChartAccent = 0xffff8000;   // accent: forecast
constexpr QRgb kChartBorder = 0xff0000ff;   // border: grid
constexpr QRgb kChartCanvas = 0xff404040;   // the image before painting

// The canvas colour is laid down first, so a pixel that still has it afterwards was never painted.
// The painter is ended before the image is returned, so nothing is still drawing on the pixels a
// test reads.
QImage chartPaint(int width, int height, const std::function<void(QPainter&)>& paint)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromRgba(kChartCanvas));
    QPainter painter(&image);
    paint(painter);
    painter.end();
    return image;
}


// Inclusive bounds of the pixels found. The start values lie outside any test image, so the first
// hit replaces them through plain min and max. With a count of 0 the bounds mean nothing, which is
// why callers check the count or a bound before comparing positions.
struct ChartInk {
    int count = 0;
    int left = 1 << 30;
    int right = -1;
    int top = 1 << 30;
    int bottom = -1;
};

ChartInk chartInkIn(const QImage& image, const QRect& area, QRgb ink)
{
    ChartInk found;
    // Callers may pass an area that sticks out of the image. The label strip of the grid test, for
    // example, ends at column 401 of an image whose last column is 399.
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            if (!testing_support::isScaledInk(image.pixelColor(x, y), ink))
                continue;
            ++found.count;
            found.left = std::min(found.left, x);
            found.right = std::max(found.right, x);
            found.top = std::min(found.top, y);
            found.bottom = std::max(found.bottom, y);
        }
    }
    return found;
}

// Both ends are included: 5 values from 0 to 10 are 0, 2.5, 5, 7.5 and 10. The count must be at
// least 2, because the step divides by count - 1.
std::vector<double> chartRamp(int count, double from, double to)
{
    std::vector<double> values;
    for (int i = 0; i < count; ++i)
        values.push_back(from + (to - from) * i / (count - 1));
    return values;
}

// Only the main line: every optional layer off.
dense::ProChartOpts chartPlainOpts()
{
    // Forecast, hover index, dates and overlays are not touched here and keep their defaults.
    dense::ProChartOpts opts;
    opts.lineColor = QColor::fromRgb(kChartLine);
    opts.fillArea = false;
    opts.lastValueTag = false;
    opts.markExtremes = false;
    opts.showAverage = false;
    opts.showBand = false;
    opts.subPanels = false;
    return opts;
}

// The palette is global, so the colours set here would leak into later tests if the destructor did
// not put the saved copy back.
class DenseChartTest : public test::StyleFixture {
protected:
    DenseChartTest()
    {
        setThemeMode(0);
        // The snapshot is taken after the theme mode is set and before any colour changes. It thus
        // belongs to the mode that the destructor selects again before restoring it.
        saved_ = snapshotUiPalette();
        setLanguage(QStringLiteral("en"));
        UiPalette& palette = uiPalette();
        palette.insetBackground = QColor(0, 0, 0);
        palette.raisedBackground = QColor(90, 0, 90);
        palette.textDim = QColor::fromRgb(kChartDim);
        palette.textMuted = QColor(120, 120, 120);
        palette.accent = QColor::fromRgb(kChartAccent);
        palette.border = QColor::fromRgb(kChartBorder);
        palette.textPrimary = QColor(255, 255, 255);
    }
    ~DenseChartTest() override
    {
        setThemeMode(0);
        uiPalette() = saved_;
    }

    UiPalette saved_;
};

TEST_F(DenseChartTest, FewerThanTwoFiniteValuesDrawNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The last case has two entries but only one finite value: what counts is the number left
    // after the non-finite ones are dropped, not the length of the series.
    const std::vector<std::vector<double>> cases = {{}, {5.0}, {nan, nan, nan}, {nan, 3.0}};
    for (const auto& values : cases) {
        const QImage image = chartPaint(300, 200, [&](QPainter& p) {
            dense::proChart(p, QRect(0, 0, 300, 200), values, dense::ProChartOpts{});
        });
        // The centre and a corner are enough, since a chart fills its background and would turn
        // both away from the canvas colour.
        EXPECT_EQ(image.pixel(150, 100), kChartCanvas) << values.size() << " values";
        EXPECT_EQ(image.pixel(5, 5), kChartCanvas) << values.size() << " values";
    }
}

TEST_F(DenseChartTest, TinyRectangleGetsASparklineAndTheNextSizeTheChartWithoutAxis)
{
    // The two widths straddle the limit at equal height: 59 px still gives the sparkline, 60 px
    // the chart. The rising series ends at the top right, which leaves the bottom right corner
    // free of line ink to show whether a background was painted.
    const std::vector<double> values{1.0, 2.0};
    const QImage sparkline = chartPaint(59, 36, [&](QPainter& p) {
        dense::proChart(p, QRect(0, 0, 59, 36), values, chartPlainOpts());
    });
    // A sparkline paints no background of its own.
    EXPECT_EQ(sparkline.pixel(58, 35), kChartCanvas);
    EXPECT_GT(chartInkIn(sparkline, sparkline.rect(), kChartLine).count, 0);

    const QImage chart = chartPaint(60, 36, [&](QPainter& p) {
        dense::proChart(p, QRect(0, 0, 60, 36), values, chartPlainOpts());
    });
    EXPECT_EQ(QColor(chart.pixel(58, 35)), QColor(0, 0, 0));
    // A 6-px gutter holds no axis labels.
    EXPECT_EQ(chartInkIn(chart, chart.rect(), kChartDim).count, 0);
    EXPECT_GT(chartInkIn(chart, chart.rect(), kChartLine).count, 0);
}

TEST_F(DenseChartTest, LineRunsThroughEachValueOnTheNiceGrid)
{
    // 0 … 10 with four ticks gives steps of 5 and the range 0 … 10 exactly.
    const std::vector<double> values = chartRamp(5, 0.0, 10.0);
    const QRect rect(0, 0, 400, 200);
    int gutter = 0;
    const QImage image = chartPaint(400, 200, [&](QPainter& p) {
        QFont font = p.font();
        font.setPointSizeF(7.0);
        font.setWeight(QFont::Normal);
        const QFontMetrics metrics(font, p.device());
        // The expected positions depend on the gutter, so it is worked out here from the widest
        // label plus 10 px, at most 0.34 * 400 = 136. The metrics use the painter's device and the
        // label font; a change to the chart's font or margins has to be repeated here.
        gutter = std::min(static_cast<int>(0.34 * 400), metrics.horizontalAdvance(QStringLiteral("10.00")) + 10);
        dense::proChart(p, rect, values, chartPlainOpts());
    });
    // Margins are 3 px left, 5 px top and 3 px bottom, so the plot is 192 px high and its bottom
    // lies at 197.
    const QRectF plot(3, 5, 400 - gutter - 3, 200 - 3 - 5);
    // Only the three inner points are probed, as the first and last lie on the plot's edges. The
    // value 5 belongs at y = 197 - 0.5 * 192 = 101, and 2.5 at 149.
    for (std::size_t i = 1; i + 1 < values.size(); ++i) {
        const double x = plot.left() + static_cast<double>(i) / 4.0 * plot.width();
        const double y = plot.bottom() - values[i] / 10.0 * plot.height();
        const ChartInk ink = chartInkIn(image, QRect(static_cast<int>(x), 0, 1, 200), kChartLine);
        ASSERT_GT(ink.count, 0) << "point " << i;
        // Within one pixel column, the middle between top and bottom ink is the middle of the
        // stroke. The 2 px allow for its slope and for x being cut to a whole pixel.
        EXPECT_NEAR((ink.top + ink.bottom) / 2.0, y, 2.0) << "point " << i;
    }
    // The labels sit in the gutter beside their grid lines.
    const ChartInk labels = chartInkIn(image, QRect(static_cast<int>(plot.right()) + 2, 0, gutter, 200), kChartDim);
    ASSERT_GT(labels.count, 0);
    // Labels are centred on their grid lines, so their ink reaches about 4 px past the plot at
    // both ends. At the bottom that is 201, beyond the last row 199, and the tolerance of 5
    // absorbs the difference.
    EXPECT_NEAR(labels.top, plot.top() - 4, 5);
    EXPECT_NEAR(labels.bottom, plot.bottom() + 4, 5);
}

TEST_F(DenseChartTest, ConstantSeriesStillGetsAGrid)
{
    // Minimum and maximum are equal here, so a scale taken straight from their difference would
    // divide by zero. The chart has to widen the range before it can place ticks.
    const std::vector<double> values(10, 250.0);
    const QImage image = chartPaint(300, 160, [&](QPainter& p) {
        dense::proChart(p, QRect(0, 0, 300, 160), values, chartPlainOpts());
    });
    // Grid lines run across the plot: count rows of the grid colour at the plot's left side.
    int gridRows = 0;
    for (int y = 0; y < 160; ++y) {
        // Faint (alpha 102) and antialiased over two rows: any bluish pixel counts.
        const QColor pixel = image.pixelColor(10, y);
        // Full blue at alpha 102 over black gives about 102, and a line split evenly over two rows
        // still leaves about 51 in each, well above 25. The red and green limits keep out the
        // yellow series line.
        if (pixel.blue() >= 25 && pixel.red() < 8 && pixel.green() < 8)
            ++gridRows;
    }
    EXPECT_GE(gridRows, 2);
    EXPECT_GT(chartInkIn(image, QRect(240, 0, 60, 160), kChartDim).count, 0);
}

TEST_F(DenseChartTest, NonFiniteValuesAreLeftOut)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const QRect rect(0, 0, 320, 200);
    // This is the second series with its three non-finite entries removed. Equal images mean that
    // a gap takes up no horizontal space either. The default options are used, so the layers that
    // are on by default must skip the gaps as well.
    const QImage clean = chartPaint(320, 200, [&](QPainter& p) {
        dense::proChart(p, rect, {1, 3, 2, 5, 4, 6, 5, 8}, dense::ProChartOpts{});
    });
    const QImage holed = chartPaint(320, 200, [&](QPainter& p) {
        dense::proChart(p, rect, {1, 3, nan, 2, 5, inf, 4, 6, 5, -inf, 8}, dense::ProChartOpts{});
    });
    EXPECT_EQ(clean, holed);
}

TEST_F(DenseChartTest, RecessionShadingNeedsOneDatePerPointOverlappingAPeriod)
{
    // Gives the first day of consecutive months: 72 from 2006 run from January 2006 to December
    // 2011.
    const auto monthly = [](int year, int count) {
        std::vector<QDate> dates;
        for (int i = 0; i < count; ++i)
            dates.push_back(QDate(year, 1, 1).addMonths(i));
        return dates;
    };
    const struct {
        const char* name;
        std::vector<QDate> dates;
        bool shaded;
    } cases[] = {
        {"2006 to 2011 covers the 2008 recession", monthly(2006, 72), true},
        {"2012 to 2017 covers none", monthly(2012, 72), false},
        {"dates of another length", monthly(2006, 71), false},
        {"no dates", {}, false},
    };
    const std::vector<double> values = chartRamp(72, 10, 30);
    for (const auto& c : cases) {
        dense::ProChartOpts opts = chartPlainOpts();
        opts.dates = c.dates;
        // The picture is thrown away; the paint is needed only for the flag it sets, which holds
        // the result of the latest call.
        chartPaint(400, 200, [&](QPainter& p) { dense::proChart(p, QRect(0, 0, 400, 200), values, opts); });
        EXPECT_EQ(dense::proChartShadedRecession, c.shaded) << c.name;
    }
    // A later paint too small for the chart forgets the shading.
    dense::ProChartOpts shaded = chartPlainOpts();
    shaded.dates = monthly(2006, 72);
    chartPaint(400, 200, [&](QPainter& p) { dense::proChart(p, QRect(0, 0, 400, 200), values, shaded); });
    // The flag must be seen set first, or the false after the small paint would not prove that it
    // was reset.
    ASSERT_TRUE(dense::proChartShadedRecession);
    chartPaint(50, 30, [&](QPainter& p) { dense::proChart(p, QRect(0, 0, 50, 30), values, shaded); });
    EXPECT_FALSE(dense::proChartShadedRecession);
}

TEST_F(DenseChartTest, HoverOnAPointAfterANonFiniteValueFollowsThatPoint)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QRect rect(0, 0, 400, 200);
    // The hover index counts positions in the series as passed in, gaps included, so the chart has
    // to translate it to a position among the finite values: 4 less one gap is 3. Used
    // untranslated, it would mark the value 4, one point too far.
    dense::ProChartOpts holedOpts = chartPlainOpts();
    holedOpts.hoverIndex = 4;  // the value 5, after the gap
    dense::ProChartOpts cleanOpts = chartPlainOpts();
    cleanOpts.hoverIndex = 3;
    const QImage holed = chartPaint(400, 200, [&](QPainter& p) {
        dense::proChart(p, rect, {1, 3, nan, 2, 5, 4, 6}, holedOpts);
    });
    const QImage clean = chartPaint(400, 200, [&](QPainter& p) {
        dense::proChart(p, rect, {1, 3, 2, 5, 4, 6}, cleanOpts);
    });
    EXPECT_EQ(holed, clean);
}

TEST_F(DenseChartTest, ForecastConeIsDrawnOnlyWhenItsSpreadIsModest)
{
    // A gentle rise from 100 to about 142 with small steps, so the spread stays well inside the
    // range.
    std::vector<double> steady;
    for (int i = 0; i < 40; ++i)
        steady.push_back(100 + i + 3 * std::sin(i));
    std::vector<double> jumpy(40, 100.0);
    for (int i = 30; i < 40; ++i)
        jumpy[i] = 5000.0;  // one huge jump makes the +1σ spread exceed the range
    // The loop runs over addresses, so the branch at the end can tell by pointer which series was
    // drawn.
    for (auto* values : {&steady, &jumpy}) {
        dense::ProChartOpts opts = chartPlainOpts();
        opts.forecast = true;
        const QImage image = chartPaint(400, 200, [&](QPainter& p) {
            dense::proChart(p, QRect(0, 0, 400, 200), *values, opts);
        });
        // The cone lives right of the history, which ends at 63 % of the plot.
        const ChartInk cone = chartInkIn(image, QRect(260, 0, 60, 200), kChartAccent);
        // Beyond the limit the cone has to be missing altogether; one merely cut off at the plot's
        // edge would still leave accent ink here.
        if (values == &steady)
            EXPECT_GT(cone.count, 20) << "steady series";
        else
            EXPECT_EQ(cone.count, 0) << "jumpy series";
    }
}

TEST_F(DenseChartTest, OverlayPillsDoNotOverlap)
{
    // Both series end on the same value, so both pills belong at the same height and one would
    // cover the other unless the chart moves it.
    dense::ProChartOpts opts = chartPlainOpts();
    opts.lastValueTag = true;
    opts.overlays.push_back({chartRamp(20, 30, 10), QColor::fromRgb(kChartOverlay), QStringLiteral("B")});
    const std::vector<double> main = chartRamp(20, 20, 10);  // both end at 10
    const QImage image = chartPaint(400, 200, [&](QPainter& p) {
        dense::proChart(p, QRect(0, 0, 400, 200), main, opts);
    });
    const QRect gutter(340, 0, 60, 200);
    // Pills are painted at alpha 210 over the black background.
    const auto pillRows = [&](QRgb color) {
        // A full channel comes down to 255 * 210 / 255 = 210, so the yellow pill is looked for as
        // (210, 210, 0) and the cyan one as (0, 210, 210), give or take 3 per channel.
        const QColor expected = QColor::fromRgb(color);
        int top = 1 << 30;
        int bottom = -1;
        for (int y = 0; y < 200; ++y) {
            for (int x = gutter.left(); x <= gutter.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (std::abs(pixel.red() - expected.red() * 210 / 255) <= 3 &&
                    std::abs(pixel.green() - expected.green() * 210 / 255) <= 3 &&
                    std::abs(pixel.blue() - expected.blue() * 210 / 255) <= 3) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        return std::pair{top, bottom};
    };
    const auto [mainTop, mainBottom] = pillRows(kChartLine);
    const auto [overlayTop, overlayBottom] = pillRows(kChartOverlay);
    // A pill that was not found has bottom -1, which lies above every row and would pass the
    // overlap check, so both must be shown to exist first.
    ASSERT_GE(mainBottom, 0);
    ASSERT_GE(overlayBottom, 0);
    // Either order is accepted: the rule is that the rows are disjoint, not which pill gives way.
    EXPECT_TRUE(mainBottom < overlayTop || overlayBottom < mainTop)
        << mainTop << "-" << mainBottom << " vs " << overlayTop << "-" << overlayBottom;
    // An overlay turns off the average: no dashed grey line, but the overlay itself is drawn.
    EXPECT_GT(chartInkIn(image, QRect(0, 0, 330, 200), kChartOverlay).count, 0);
}

TEST_F(DenseChartTest, HoverNearTheRightEdgePutsTheReadoutLeftOfThePoint)
{
    const std::vector<double> values = chartRamp(20, 10, 20);
    // Index 2 leaves plenty of room to its right; 19 is the last of the 20 points, where a box on
    // the right would leave the plot.
    for (const int hover : {2, 19}) {
        dense::ProChartOpts opts = chartPlainOpts();
        opts.hoverIndex = hover;
        const QImage image = chartPaint(400, 200, [&](QPainter& p) {
            dense::proChart(p, QRect(0, 0, 400, 200), values, opts);
        });
        // The readout box is the raised background at alpha 242.
        int left = 1 << 30;
        int right = -1;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 400; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // The raised background is (90, 0, 90), and 90 * 242 / 255 is about 85 over black.
                if (std::abs(pixel.red() - 85) <= 3 && pixel.green() <= 3 && std::abs(pixel.blue() - 85) <= 3) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        ASSERT_GE(right, 0) << "hover " << hover;
        // The hover line marks the point's x in the accent colour.
        ChartInk line;
        // A dashed line: several rows so that a gap never hides it.
        for (int y = 150; y < 190; ++y) {
            for (int x = 0; x < 400; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // The accent is (255, 128, 0), so red stays about twice green however faint the
                // dash is, for example (128, 64, 0). The yellow series has equal red and green and
                // fails this test.
                if (pixel.red() >= 30 && std::abs(pixel.red() - 2 * pixel.green()) <= 12 && pixel.blue() <= 5) {
                    line.left = std::min(line.left, x);
                    line.right = std::max(line.right, x);
                    ++line.count;
                }
            }
        }
        // With no line found, its bounds of -1 and 1 << 30 would satisfy both comparisons below.
        ASSERT_GT(line.count, 0) << "hover " << hover;
        if (hover == 2)
            EXPECT_GT(left, line.right) << "readout right of an early point";
        else
            EXPECT_LT(right, line.left) << "readout left of the last point";
    }
}

// A panel keeps the chart layer as a picture and draws the readout alone over it.
TEST_F(DenseChartTest, ChartAndReadoutLayersTogetherGiveTheWholeChart)
{
    std::vector<double> wavy;
    std::vector<QDate> months;
    // 90 months from January 2006 reach June 2013 and so include the 2008 recession, which brings
    // its shading into the case that uses the dates.
    for (int i = 0; i < 90; ++i) {
        wavy.push_back(20 + 6 * std::sin(i / 7.0) + std::sin(i / 1.3));
        months.push_back(QDate(2006, 1, 1).addMonths(i));
    }
    // Starts from the default options rather than the plain ones, so the default layers take part
    // in the comparison.
    const auto with = [](const std::function<void(dense::ProChartOpts&)>& change) {
        dense::ProChartOpts opts;
        opts.lineColor = QColor::fromRgb(kChartLine);
        change(opts);
        return opts;
    };
    const struct {
        const char* name;
        QRect rect;
        dense::ProChartOpts opts;
    } cases[] = {
        {"every layer, no hover", {0, 0, 420, 260}, with([](dense::ProChartOpts&) {})},
        {"average and band under the hover", {0, 0, 420, 260}, with([](dense::ProChartOpts& o) { o.hoverIndex = 30; })},
        {"forecast and dates", {10, 6, 400, 240}, with([&](dense::ProChartOpts& o) {
             // The rectangle of this case is off the origin, so both layers must apply the same
             // offset. Index 89 is the last point, where history meets forecast.
             o.forecast = true;
             o.dates = months;
             o.hoverIndex = 89;
         })},
        {"overlays with names", {0, 0, 420, 200}, with([&](dense::ProChartOpts& o) {
             o.label = QStringLiteral("A");
             o.overlays.push_back({chartRamp(90, 14, 28), QColor::fromRgb(kChartOverlay), QStringLiteral("B")});
             o.hoverIndex = 3;
         })},
        {"a sparkline has no readout", {0, 0, 50, 30}, with([](dense::ProChartOpts& o) { o.hoverIndex = 5; })},
    };
    for (const auto& c : cases) {
        const auto draw = [&](bool layered) {
            // The image extends nine pixels beyond the rectangle to the right and below, so paint
            // that strays outside in only one of the two ways is noticed too.
            return chartPaint(c.rect.right() + 10, c.rect.bottom() + 10, [&](QPainter& p) {
                if (!layered) {
                    dense::proChart(p, c.rect, wavy, c.opts);
                    return;
                }
                // The chart layer comes first because its background would cover the readout. Both
                // calls get the same values and options, since the readout must land on the scale
                // the chart was drawn with.
                dense::proChart(p, c.rect, wavy, c.opts, dense::ProChartLayer::Chart);
                dense::proChart(p, c.rect, wavy, c.opts, dense::ProChartLayer::Readout);
            });
        };
        // Equality is exact to the pixel: a translucent part painted by both layers would come out
        // stronger than in the single call.
        EXPECT_EQ(draw(true), draw(false)) << c.name;
    }
}

TEST_F(DenseChartTest, PainterStateIsRestored)
{
    QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
    // The painter is held here instead of going through chartPaint, because its state has to be
    // read after the call while it is still active.
    QPainter painter(&image);
    painter.setPen(QColor(1, 2, 3));
    const QFont font = painter.font();
    // Forecast, hover and x labels are all on, so the code paths that change pen, font and
    // clipping run before the state is compared.
    dense::ProChartOpts opts;
    opts.forecast = true;
    opts.hoverIndex = 3;
    opts.xLabels = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                    QStringLiteral("e"), QStringLiteral("f"), QStringLiteral("g"), QStringLiteral("h")};
    dense::proChart(painter, QRect(0, 0, 300, 200), {1, 2, 3, 2, 4, 5, 4, 6}, opts);
    EXPECT_EQ(painter.pen().color(), QColor(1, 2, 3));
    EXPECT_EQ(painter.font(), font);
    EXPECT_FALSE(painter.hasClipping());
}

} // namespace
} // namespace veltrane
