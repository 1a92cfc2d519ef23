/*
 * Paints with ChartAxesPainter into plain images and reads pixels back, with no chart behind it.
 * AxesPainterScene supplies the bars, look, plot and price scale, and its frame() reads back into
 * the scene, so a scene must outlive its frames. The painting tests start from an image filled
 * with the background colour and find their rows and columns through the frame's own viewport. The
 * shade tests call the painter's colour function directly, because the painter keeps that colour
 * between calls.
 */
#include "charts/ChartAxesPainter.h"

#include "ChartOwnerFixture.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace veltrane {
namespace {

constexpr int kAxesPainterWidth = 800;
constexpr int kAxesPainterHeight = 600;
constexpr int64_t kAxesPainterMinuteSec = 60;
constexpr int64_t kAxesPainterDaySec = 86'400;
// Thursday 2026-03-05 14:00 UTC, 09:00 in New York.
constexpr int64_t kAxesPainterMorningSec = 1'772'719'200;

// One row of test data; frame() copies it into the slots the painter reads.
struct AxesPainterBar {
    int64_t timeSec = 0;
    double open = 0;
    double close = 0;
    // The traded close beside a smoothed close; 0 where the bar has only the plain close.
    double tradedClose = 0;
};

// Owns the bars and the look a frame reads while the frame is painted.
struct AxesPainterScene {
    std::vector<AxesPainterBar> bars;
    ChartLook look;
    // The plot runs from row 20 to row 580, which leaves 20 rows below it and the price axis to
    // its right.
    ChartPlotGeometry plot{0, 20, kAxesPainterWidth - kChartPriceAxisWidth, kAxesPainterHeight - 40};
    ChartPriceScale price;

    AxesPainterScene(std::vector<AxesPainterBar> rows, double low, double high) : bars(std::move(rows))
    {
        price.setRangeNow(low, high);
    }

    // Everything derived from the plot and the price range is worked out at the call, so changes
    // to the scene must come first. The bar reader captures this scene by pointer and sees its
    // bars as they are when painted.
    ChartAxesFrame frame() const
    {
        const int64_t count = int64_t(bars.size());
        ChartViewState view;
        view.barCount = count;
        return {.look = look,
                .plot = plot,
                .viewport = makeViewport(view, plot, price.displayLow(), price.displayHigh()),
                .widget = QRect(0, 0, kAxesPainterWidth, kAxesPainterHeight),
                .tickSize = 0.25,
                .firstVisibleBar = 0,
                .visibleBarCount = count,
                .bars = {count, [this](int64_t index) {
                             std::array<double, kChartBarSlots> row{};
                             // An index outside the bars gives a row of zeros instead of reading
                             // past the vector.
                             if (index < 0 || index >= int64_t(bars.size()))
                                 return row;
                             const AxesPainterBar& bar = bars[std::size_t(index)];
                             // A double holds whole epoch seconds exactly.
                             row[chart_slot::kTime] = double(bar.timeSec);
                             row[chart_slot::kOpen] = bar.open;
                             row[chart_slot::kClose] = bar.close;
                             row[chart_slot::kSecondaryClose] = bar.tradedClose;
                             return row;
                         }}};
    }

    QImage blank() const
    {
        // RGB32 pixels read back opaque, which lets them be compared with plain rgb() values.
        QImage image(kAxesPainterWidth, kAxesPainterHeight, QImage::Format_RGB32);
        image.fill(QColor::fromRgba(look.theme.bg));
        return image;
    }

    QRgb bg() const { return QColor::fromRgba(look.theme.bg).rgb(); }

