// The chart's chrome and status line: the header line with its session phase, the view
// counter, the toolbar band's chips and button, the link marker and focus frame, the
// chrome image, the overlay dispatch during drags, and the status line's price, change,
// pill and countdown.
#include "ChartOwnerFixture.h"

#include "charts/ChartCanvasV3.h"
#include "charts/ChartHeaderLine.h"
#include "marketdata/SnapshotStore.h"
#include "studies/ChartStudyList.h"
#include "PaintedTextCheck.h"
#include "PaintRecording.h"
#include "ui/ArabicLabelDirection.h"
#include "ui/SkiaText.h"
#include "ui/Translate.h"
#include "ui/Typefaces.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::BarSeries;
using testing_support::ChartOwnerFixture;
using testing_support::kChartNowMs;
using testing_support::matchPaintedText;
using testing_support::monoFontAt;
using testing_support::paintedTextWidth;

constexpr int64_t kChromeSecondMs = 1000;
constexpr int64_t kChromeDayMs = 86'400'000;

// Stands in for the phase names the header asks for by number; the position in the list is the
// phase. A number outside 0 to 4 reads CLOSED, so the index stays within the array.
QLatin1String chromeTestPhaseName(int phase)
{
    static const QLatin1String names[] = {QLatin1String("CLOSED"), QLatin1String("PRE"), QLatin1String("RTH"),
                                          QLatin1String("POST"), QLatin1String("GLOBEX")};
    return phase >= 0 && phase < 5 ? names[phase] : names[0];
}

// Has the signature of HolidayTest and ignores the date, so the session phase depends on the clock
// and the instrument alone.
bool chromeTestNoHoliday(int, int, int)
{
    return false;
}

// The pinned day, 2026-03-05, is a holiday here.
bool chromeTestPinnedDayHoliday(int year, int month, int day)
{
    return year == 2026 && month == 3 && day == 5;
}

// Works out the colour a translucent fill should leave on an opaque ground, channel by channel.
// Adding 127 before the division rounds to nearest: 255 over 0 at an alpha of 34 gives (8670 +
// 127) / 255 = 34.
QColor chromeBlend(uint32_t argb, int alpha, uint32_t under)
{
    const QColor a = QColor::fromRgba(argb);
    const QColor b = QColor::fromRgba(under);
    const auto mix = [alpha](int x, int y) { return (x * alpha + y * (255 - alpha) + 127) / 255; };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

// The tolerance applies to the sum over the three channels: 2 off in each gives 6 and passes, 3
// off in each gives 9 and fails. This allows for the rounding of a blend.
bool chromeNear(const QColor& a, const QColor& b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= tolerance;
}

int chromeCountNear(const QImage& image, const QColor& want, const QRect& area)
{
    int count = 0;
    // Cuts the area to the image, since pixelColor needs valid coordinates. If the two do not
    // meet, the rectangle is empty, the loops do not run and the count is 0.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += chromeNear(image.pixelColor(x, y), want) ? 1 : 0;
    }
    return count;
}

// Pins the two things the session phase depends on besides the clock, holidays and phase names,
// and adds ways to paint the chrome into an image or to collect the texts drawn. Painting goes
// straight through drawChrome and drawStatusLine, so most tests need no visible window.
class ChartChromeTest : public ChartOwnerFixture {
protected:
    void SetUp() override
    {
        ChartOwnerFixture::SetUp();
        // Set before a test makes its first chart, so a header line laid out later finds both
        // functions.
        ChartHeaderLine::setSessionServices(&chromeTestNoHoliday, &chromeTestPhaseName);
    }

    void TearDown() override
    {
        ChartHeaderLine::setSessionServices(nullptr, nullptr);
        ChartOwnerFixture::TearDown();
    }

    // A hidden chart of `size` at `timeframe` with `series` loaded and one frame laid out.
    ChartCanvasV3& chartWith(QSize size = QSize(572, 400), const QString& timeframe = QStringLiteral("1m"),
                             const BarSeries& series = BarSeries{})
    {
        // A history stored by an earlier chart would arrive unchanged and never end the loading.
        SnapshotStore::instance().clear();
        // The order matters: size and timeframe are set and settled first, then the bars are
        // loaded, and prepareFrame lays out the result. The drawing helpers below paint that frame
        // and do not prepare one, so a test that changes the chart afterwards has to call
        // prepareFrame again.
        ChartCanvasV3& c = makeChart();
        c.resize(size);
        c.setTimeframe(timeframe);
        settle();
        loadBars(series);
        c.prepareFrame();
        return c;
    }

    // The chrome painted directly on the chart's background.
    static QImage chromeShot(ChartCanvasV3& c)
    {
        QImage image(c.size(), QImage::Format_ARGB32_Premultiplied);
        // The fill is the theme's background and opaque, so text and translucent fills blend as
        // they would on the chart and can be compared with theme colours.
        image.fill(QColor::fromRgba(c.parts().look.theme.bg));
        QPainter painter(&image);
        c.drawChrome(painter);
        return image;
    }

    // The chrome and then the status line, as a frame paints them.
    static QImage statusShot(ChartCanvasV3& c)
    {
        QImage image(c.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor::fromRgba(c.parts().look.theme.bg));
        QPainter painter(&image);
        // The chrome goes first because it lays out the header, and the status line starts where
        // the header's text ends.
        c.drawChrome(painter);
        c.drawStatusLine(painter);
        return image;
    }

    // The texts of the status line, in painting order.
    static QStringList statusTexts(ChartCanvasV3& c)
    {
        // The image is thrown away; the call is made for the header layout it leaves behind.
        // Without it the status line would be placed by the layout of an earlier frame, or by
        // none.
        chromeShot(c);
        // Keeps the strings drawn on it, so the tests compare words and need not read pixels. The
        // painter is ended before the texts are fetched.
        testing_support::TextKeepingDevice device(c.size());
        QPainter painter(&device);
        c.drawStatusLine(painter);
        painter.end();
        return device.texts();
    }

    // Builds the header text with its separators of three spaces, a middle dot and three spaces.
    // The spaces count, since the tests measure the width of this very string.
    static QString headerLine(const QString& symbol, const QString& timeframe, const QString& phase)
    {
        return symbol + QStringLiteral("   \u00b7   ") + timeframe + QStringLiteral("   \u00b7   ") + phase;
    }

