// The crosshair's data box and boxes read straight from a bar: the rows, their colours,
// the delta's forms, the date line and the image the box is drawn into.
#include "ChartOwnerFixture.h"

#include "charts/ChartDataBox.h"
#include "ui/ChartTheme.h"
#include "ui/SkiaText.h"
#include "ui/Typefaces.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// 2026-03-05 14:28:00 UTC, 09:28 in New York.
constexpr int64_t kDataBoxBarSec = 1'772'720'880;

// Every colour the tests compare gets a value of its own, so a row painted in the wrong role's
// colour fails the comparison instead of matching by chance.
ChartTheme dataBoxTheme()
{
    ChartTheme theme;
    theme.up = 0xFF00AA00u;
    theme.down = 0xFFAA0000u;
    theme.fg = 0xFFEEEEEEu;
    theme.fgMuted = 0xFF888888u;
    theme.bgPanel = 0xFF101010u;
    return theme;
}

// The open, high and low are fixed, and the volume is passed apart from the buy and sell parts.
// Nothing here makes the two parts add up to the volume, which is what lets a case describe traded
// volume with no split.
ChartDataBoxBar dataBoxBar(double close, double previousClose, double buy, double sell, double volume = 40)
{
    ChartDataBoxBar bar;
    bar.shown = {5100.0, 5102.5, 5099.25, close, volume};
    bar.previousClose = previousClose;
    bar.buyVolume = buy;
    bar.sellVolume = sell;
    bar.timeSec = kDataBoxBarSec;
    return bar;
}

SkFont dataBoxTestFont()
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = 10.0f;
    return font;
}