    // A row of the plot that no price grid line crosses.
    int rowClearOfGrid() const
    {
        const ChartAxesFrame f = frame();
        const ChartAxisScale scale = price.axisLevels(plot.height, plot.scaleMode, f.tickSize);
        std::set<int> rows;
        for (int i = 0; i < scale.count; ++i)
            rows.insert(int(std::lround(f.viewport.priceToY(scale.levels[std::size_t(i)].price))));
        int row = int(plot.top) + 4;
        // The neighbouring rows must be free as well, so a line that spreads by one pixel cannot
        // reach the sampled row.
        while (rows.count(row) != 0 || rows.count(row - 1) != 0 || rows.count(row + 1) != 0)
            ++row;
        return row;
    }
};

// The labels are laid out in the application's fonts.
class ChartAxesPainterTest : public testing::Test {
protected:
    static void SetUpTestSuite() { testing_support::chartTestApp(); }
};

// All bars are flat at 100, so only their times can make a difference to the shading.
std::vector<AxesPainterBar> axesPainterBars(int count, int64_t firstSec, int64_t stepSec)
{
    std::vector<AxesPainterBar> bars;
    for (int i = 0; i < count; ++i)
        bars.push_back({firstSec + i * stepSec, 100, 100, 0});
    return bars;
}

// Alpha 16 traced on the red channel: 2 + (112 - 2) * 16 / 255 is 8.9, rounded to 9. Blue goes
// from 2 toward 128 and gives 9.9, rounded to 10.
TEST_F(ChartAxesPainterTest, ShadeIsDimmedForegroundBlendedOpaqueOverTheBackground)
{
    const struct {
        const char* name;
        uint8_t alpha;
        uint32_t expected;
    } cases[] = {
        {"no alpha is the background", 0, 0xFF020202u},
        {"full alpha is the dimmed foreground", 255, 0xFF707780u},
        {"the house alpha blends", 16, 0xFF09090Au},
    };
    for (const auto& tc : cases) {
        // A new painter per case, because these looks share one fingerprint and a reused painter
        // would return the first shade again.
        ChartAxesPainter axes;
        ChartTheme theme;
        theme.ethShadeAlpha = tc.alpha;
        EXPECT_EQ(axes.sessionShadeColor(ChartLook{theme}), tc.expected) << tc.name;
    }
}

TEST_F(ChartAxesPainterTest, ShadeIsRecomputedForANewThemeOnly)
{
    ChartAxesPainter axes;
    ChartTheme theme;
    theme.ethShadeAlpha = 0;
    ChartLook look{theme};
    ASSERT_EQ(axes.sessionShadeColor(look), 0xFF020202u);

    // The same fingerprint is the same theme: the shade kept is returned.
    look.theme.ethShadeAlpha = 255;
    EXPECT_EQ(axes.sessionShadeColor(look), 0xFF020202u);

    // The new fingerprint is what makes the painter compute the shade again; changing the theme's
    // values alone did not.
    look.fingerprint = chartThemeFingerprint(look.theme);
    EXPECT_EQ(axes.sessionShadeColor(look), 0xFF707780u);
}

// One-minute bars from 09:00 New York time: the half hour before the open is shaded, the
// half hour after is not; daily bars are never shaded; no bars paint nothing.
TEST_F(ChartAxesPainterTest, GridShadesOnlyIntradayBarsOutsideRegularHours)
{
    // Bar n starts n minutes after 09:00, so bar 30 is the open and bars 29 and 31 lie on either
    // side of it.
    AxesPainterScene minutes(axesPainterBars(60, kAxesPainterMorningSec, kAxesPainterMinuteSec), 90, 110);
    ChartAxesPainter axes;
    const QRgb shade = QColor::fromRgba(axes.sessionShadeColor(minutes.look)).rgb();
    // If the shade equalled the background, the pixel checks below would prove nothing.
    ASSERT_NE(shade, minutes.bg());
    const ChartAxesFrame frame = minutes.frame();
    const int row = minutes.rowClearOfGrid();
    const auto columnOf = [&](uint64_t bar) { return int(std::floor(frame.viewport.barToX(bar))); };

    QImage image = minutes.blank();
    {
        // The inner scope ends the painter before the image is read.
        QPainter p(&image);
        axes.paintGrid(p, frame, minutes.price, nullptr);
    }
    EXPECT_EQ(image.pixel(columnOf(5), row), shade) << "09:05";
    EXPECT_EQ(image.pixel(columnOf(29), row), shade) << "09:29";
    EXPECT_EQ(image.pixel(columnOf(31), row), minutes.bg()) << "09:31";
    EXPECT_EQ(image.pixel(columnOf(45), row), minutes.bg()) << "09:45";

    // These bars also carry 14:00 UTC on winter dates, which is 09:00 in New York. Their hour
    // alone would have them shaded, so only the daily spacing can prevent it.
    AxesPainterScene days(axesPainterBars(60, kAxesPainterMorningSec - 70 * kAxesPainterDaySec, kAxesPainterDaySec),
                          90, 110);
    QImage daily = days.blank();
    {
        QPainter p(&daily);
        axes.paintGrid(p, days.frame(), days.price, nullptr);
    }
    EXPECT_EQ(daily.pixel(int(std::floor(days.frame().viewport.barToX(5))), days.rowClearOfGrid()), days.bg());

    AxesPainterScene none({}, 90, 110);
    QImage empty = none.blank();
    {
        QPainter p(&empty);
        axes.paintGrid(p, none.frame(), none.price, nullptr);
    }
    // The whole image is compared, so a stray grid line would fail as well.
    EXPECT_EQ(empty, none.blank());
}

TEST_F(ChartAxesPainterTest, LastPriceTagIsColouredAgainstTheTradedPreviousClose)
{
    // In the last case the smoothed closes fall from 103 to 101 while the traded ones rise from
    // 100 to 101, so the tag must show a rise. The single bar has no previous close and is judged
    // 99 against its open of 100.
    const struct {
        const char* name;
        std::vector<AxesPainterBar> bars;
        double livePrice;
        bool up;
    } cases[] = {
        {"a rising close", {{0, 100, 100, 0}, {kAxesPainterDaySec, 100, 102, 0}}, 0, true},
        {"a falling close", {{0, 100, 100, 0}, {kAxesPainterDaySec, 100, 98, 0}}, 0, false},
        {"a live price over a falling close", {{0, 100, 100, 0}, {kAxesPainterDaySec, 100, 98, 0}}, 101, true},
        {"one bar against its open", {{0, 100, 99, 0}}, 0, false},
        {"traded closes, not smoothed ones", {{0, 100, 103, 100}, {kAxesPainterDaySec, 100, 101, 101}}, 0, true},
    };
    for (const auto& tc : cases) {
        AxesPainterScene scene(tc.bars, 90, 110);
        const ChartAxesFrame frame = scene.frame();
        ChartAxesPainter axes;
        QImage image = scene.blank();
        {
            QPainter p(&image);
            axes.paintLastPriceAndTags(p, frame, tc.livePrice, 0);
        }
        const AxesPainterBar& last = tc.bars.back();
        // The price the tag should stand at: the live price if there is one, then the traded
        // close, then the plain close.
        const double shown = tc.livePrice > 0 ? tc.livePrice : (last.tradedClose > 0 ? last.tradedClose : last.close);
        const int tagRow = int(std::lround(frame.viewport.priceToY(shown)));
        const QRgb expected = QColor::fromRgba(tc.up ? scene.look.theme.up : scene.look.theme.down).rgb();
        // Sampled two columns from the right edge, within the tag but away from its middle.
        EXPECT_EQ(image.pixel(kAxesPainterWidth - 2, tagRow), expected) << tc.name;
        // Just left of the price axis and four rows below the price line: the tag must not reach
        // into the plot.
        EXPECT_EQ(image.pixel(kAxesPainterWidth - kChartPriceAxisWidth - 1, tagRow + 4), scene.bg()) << tc.name;
    }
}

// A second tag is drawn in the accent only when one is given.
TEST_F(ChartAxesPainterTest, ExtraTagIsDrawnOnlyWhenGiven)
{
    AxesPainterScene scene({{0, 100, 100, 0}, {kAxesPainterDaySec, 100, 102, 0}}, 90, 110);
    const ChartAxesFrame frame = scene.frame();
    // 95 lies far enough from the last price of 102 that the two tags do not share this row.
    const int extraRow = int(std::lround(frame.viewport.priceToY(95)));
    const QRgb accent = QColor::fromRgba(scene.look.theme.accent).rgb();
    for (const double extra : {0.0, 95.0}) {
        ChartAxesPainter axes;
        QImage image = scene.blank();
        {
            QPainter p(&image);
            axes.paintLastPriceAndTags(p, frame, 0, extra);
        }
        // Compares two truth values, so one line demands the accent for 95 and its absence for 0.
        EXPECT_EQ(image.pixel(kAxesPainterWidth - 2, extraRow) == accent, extra > 0) << extra;
    }
}

// However narrow the plot, no time label inks left or right of it.
TEST_F(ChartAxesPainterTest, TimeLabelsStayBetweenThePlotsEdges)
{
    AxesPainterScene scene(axesPainterBars(40, kAxesPainterMorningSec, kAxesPainterMinuteSec), 90, 110);
    // The plot is narrowed before frame() is called, because the viewport is worked out from it
    // there. It now spans columns 200 to 500.
    scene.plot.left = 200;
    scene.plot.width = 300;
    const ChartAxesFrame frame = scene.frame();
    ChartAxesPainter axes;
    QImage image = scene.blank();
    {
        QPainter p(&image);
        axes.paintTimeLabels(p, frame, false, QStringLiteral("en"));
    }
    int inside = 0;
    int outside = 0;
    // Reads the bottom 24 rows, from just above the plot's lower edge at 580 to the end of the
    // image.
    for (int y = kAxesPainterHeight - 24; y < kAxesPainterHeight; ++y) {
        for (int x = 0; x < kAxesPainterWidth; ++x) {
            if (image.pixel(x, y) == scene.bg())
                continue;
            if (x >= 200 && x <= 500)
                ++inside;
            else
                ++outside;
        }
    }
    // Without this a painter that wrote no labels would pass.
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
}

} // namespace
} // namespace veltrane