    // Bars of `stepMs` whose last one started `ageMs` before now.
    BarSeries barsAged(int64_t stepMs, int64_t ageMs) const
    {
        // With a step of 60,000 ms and an age of 45,000 ms, the last bar has 15,000 ms left. An
        // age beyond the step gives a bar that has already ended. The clock is read at the call,
        // so a test that shifts it must do so first.
        BarSeries series;
        series.stepMs = stepMs;
        series.lastMs = clockMs - ageMs;
        series.timesInMs = true;
        return series;
    }
};

// ---- header line ----

TEST_F(ChartChromeTest, HeaderLineNamesSymbolTimeframeAndTheSessionPhase)
{
    // The clock is the same in all rows; the instrument and the holiday decide the phase. On a
    // holiday a future reads GLOBEX and a stock CLOSED, while crypto reads 24/7, which is not
    // among the phase names of the test. Only the last row leaves English.
    const struct {
        const char* name;
        const char* symbol;
        HolidayTest holiday;
        const char* phase;
        const char* language = "en";
    } cases[] = {
        {"a future at the 09:30 open", "ES", &chromeTestNoHoliday, "RTH"},
        {"a future on a holiday trades overnight hours", "ES", &chromeTestPinnedDayHoliday, "GLOBEX"},
        {"a stock at the open", "AAPL", &chromeTestNoHoliday, "RTH"},
        {"a stock on a holiday is closed", "AAPL", &chromeTestPinnedDayHoliday, "CLOSED"},
        {"crypto never closes", "BTCUSD", &chromeTestPinnedDayHoliday, "24/7"},
        {"a closed market reads in the trader's language", "AAPL", &chromeTestPinnedDayHoliday, "GESCHLOSSEN", "de"},
    };
    // The language is shared by the process. A guard restores it because a failed ASSERT returns
    // from the test at once and would skip a plain call at the end.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    for (const auto& k : cases) {
        setLanguage(QLatin1String(k.language));
        ChartHeaderLine::setSessionServices(k.holiday, &chromeTestPhaseName);
        ChartCanvasV3& c = makeChart();
        c.resize(572, 400);
        c.setTimeframe(QStringLiteral("1m"));
        c.setSymbol(QLatin1String(k.symbol));
        settle();
        loadBars(BarSeries{});
        c.prepareFrame();
        ASSERT_GT(c.parts().workspaceBuild.loadedBars(), 0) << k.name;

        const QImage shot = chromeShot(c);
        // The timeframe is set as 1m but shown in capitals, so the line and the header's own text
        // both read 1M.
        const QString line = headerLine(QLatin1String(k.symbol), QStringLiteral("1M"), QLatin1String(k.phase));
        const SkFont font = monoFontAt(12);
        EXPECT_TRUE(matchPaintedText(shot, line, 8, 17, font, QColor::fromRgba(c.parts().look.theme.fg),
                                     QColor::fromRgba(c.parts().look.theme.bgPanel))
                        .found())
            << k.name;
        const float symbolWidth = paintedTextWidth(font, QLatin1String(k.symbol));
        // The clickable area starts with the text at x = 8 and is 6 px wider than the symbol, so
        // it grows with the name: AAPL gets a wider one than ES.
        EXPECT_EQ(c.symbolChipRect, QRectF(8, 3, symbolWidth + 6, 18)) << k.name;
        // The text starts at 8 and is followed by a gap of 18 px. This is where the status line
        // begins, so a change here moves the price as well.
        EXPECT_FLOAT_EQ(c.parts().chrome.header.textEnd(), paintedTextWidth(font, line) + 8 + 18) << k.name;
        EXPECT_EQ(c.parts().chrome.header.timeframeText(), QByteArray("1M")) << k.name;
    }
}

TEST_F(ChartChromeTest, WithoutBarsTheChromeAwaitsTickData)
{
    ChartCanvasV3& c = makeChart();
    c.resize(572, 400);
    c.prepareFrame();
    ASSERT_EQ(c.parts().workspaceBuild.loadedBars(), 0);
    const QImage shot = chromeShot(c);
    const SkFont font = monoFontAt(14);
    const QString text = QStringLiteral("AWAITING TICK DATA");
    // Centred across the 572 px of the chart, with the baseline at 200, half of its height.
    EXPECT_TRUE(matchPaintedText(shot, text, (572 - paintedTextWidth(font, text)) / 2, 200, font,
                                 QColor::fromRgba(c.parts().look.theme.fgMuted),
                                 QColor::fromRgba(c.parts().look.theme.bg))
                    .found());
    // Nothing can be clicked while there are no bars: the symbol's area is null, and the band's
    // edges and chips hold -1, the mark for not drawn.
    EXPECT_TRUE(c.symbolChipRect.isNull());
    EXPECT_EQ(c.parts().chrome.band.bandTop(), -1);
    EXPECT_EQ(c.parts().chrome.band.chartTypeChips()[0].x0, -1);
    EXPECT_EQ(shot.pixelColor(100, 10), QColor::fromRgba(c.parts().look.theme.bgPanel)) << "the top bar stays";
}