TEST(ChartDataBox, TheRowsReadTheBarInTheirOrderAndColours)
{
    const ChartTheme theme = dataBoxTheme();
    // The change is 5101.25 - 5100.00 = 1.25, and 1.25 / 5100 is 0.0245 %, shown as +0.02%. The
    // delta is 25 bought less 15 sold, +10. The arguments after the bar are the price decimals and
    // the timeframe in milliseconds.
    const ChartDataBoxContent up = ChartDataBox::content(dataBoxBar(5101.25, 5100.0, 25, 15), 2, 60'000, theme);
    const QStringList labels = {"O", "H", "L", "C", "CHG", "VOL", "DLT"};
    const QStringList values = {"5100.00", "5102.50", "5099.25", "5101.25", "+1.25 (+0.02%)", "40", "+10"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(up.rows[std::size_t(i)].label, labels[i]);
        EXPECT_EQ(up.rows[std::size_t(i)].value, values[i]);
    }
    EXPECT_EQ(up.rows[3].argb, theme.up);
    EXPECT_EQ(up.rows[4].argb, theme.up);
    EXPECT_EQ(up.rows[6].argb, theme.up);

    // Here -0.50 / 5100 is -0.0098 %, which rounds to -0.01%, and 15 - 25 turns the delta's colour
    // to down as well.
    const ChartDataBoxContent down = ChartDataBox::content(dataBoxBar(5099.5, 5100.0, 15, 25), 2, 60'000, theme);
    EXPECT_EQ(down.rows[4].value, QStringLiteral("-0.50 (-0.01%)"));
    EXPECT_EQ(down.rows[3].argb, theme.down);
    EXPECT_EQ(down.rows[6].argb, theme.down);
    const ChartDataBoxContent flat = ChartDataBox::content(dataBoxBar(5100.0, 5100.0, 25, 15), 2, 60'000, theme);
    EXPECT_EQ(flat.rows[3].argb, theme.up) << "an unchanged close reads as up";
    // A previous close of 0 would be the divisor of the percentage, so the percentage is reported
    // as zero while the plain change is still 5100 - 0.
    EXPECT_EQ(ChartDataBox::content(dataBoxBar(5100.0, 0, 1, 0), 2, 60'000, theme).rows[4].value,
              QStringLiteral("+5100.00 (+0.00%)"))
        << "no percent without a close before";
}

TEST(ChartDataBox, TheDeltaReadsItsForm)
{
    const ChartTheme theme = dataBoxTheme();
    struct Case {
        const char* name;
        double buy;
        double sell;
        double volume;
        const char* value;
        uint32_t argb;
    } cases[] = {
        {"volume without a split", 0, 0, 40, "--", theme.fgMuted},
        {"no volume at all", 0, 0, 0, "0", theme.fgMuted},
        {"whole and even", 20, 20, 40, "0", theme.fgMuted},
        {"fractional within rounding", 1.001, 1.0, 2, "0", theme.fgMuted},
        {"whole buying", 30, 10, 40, "+20", theme.up},
        {"fractional selling", 0.5, 0.75, 1.25, "-0.25", theme.down},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The close equals the previous close in all these cases, so nothing but the volumes
        // varies.
        const ChartDataBoxRow row =
            ChartDataBox::content(dataBoxBar(5100, 5100, c.buy, c.sell, c.volume), 2, 60'000, theme).rows[6];
        EXPECT_EQ(row.value, QString::fromLatin1(c.value));
        EXPECT_EQ(row.argb, c.argb);
    }
}

TEST(ChartDataBox, TheDateLineAndTimeBoxFollowTheTimeframe)
{
    const ChartTheme theme = dataBoxTheme();
    EXPECT_EQ(ChartDataBox::content(dataBoxBar(5100, 5100, 0, 0), 2, 60'000, theme).dateLine,
              QStringLiteral("Mar 05  09:28:00 ET"));
    ChartDataBoxBar daily = dataBoxBar(5100, 5100, 0, 0);
    daily.timeSec = 1'771'857'000; // 2026-02-23 14:30 UTC
    EXPECT_EQ(ChartDataBox::content(daily, 2, 86'400'000, theme).dateLine, QStringLiteral("Mon Feb 23 2026"));

    EXPECT_EQ(ChartDataBox::timeText(kDataBoxBarSec * 1000, 60'000), QStringLiteral("09:28 ET"));
    // One millisecond less than a day still shows a clock time and exactly a day shows a date,
    // which pins the side of the boundary the daily timeframe falls on. The bar's seconds are
    // multiplied by 1000 because this call takes milliseconds.
    EXPECT_EQ(ChartDataBox::timeText(kDataBoxBarSec * 1000, 86'400'000 - 1), QStringLiteral("09:28 ET"));
    EXPECT_EQ(ChartDataBox::timeText(kDataBoxBarSec * 1000, 86'400'000), QStringLiteral("Mar 05"));
}

TEST(ChartDataBox, ThePriceBoxFollowsTheScale)
{
    // Mode 2 gives the distance from the base, (5075 - 5000) / 5000 = +1.50%, and mode 3 the price
    // with the base as 100, 5250 / 5000 * 100 = 105.0. With a base of 0 neither can be divided
    // out, and both fall back to the plain price with the tick's decimals.
    struct Case {
        const char* name;
        double price;
        int mode;
        double base;
        int decimals;
        const char* text;
    } cases[] = {
        {"linear on the tick's decimals", 5100.126, 0, 5000, 2, "5100.13"},
        {"a ZN price", 110.515625, 0, 0, 6, "110.515625"},
        {"percent", 5075, 2, 5000, 2, "+1.50%"},
        {"percent down", 4950, 2, 5000, 2, "-1.00%"},
        {"percent without a base", 5100.126, 2, 0, 2, "5100.13"},
        {"indexed", 5250, 3, 5000, 2, "105.0"},
        {"indexed without a base", 5250, 3, 0, 2, "5250.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChartDataBox::priceText(c.price, c.mode, c.base, c.decimals), QString::fromLatin1(c.text)) << c.name;
}

TEST(ChartDataBox, TheImageFitsTheWidestTextAtItsRatio)
{
    testing_support::chartTestApp();
    const ChartTheme theme = dataBoxTheme();
    const SkFont font = dataBoxTestFont();
    ChartDataBoxContent box = ChartDataBox::content(dataBoxBar(5101.25, 5100, 25, 15), 2, 60'000, theme);
    const QImage one = ChartDataBox::render(box, theme, font, 1.0);
    const QImage two = ChartDataBox::render(box, theme, font, 2.0);
    EXPECT_EQ(one.height(), 115);
    EXPECT_EQ(two.height(), 230);
    // The width is rounded up to whole pixels at either ratio, so doubling the rounded width can
    // overshoot the rounded double by a pixel or so.
    EXPECT_NEAR(two.width(), 2 * one.width(), 2);
    EXPECT_EQ(two.devicePixelRatio(), 2.0);
    EXPECT_EQ(qAlpha(one.pixel(30, 111)), 0xF0) << "the panel fill, a little translucent";

    // Thirty digits make the volume row the widest, so its measured text alone decides the width.
    box.rows[5].value = QStringLiteral("123456789012345678901234567890");
    const QImage wide = ChartDataBox::render(box, theme, font, 1.0);
    const QByteArray utf8 = box.rows[5].value.toUtf8();
    EXPECT_EQ(wide.width(), int(std::ceil(measureSkText(font, utf8.constData(), std::size_t(utf8.size())) + 48 + 1)))
        << "the widest value sets the width";
}

} // namespace
} // namespace veltrane