TEST_F(ChartChromeTest, BandAndViewCounterNeedRoom)
{
    // Tries both sides of the band's limit of 420 px in width, and a height of 299 at which the
    // band is gone although the width would do. The counter needs more room than the band, as the
    // 420 px row shows.
    const struct {
        const char* name;
        QSize size;
        bool band;
        bool counter;
    } cases[] = {
        {"419 px wide: no band", QSize(419, 400), false, false},
        {"420 px wide: the band, but no room for the counter", QSize(420, 400), true, false},
        {"420 x 299: no band and no counter", QSize(420, 299), false, false},
        {"800 x 600: both", QSize(800, 600), true, true},
    };
    for (const auto& k : cases) {
        ChartCanvasV3& c = chartWith(k.size);
        const QImage shot = chromeShot(c);
        // The band takes the rows from 24 to 46, right below the top bar. Other tests in this file
        // use 24 as the base for label and fill positions.
        EXPECT_EQ(c.parts().chrome.band.bandTop(), k.band ? 24 : -1) << k.name;
        EXPECT_EQ(c.parts().chrome.band.bandBottom(), k.band ? 46 : -1) << k.name;
        EXPECT_EQ(c.parts().chrome.band.chartTypeChips()[0].x0, k.band ? 8 : -1) << k.name;
        // With a band, the tool at index 13 is either drawn or counted among those in the overflow
        // menu. Without one neither may hold, so no stale position or menu index is left to react
        // to a click.
        EXPECT_EQ(c.parts().chrome.band.toolChips()[13].x1 > 0 || c.parts().chrome.band.firstOverflowTool() <= 13,
                  k.band)
            << k.name;
        // The right limit equals the chart's width when there is no counter and moves left when
        // there is one, so comparing the two tells whether it was drawn.
        EXPECT_EQ(c.parts().chrome.header.rightLimit() < float(k.size.width()), k.counter) << k.name;
        if (k.counter) {
            const QString counter = QStringLiteral("VIEW 50/50   \u00b7   WHEEL ZOOM \u00b7 DRAG SCROLL");
            EXPECT_TRUE(matchPaintedText(shot, counter, c.parts().chrome.header.rightLimit(), 17, monoFontAt(10),
                                         QColor::fromRgba(c.parts().look.theme.fgDimmed),
                                         QColor::fromRgba(c.parts().look.theme.bgPanel))
                            .found())
                << k.name;
            // The counter is set 8 px from the right edge, and its left end becomes the limit for
            // what the status line may use.
            EXPECT_FLOAT_EQ(c.parts().chrome.header.rightLimit(), 800 - paintedTextWidth(monoFontAt(10), counter) - 8)
                << k.name;
        }
    }
}

// ---- toolbar band ----

// On the opening desk's chart dock, in the longest languages: every chip and button the band
// draws lies wholly inside the chart, and each tool chip is either drawn or in the "»" menu.
TEST_F(ChartChromeTest, EveryToolbarChipIsWholeOnTheBandOrInItsOverflowMenu)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    for (const char* language : {"de", "ja", "ar"})
    for (const int dockWidth : {500, 508, 516, 520}) {
        SCOPED_TRACE(std::string(language) + " " + std::to_string(dockWidth));
        setLanguage(QLatin1String(language));
        ChartCanvasV3& c = chartWith(QSize(dockWidth, 440));
        // The desk's chart carries a study, so its button reads the longer "STUDIES 1".
        ASSERT_NE(c.addStudy(QStringLiteral("trendarchitect")), 0u);
        chromeShot(c);
        const float width = float(c.width());
        // Undrawn chips hold -1, so they fail the first condition, and a chip of no width fails
        // the second. The right end may touch the chart's edge but not pass it.
        const auto whole = [&](const ChartCanvasV3::BandRange& chip, const std::string& name) {
            EXPECT_TRUE(chip.x0 >= 0 && chip.x1 > chip.x0 && chip.x1 <= width)
                << name << " spans " << chip.x0 << ".." << chip.x1 << " of " << width;
        };
        for (int i = 0; i < ChartCanvasV3::kChartTypeChips; ++i)
            whole(c.parts().chrome.band.chartTypeChips()[std::size_t(i)], "chart type " + std::to_string(i));
        for (int i = 0; i < ChartCanvasV3::kTimeframeChips; ++i)
            whole(c.parts().chrome.band.timeframeChips()[std::size_t(i)], "timeframe " + std::to_string(i));
        // The studies button can leave the band as well; the expected menu below then begins with
        // it.
        const bool studiesOnBand = c.parts().chrome.band.studiesButton().x1 > 0;
        if (studiesOnBand)
            whole(c.parts().chrome.band.studiesButton(), "the studies button");
        // The index that divides the tools: those before it are drawn and those from it on are in
        // the menu. With first = 9, tools 0 to 8 have positions and tool 9 and later have -1.
        const int first = c.parts().chrome.band.firstOverflowTool();
        for (int i = 0; i < ChartCanvasV3::kToolChips; ++i) {
            const ChartCanvasV3::BandRange& chip = c.parts().chrome.band.toolChips()[std::size_t(i)];
            if (i < first)
                whole(chip, std::string("tool ") + ChartToolbarBand::toolChipLabel(i));
            else
                EXPECT_EQ(chip.x1, -1) << "tool " << ChartToolbarBand::toolChipLabel(i) << " is in the menu, not drawn";
        }
        ASSERT_LT(first, ChartCanvasV3::kToolChips) << "520 px cannot hold every tool";
        whole(c.parts().chrome.band.toolOverflowButton(), "the overflow button");
        // The button has to start after the last item drawn, whichever that is. With no tool on
        // the band it is the studies button or, if that is left off too, the last timeframe chip:
        // its -1 loses against the chip's end in max().
        EXPECT_GE(c.parts().chrome.band.toolOverflowButton().x0,
                  first > 0 ? c.parts().chrome.band.toolChips()[std::size_t(first - 1)].x1
                            : std::max(c.parts().chrome.band.studiesButton().x1,
                                       c.parts().chrome.band.timeframeChips()[5].x1));

        // The menu offers exactly the tools left off, and choosing one sets it.
        const QPointF more(
            (c.parts().chrome.band.toolOverflowButton().x0 + c.parts().chrome.band.toolOverflowButton().x1) / 2,
            (c.parts().chrome.band.bandTop() + c.parts().chrome.band.bandBottom()) / 2);
        // Pressed in the middle of the button, through the positions the paint has just stored, so
        // the test also shows that drawing and clicking use the same geometry.
        QMouseEvent press(QEvent::MouseButtonPress, more, c.mapToGlobal(more), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&c, &press);
        auto* menu = c.findChild<QMenu*>(QStringLiteral("chartToolOverflowMenu"));
        ASSERT_NE(menu, nullptr);
        QStringList offered;
        for (QAction* action : menu->actions())
            offered << action->text();
        // Lists the expected entries in order. If the studies button is off the band, it comes
        // first, followed by an entry with empty text, and then come the tools from the dividing
        // index on.
        QStringList left;
        if (!studiesOnBand)
            left << translate(QStringLiteral("STUDIES %1")).arg(1) << QString();
        for (int i = first; i < ChartCanvasV3::kToolChips; ++i)
            left << QLatin1String(ChartToolbarBand::toolChipLabel(i));
        EXPECT_EQ(offered, left);
        // The last entry belongs to the last tool, whose number is the last in toolChipTools().
        // Tool numbers and chip positions are not the same, so the number is looked up and not
        // counted.
        menu->actions().last()->trigger();
        EXPECT_EQ(int(c.drawTool()), ChartToolbarBand::toolChipTools().back());
        menu->close();
        delete menu;
    }
}

TEST_F(ChartChromeTest, ChipGroupsFollowEachOtherAndMarkTheCurrentChoice)
{
    // Tool numbers and chip indexes drift apart: tool 3 is chip 3, but tool 14 is chip 13. An
    // index of -1 means that no chip may be marked, since the loops below compare it with indexes
    // from 0 up.
    const struct {
        const char* name;
        const char* timeframe;
        int tool;
        int timeframeChip;
        int toolChip;
    } cases[] = {
        {"5m and the trend tool", "5m", 3, 2, 3},
        {"4h has no chip, Vertical no tool chip", "4h", 15, -1, -1},
        {"1D and the text tool", "1D", 14, 5, 13},
    };
    for (const auto& k : cases) {
        BarSeries series;
        ChartCanvasV3& c = chartWith(QSize(1400, 600), QLatin1String(k.timeframe), series);
        c.setDrawTool(ChartCanvasV3::DrawTool(k.tool));
        const QImage shot = chromeShot(c);
        const QColor accent = QColor::fromRgba(c.parts().look.theme.accent);
        // Looks for the underline in the middle of the chip at y = 41, 17 px below the top of the
        // band. The exact accent colour is asked for, so the translucent fill of a chosen chip
        // does not count as an underline.
        const auto underlined = [&](const ChartCanvasV3::BandRange& chip) {
            return shot.pixelColor(int((chip.x0 + chip.x1) / 2), 41) == accent;
        };

        // The chart type is not set in this test, so the first chip has to be the marked one in
        // each row.
        for (int i = 0; i < ChartCanvasV3::kChartTypeChips; ++i)
            EXPECT_EQ(underlined(c.parts().chrome.band.chartTypeChips()[std::size_t(i)]), i == 0)
                << k.name << " chart type " << i;
        for (int i = 0; i < ChartCanvasV3::kTimeframeChips; ++i)
            EXPECT_EQ(underlined(c.parts().chrome.band.timeframeChips()[std::size_t(i)]), i == k.timeframeChip)
                << k.name << " timeframe " << i;
        for (int i = 0; i < ChartCanvasV3::kToolChips; ++i)
            EXPECT_EQ(underlined(c.parts().chrome.band.toolChips()[std::size_t(i)]), i == k.toolChip)
                << k.name << " tool " << i;

        // Chips touch inside a group; groups are 12 px apart, the button 12 + 12 and 5 + 12.
        for (int i = 1; i < ChartCanvasV3::kChartTypeChips; ++i)
            EXPECT_FLOAT_EQ(c.parts().chrome.band.chartTypeChips()[std::size_t(i)].x0,
                            c.parts().chrome.band.chartTypeChips()[std::size_t(i - 1)].x1);
        EXPECT_FLOAT_EQ(c.parts().chrome.band.timeframeChips()[0].x0, c.parts().chrome.band.chartTypeChips()[3].x1 + 12)
            << k.name;
        // Two gaps of 12 px, so the button starts 24 px after the last timeframe chip, twice the
        // distance between the chip groups.
        EXPECT_FLOAT_EQ(c.parts().chrome.band.studiesButton().x0,
                        c.parts().chrome.band.timeframeChips()[5].x1 + 12 + 12)
            << k.name;
        EXPECT_FLOAT_EQ(c.parts().chrome.band.toolChips()[0].x0, c.parts().chrome.band.studiesButton().x1 + 5 + 12)
            << k.name;
        const SkFont font = monoFontAt(9);
        // The label plus 16 px: 8 on either side, which is why the next test looks for the label
        // at x0 + 8.
        EXPECT_FLOAT_EQ(c.parts().chrome.band.chartTypeChips()[0].x1 - c.parts().chrome.band.chartTypeChips()[0].x0,
                        paintedTextWidth(font, QStringLiteral("CANDLE")) + 16)
            << k.name;
    }
}

TEST_F(ChartChromeTest, SelectedChipLabelIsAccentOverItsFillAndOthersMuted)
{
    ChartCanvasV3& c = chartWith(QSize(1400, 600), QStringLiteral("5m"));
    const QImage shot = chromeShot(c);
    const SkFont font = monoFontAt(9);
    const ChartCanvasV3::BandRange candle = c.parts().chrome.band.chartTypeChips()[0];
    // An alpha of 0x22 is 34 of 255, so the fill is about 13 % accent and the rest panel colour.
    const QColor fill = chromeBlend(c.parts().look.theme.accent, 0x22, c.parts().look.theme.bgPanel);
    // Taken 3 px into the chip, ahead of the label that starts at 8, so no letter covers the
    // sample.
    EXPECT_TRUE(chromeNear(shot.pixelColor(int(candle.x0) + 3, 24 + 8), fill));
    // The ground colour is read from the image and not from the computed blend, so a rounding
    // difference within the tolerance above cannot spoil the text match.
    EXPECT_TRUE(matchPaintedText(shot, QStringLiteral("CANDLE"), candle.x0 + 8, 24 + 15, font,
                                 QColor::fromRgba(c.parts().look.theme.accent),
                                 shot.pixelColor(int(candle.x0) + 3, 24 + 8))
                    .found());
    // A chip that is not chosen has no fill of its own, so its label is matched against the plain
    // panel colour.
    const ChartCanvasV3::BandRange line = c.parts().chrome.band.chartTypeChips()[1];
    EXPECT_TRUE(matchPaintedText(shot, QStringLiteral("LINE"), line.x0 + 8, 24 + 15, font,
                                 QColor::fromRgba(c.parts().look.theme.fgMuted),
                                 QColor::fromRgba(c.parts().look.theme.bgPanel))
                    .found());
}

TEST_F(ChartChromeTest, StudiesButtonCountsEveryStudyVisibleOrNot)
{
    ChartCanvasV3& c = chartWith(QSize(1400, 600));
    const SkFont font = monoFontAt(9);
    QImage shot = chromeShot(c);
    ChartCanvasV3::BandRange button = c.parts().chrome.band.studiesButton();
    // The label plus 7 px on either side, one less than the chips have.
    EXPECT_FLOAT_EQ(button.x1 - button.x0, paintedTextWidth(font, QStringLiteral("+ STUDY")) + 14);
    EXPECT_TRUE(chromeNear(shot.pixelColor(int(button.x0) + 2, 24 + 5),
                           chromeBlend(c.parts().look.theme.accent, 0x1E, c.parts().look.theme.bgPanel)));
    EXPECT_TRUE(matchPaintedText(shot, QStringLiteral("+ STUDY"), button.x0 + 7, 24 + 15, font,
                                 QColor::fromRgba(c.parts().look.theme.fgMuted),
                                 shot.pixelColor(int(button.x0) + 2, 24 + 5))
                    .found());

    for (const char* type : {"sma", "ema", "rsi"}) {
        // A study's number is 0 when it could not be added, so this is checked before the entry is
        // looked up and changed through its pointer.
        const quint64 id = c.addStudy(QLatin1String(type));
        ASSERT_NE(id, 0u) << type;
        c.studyList()->entry(id)->visible = false;
    }
    // The studies were added after chartWith had laid out its frame, so a new one is prepared
    // before painting again.
    c.prepareFrame();
    shot = chromeShot(c);
    // Fetched again because the label is now STUDIES 3, and the button's ends are those of the
    // last paint.
    button = c.parts().chrome.band.studiesButton();
    EXPECT_EQ(shot.pixelColor(int(button.x0) + 2, 24 + 5), QColor::fromRgba(c.parts().look.theme.accent))
        << "drawn active";
    // The three studies are hidden and still counted. On the solid accent fill the label is dark,
    // not muted as before.
    EXPECT_TRUE(matchPaintedText(shot, QStringLiteral("STUDIES 3"), button.x0 + 7, 24 + 15, font,
                                 QColor::fromRgba(0xFF100C00u), QColor::fromRgba(c.parts().look.theme.accent))
                    .found());
}

TEST_F(ChartChromeTest, AFilmChartShowsOnlyTheChartTypes)
{
    ChartCanvasV3& c = chartWith(QSize(1400, 600));
    // Locking leaves the chart type chips in place and sets the other groups to -1, even though
    // 1400 px would hold them.
    c.setChromeLocked(true);
    chromeShot(c);
    EXPECT_EQ(c.parts().chrome.band.chartTypeChips()[0].x0, 8);
    EXPECT_EQ(c.parts().chrome.band.timeframeChips()[0].x0, -1);
    EXPECT_EQ(c.parts().chrome.band.studiesButton().x0, -1);
    EXPECT_EQ(c.parts().chrome.band.toolChips()[0].x0, -1);
}

TEST_F(ChartChromeTest, LinkMarkerAndFocusFrameReachTheShownChart)
{
    // A shown chart, because grab() goes through the widget's own painting and so through the
    // cached chrome, which the direct drawing helpers pass by.
    ChartCanvasV3& c = makeShownRasterChart();
    c.setTimeframe(QStringLiteral("1m"));
    loadBars(BarSeries{});
    settleFrames(c);
    const QImage before = c.grab().toImage();
    // The marker's place holds the plain panel colour first, so the green found there later must
    // come from the link group.
    EXPECT_EQ(before.pixelColor(c.width() - 11, 8), QColor::fromRgba(c.parts().look.theme.bgPanel));

    // Each change repaints the cached chrome: the marker and frame are in its key.
    // Green, as the chart menu's link group sets it.
    QMenu chartMenu;
    // The menu is filled but not opened, and its entry is triggered directly. The position lies
    // outside the chart, so nothing under the pointer takes part.
    c.buildContextMenu(chartMenu, QPoint(-5, -5));
    for (QAction* action : chartMenu.actions())
        if (action->menu() && action->text() == translate(QStringLiteral("Link Group")))
            for (QAction* entry : action->menu()->actions())
                if (entry->text() == translate(QStringLiteral("Green")))
                    entry->trigger();
    // Confirms that the entry was found and triggered. The loops above pass silently if no text
    // matches, and the colour checks would then fail without telling why.
    ASSERT_EQ(c.parts().identity.linkTag(), 2);
    c.setGridActive(true);
    const QImage after = c.grab().toImage();
    EXPECT_EQ(after.pixelColor(c.width() - 11, 8), QColor(0x22, 0xC5, 0x5E));
    // Samples the frame at the left and the right edge, at different heights, so a line on one
    // side alone is not enough.
    EXPECT_EQ(after.pixelColor(0, c.height() / 2), QColor::fromRgba(c.parts().look.theme.accent));
    EXPECT_EQ(after.pixelColor(c.width() - 1, c.height() - 30), QColor::fromRgba(c.parts().look.theme.accent));
}

// ---- the chrome image ----

TEST_F(ChartChromeTest, ChromeIsPaintedOnAKeyChangeAndBlittedFromItsImageAfter)
{
    ChartCanvasV3& c = chartWith();
    QImage direct(c.size(), QImage::Format_ARGB32_Premultiplied);
    direct.fill(Qt::black);
    // Paints one frame through the cache, on a new black image each time, so what is found in the
    // result came from this call and not from an earlier one.
    const auto cached = [&c] {
        QImage image(c.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        c.drawChromeCached(painter);
        return image;
    };
    // The counter may already have a value from the chart's setup, so the test looks at how much
    // it grows.
    const uint64_t rasters = c.perf.imgRaster;
    cached();
    EXPECT_EQ(c.perf.chromeMiss, 1u);
    EXPECT_TRUE(c.parts().chrome.cache.image().image().isNull()) << "a new key paints directly";
    const QImage second = cached();
    EXPECT_EQ(c.perf.chromeHit, 1u);
    ASSERT_FALSE(c.parts().chrome.cache.image().image().isNull());
    // Remembers the address of the pixels to compare it later. constBits() is used because bits()
    // could detach the image and give it new memory.
    const uchar* firstImage = c.parts().chrome.cache.image().image().constBits();
    EXPECT_EQ(c.perf.imgRaster, rasters + 1);
    cached();
    EXPECT_EQ(c.perf.imgRaster, rasters + 1) << "the image is made once";
    // The band's fills and rules come back from the image exactly.
    const QImage painted = [&] {
        QPainter painter(&direct);
        c.drawChrome(painter);
        painter.end();
        return direct;
    }();
    for (const QPoint p : {QPoint(300, 2), QPoint(300, 24), QPoint(300, 35), QPoint(300, 46)})
        EXPECT_EQ(second.pixel(p), painted.pixel(p)) << p.x() << "," << p.y();

    // The chart type is part of what the chrome shows, so a change gives a new key. The frame
    // after it misses and lets the image go, as at the start.
    c.setChartType(1);
    c.prepareFrame();
    cached();
    EXPECT_EQ(c.perf.chromeMiss, 2u);
    EXPECT_TRUE(c.parts().chrome.cache.image().image().isNull());

    // The next image is painted in the memory the key change let go, with nothing of the
    // chrome before left in it.
    cached();
    const QImage& again = c.parts().chrome.cache.image().image();
    ASSERT_FALSE(again.isNull());
    // The address is compared, not just the size: an equal one means that the buffer went from the
    // old key to the new image without a new allocation.
    EXPECT_EQ(again.constBits(), firstImage);
    // Made with the same size in device pixels and the same ratio, and cleared to transparent, so
    // the two images can be compared as a whole. A pixel left over from the previous chart type
    // would make them differ.
    QImage fresh(again.size(), QImage::Format_ARGB32_Premultiplied);
    fresh.setDevicePixelRatio(again.devicePixelRatio());
    fresh.fill(Qt::transparent);
    QPainter freshPainter(&fresh);
    c.drawChrome(freshPainter);
    freshPainter.end();
    EXPECT_TRUE(again == fresh);
}

// ---- overlay dispatch ----

TEST_F(ChartChromeTest, GreeksOverlayIsLeftOutDuringAPanDrag)
{
    ChartCanvasV3& c = chartWith();
    c.addStudy(QStringLiteral("greeks"));
    c.addStudy(QStringLiteral("payoff"));
    c.prepareFrame();
    const ChartPlotGeometry& plot = c.parts().plotGeometry;
    // The strip at the top left of the plot where the overlay writes its status text; it is
    // measured from the plot's own corner, so it follows a change of margins.
    const QRect status(int(plot.left) + 6, int(plot.top) + 6, 300, 13);
    const QColor bg = QColor::fromRgba(c.parts().look.theme.bg);
    // Counts the pixels that differ from the background, so the test does not depend on the
    // wording or the colour of the text.
    const auto inked = [&](const QImage& image) {
        int n = 0;
        for (int y = status.top(); y <= status.bottom(); ++y)
            for (int x = status.left(); x <= status.right(); ++x)
                n += image.pixelColor(x, y) != bg ? 1 : 0;
        return n;
    };
    EXPECT_GT(inked(chromeShot(c)), 20) << "OPTIONS CHAIN: ...";
    // Puts the chart into a pan without mouse events. The strip must then be fully clean, not just
    // emptier, as a single leftover pixel counts.
    c.steer().gestures.beginPan(0, 0, 0, {});
    EXPECT_EQ(inked(chromeShot(c)), 0);
    c.steer().gestures.cancel();
}

// ---- status line ----

TEST_F(ChartChromeTest, StatusLineShowsPriceChangeAndTheCountdown)
{
    // Four-hour bars with 3,725 s left on the last one.
    ChartCanvasV3& c = chartWith(QSize(800, 600), QStringLiteral("4h"),
                                 barsAged(14'400'000, 14'400'000 - 3'725 * kChromeSecondMs));
    // The countdown is shown on a live chart alone, so a chart that is not live would fail below
    // for another reason than the text.
    ASSERT_TRUE(c.parts().flags.live);
    const QStringList texts = statusTexts(c);
    // 50 closes from 5000 by 0.25: the last 5012.25, the first in view 5000.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("5012.25"), QStringLiteral("+12.25 (+0.24%)"),
                                  QStringLiteral("\u00b7 1:02:05")}));

    const QImage shot = statusShot(c);
    // Starts where the header's text ends, so coloured pixels of the header do not count.
    const QRect changeArea(int(c.parts().chrome.header.textEnd()), 6, 200, 13);
    EXPECT_GT(chromeCountNear(shot, QColor::fromRgba(c.parts().look.theme.up), changeArea), 5) << "a rise is drawn up";

    c.setLastTrade(c.symbol(), 4990.5, 1, false);
    // 4990.5 - 5000 = -9.5, which is -0.19 %. The base is still the first close in view; the trade
    // replaces the last price and not the base.
    EXPECT_EQ(statusTexts(c).value(1), QStringLiteral("-9.50 (-0.19%)")) << "the live trade is the last price";
    EXPECT_GT(chromeCountNear(statusShot(c), QColor::fromRgba(c.parts().look.theme.down), changeArea), 5);
}

TEST_F(ChartChromeTest, CountdownTextsForTheClock)
{
    // 3,725 s are 1 h, 2 min and 5 s, shown as 1:02:05. The 1.2 s left read 0:02, so the seconds
    // are rounded up and a running bar does not show 0:00 early. At exactly 3,600 s the hour form
    // begins.
    const struct {
        const char* name;
        int64_t stepMs;
        int64_t leftMs;
        const char* text;
    } cases[] = {
        {"a minute bar with 30 s left", 60'000, 30'000, "\u00b7 0:30"},
        {"part of a second rounds up", 60'000, 1'200, "\u00b7 0:02"},
        {"four-hour bar in the long form", 14'400'000, 3'725'000, "\u00b7 1:02:05"},
        {"an hour exactly takes the long form", 14'400'000, 3'600'000, "\u00b7 1:00:00"},
    };
    for (const auto& k : cases) {
        const QString timeframe = k.stepMs == 60'000 ? QStringLiteral("1m") : QStringLiteral("4h");
        // Turns the time left into an age: 30 s left on a minute bar means that it started 60 - 30
        // = 30 s ago.
        ChartCanvasV3& c = chartWith(QSize(800, 600), timeframe, barsAged(k.stepMs, k.stepMs - k.leftMs));
        ASSERT_TRUE(c.parts().flags.live) << k.name;
        EXPECT_EQ(statusTexts(c).value(2), QString::fromUtf8(k.text)) << k.name;
    }
}

TEST_F(ChartChromeTest, StalePillSaysHowOldTheBarsAre)
{
    // The age counts from the start of the last bar and is rounded down: 4,000 s are 66.7 minutes
    // and read 66m, whereas counting from the bar's end would give 3,700 s and 61m. Colour depends
    // on the day: the same age is a warning on a weekday and not on a Saturday.
    const struct {
        const char* name;
        QString timeframe;
        int64_t stepMs;
        int64_t ageMs;
        int64_t clockShiftMs;
        const char* pill;
        bool downColour;
    } cases[] = {
        {"five-minute bars 4,000 s old on a weekday", QStringLiteral("5m"), 300'000, 4'000'000, 0, "STALE 66m", true},
        {"the same on a Saturday", QStringLiteral("5m"), 300'000, 4'000'000, 2 * kChromeDayMs, "STALE 66m", false},
        {"two hours old", QStringLiteral("5m"), 300'000, 7'200'000, 0, "STALE 2h", true},
        {"daily bars three days old", QStringLiteral("1D"), kChromeDayMs, 3 * kChromeDayMs, 0, "STALE 3d", true},
    };
    for (const auto& k : cases) {
        // Set before the chart and its bars are made, because barsAged reads the clock. The pinned
        // day is a Thursday, so two days more make it Saturday.
        clockMs = kChartNowMs + k.clockShiftMs;
        ChartCanvasV3& c = chartWith(QSize(800, 600), k.timeframe, barsAged(k.stepMs, k.ageMs));
        ASSERT_FALSE(c.parts().flags.live) << k.name;
        const QStringList texts = statusTexts(c);
        // Ends the test if there are fewer than three texts, since texts[2] is read next.
        ASSERT_GE(texts.size(), 3) << k.name;
        EXPECT_EQ(texts[2], QLatin1String(k.pill)) << k.name;
        EXPECT_EQ(texts.size(), 3) << k.name << ": no countdown while not live";

        const QImage shot = statusShot(c);
        const QRect bar(int(c.parts().chrome.header.textEnd()), 6, 400, 12);
        const QColor downFill = chromeBlend(c.parts().look.theme.down, 0x22, c.parts().look.theme.bgPanel);
        const QColor accentFill = chromeBlend(c.parts().look.theme.accent, 0x22, c.parts().look.theme.bgPanel);
        // Both fills are counted, and one must be there while the other is missing. The limit of
        // 20 pixels keeps a few blended letter edges from passing for a fill.
        EXPECT_EQ(chromeCountNear(shot, downFill, bar) > 20, k.downColour) << k.name;
        EXPECT_EQ(chromeCountNear(shot, accentFill, bar) > 20, !k.downColour) << k.name;
    }
}

// The pill's age is in the language shown: a German trader reads "VERALTET 3 T", not "3d".
TEST_F(ChartChromeTest, StalePillSaysTheAgeInTheLanguageShown)
{
    const struct {
        const char* language;
        const char* pill;
    } cases[] = {{"de", "VERALTET 3 T"}, {"ja", "更新停止 3日"}};
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    for (const auto& k : cases) {
        setLanguage(QLatin1String(k.language));
        ChartCanvasV3& c = chartWith(QSize(800, 600), QStringLiteral("1D"), barsAged(kChromeDayMs, 3 * kChromeDayMs));
        // Runs of another script are painted as items of their own: read the pill whole.
        const QStringList texts = statusTexts(c);
        ASSERT_GE(texts.size(), 3) << k.language;
        // Joins what follows the price and the change. In Japanese the pill arrives in several
        // pieces, so comparing the third text alone would fail although the pill is right.
        EXPECT_EQ(texts.mid(2).join(QString()), QString::fromUtf8(k.pill)) << k.language;
    }
}

// The view counter is a hint; the stale pill and the change are readings. At any width where
// the counter is drawn, in every language, the price, the change and the pill are shown too.
TEST_F(ChartChromeTest, TheViewCounterNeverTakesTheStalePillsRoom)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    for (const char* code : {"en", "de", "fr", "ar", "es", "it", "pt", "ja", "ko", "zh"}) {
        setLanguage(QLatin1String(code));
        // The pill's word (a run of another script is painted as an item of its own).
        const QString word = translate(QStringLiteral("STALE %1")).section(QStringLiteral("%1"), 0, 0).trimmed();
        // Steps through 39 widths for each language, because translated texts differ in length and
        // the width at which the counter first fits moves with them.
        for (int width = 440; width <= 1200; width += 20) {
            SCOPED_TRACE(std::string(code) + " at " + std::to_string(width));
            ChartCanvasV3& c = chartWith(QSize(width, 600), QStringLiteral("5m"), barsAged(300'000, 4'000'000));
            // Comes before the look at the right limit on purpose: statusTexts paints the chrome,
            // and that paint decides whether there is a counter at this width.
            const QString painted = statusTexts(c).join(QString());
            if (!(c.parts().chrome.header.rightLimit() < float(width)))
                continue; // no counter
            EXPECT_TRUE(painted.contains(QStringLiteral("+12.25 (+0.24%)"))) << painted.toStdString();
            EXPECT_TRUE(painted.contains(word)) << painted.toStdString() << " lacks " << word.toStdString();
        }
    }
}

TEST_F(ChartChromeTest, StaleSourceShowsThePillOnFreshLiveBars)
{
    ChartCanvasV3& c = chartWith(QSize(800, 600));
    ASSERT_TRUE(c.parts().flags.live);
    EXPECT_EQ(statusTexts(c).size(), 3) << "price, change and countdown";

    // Sends the same default bars again and adds nothing but the flag, so a pill that appears can
    // only come from the flag and not from older bars.
    BarSeries series;
    QJsonObject body = QJsonDocument::fromJson(testing_support::historyBody(series)).object();
    body.insert(QStringLiteral("stale_source"), true);
    // Stored under the chart's symbol and the key form of its timeframe; under another key the
    // chart would not see the new history.
    SnapshotStore::instance().ingestHistory(c.symbol(), storeTimeframeKey(c.parts().identity.timeframe),
                                            QJsonDocument(body).toJson(QJsonDocument::Compact));
    settle();
    // The periodic tick reads the flag about once a second.
    clockMs += 1500;
    // The tick picks up the flag, and the frame prepared after it shows the result. 1.5 s is
    // enough for the reading, which is due about once a second.
    c.frameTick();
    c.prepareFrame();
    ASSERT_TRUE(c.parts().flags.live);
    const QStringList texts = statusTexts(c);
    // The pill goes between the change and the countdown. The chart is still live, so the
    // countdown stays, unlike in the tests with old bars.
    ASSERT_EQ(texts.size(), 4);
    EXPECT_EQ(texts[2], QStringLiteral("STALE 1m"));
}

TEST_F(ChartChromeTest, LoadingPillForFifteenSecondsThenStale)
{
    ChartCanvasV3& c = chartWith(QSize(800, 600), QStringLiteral("5m"), barsAged(300'000, 4'000'000));
    ASSERT_FALSE(c.parts().workspaceBuild.loading());
    // Stale quarter-hour bars are stored; the fresh ones never come.
    BarSeries quarters = barsAged(900'000, 4'000'000);
    // Put into the store before the timeframe changes, so the chart finds bars to show at once
    // while its request stays open.
    SnapshotStore::instance().ingestHistory(c.symbol(), storeTimeframeKey(QStringLiteral("15m")),
                                            testing_support::historyBody(quarters));
    // Leaves the request unanswered. An answer would end the loading, and the pill would not be
    // seen.
    owner->answerHistory = false;
    c.setTimeframe(QStringLiteral("15m"));
    settle();
    c.prepareFrame();
    ASSERT_TRUE(c.parts().workspaceBuild.loading());
    ASSERT_GT(c.parts().workspaceBuild.loadedBars(), 0) << "the stored bars show while the history loads";
    EXPECT_EQ(statusTexts(c).value(2), QStringLiteral("LOADING 15M..."));

    clockMs += 15'000;
    c.prepareFrame();
    // Exactly 15 s are enough to end the loading pill. The bars are now 4,015 s old, which is
    // still 66 whole minutes.
    EXPECT_EQ(statusTexts(c).value(2), QStringLiteral("STALE 66m")) << "loading for 15 s at most";
}

TEST_F(ChartChromeTest, NarrowChartDropsTheChangeThenThePillButKeepsThePrice)
{
    // Where the texts fall is the same on every width under 420 px: measure it once.
    ChartCanvasV3& wide = chartWith(QSize(800, 600), QStringLiteral("5m"), barsAged(300'000, 4'000'000));
    chromeShot(wide);
    // Measured with the same label function and fonts as the chart uses, so the widths tried below
    // follow the font of the machine and are not fixed numbers.
    const float priceWidth = wide.labelBlob(ChartLabelCache::font(0), 0, QStringLiteral("5012.25")).width;
    const float pillRun = wide.labelBlob(ChartLabelCache::font(1), 1, QStringLiteral("STALE 66m")).width + 12;
    // The pill's place when the change is left out: the price comes right after the header and the
    // pill 8 px behind it. The 12 px added to its label above belong to the pill itself.
    const float pillX = wide.parts().chrome.header.textEnd() + priceWidth + 8;
    // If the pill ended at 300.4, the widths tried would be 301 + 12 = 313, where it fits, and
    // 311, where it does not. The change goes first although it stands before the pill, and the
    // price stays in all three rows.
    const struct {
        const char* name;
        int width;
        QStringList texts;
    } cases[] = {
        {"room for everything", 800, {QStringLiteral("5012.25"), QStringLiteral("+12.25 (+0.24%)"), QStringLiteral("STALE 66m")}},
        {"the pill just fits, the change does not", int(std::ceil(pillX + pillRun)) + 12,
         {QStringLiteral("5012.25"), QStringLiteral("STALE 66m")}},
        {"a pixel short of the pill", int(std::ceil(pillX + pillRun)) + 10, {QStringLiteral("5012.25")}},
    };
    for (const auto& k : cases) {
        // The narrow widths depend on the font, so this makes sure that they stay under 420 px,
        // where the header is laid out as it was measured. A wider font would otherwise test a
        // different layout unnoticed.
        ASSERT_TRUE(k.width == 800 || k.width < 420) << "one header layout for all";
        ChartCanvasV3& c = chartWith(QSize(k.width, 400), QStringLiteral("5m"), barsAged(300'000, 4'000'000));
        EXPECT_EQ(statusTexts(c), k.texts) << k.name;
    }
}

// ---- axis labels ----

TEST_F(ChartChromeTest, ArabicLabelsAreLaidOutByQtAsTheyAre)
{
    ChartCanvasV3& c = makeChart();
    // Mixes an Arabic month with a date and a time, so the text has runs in both directions and
    // the figures have to be set apart.
    const QString arabic = QString::fromUtf8("\u0645\u0627\u0631\u0633 05 14:30");
    const SkFont font = ChartLabelCache::font(0);
    const ChartCanvasV3::LabelBlob& label = c.labelBlob(font, 0, arabic);
    // No presentation forms, no direction overrides: only the figures set apart, as the
    // drawText forms lay such a text out, in a right-to-left line.
    EXPECT_EQ(label.blob.text(), isolatedFigures(arabic));
    EXPECT_EQ(label.blob.textOption().textDirection(), Qt::RightToLeft);
    // The width is measured on the text as it was passed in, not on the one with the figures set
    // apart: the marks added for direction must take up no room, or the labels would be placed
    // wrongly.
    EXPECT_FLOAT_EQ(label.width, float(QFontMetricsF(label.font).horizontalAdvance(arabic)));
}

} // namespace
} // namespace veltrane
