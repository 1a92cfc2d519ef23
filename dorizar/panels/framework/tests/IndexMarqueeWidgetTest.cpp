/*
 * Checks a strip of 148-pixel cells, 32 pixels high, that shows a last price and a percent change
 * per symbol. The fixture feeds bars into an engine, and the tests then probe the widget through
 * its size hints, simulated mouse presses, cellFor and rendered images. A price has two sources:
 * the engine's closes, and live prints that the test writes straight into livePrice and liveMs.
 * cellFor chooses between them by the clock value it is given. Bars have to be ingested under the
 * hash of the symbol name before a cell is read.
 */
#include "panels/framework/IndexMarqueeWidget.h"

#include "engine/EngineHandle.h"
#include "ui/Fnv1a64.h"
#include "ui/UiPalette.h"

#include "FrameworkTestSupport.h"
#include "PaintedTextCheck.h"

#include <QFontMetricsF>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace veltrane {
namespace {

using testing_support::matchPaintedText;
using testing_support::monoFontAt;
using testing_support::paintedTextWidth;
using testing_support::pixelsOtherThan;
using testing_support::renderPanel;

constexpr int64_t kMarqueeTestDay = 86400;
// A whole multiple of 86400, so a bar at a negative offset belongs to yesterday and one at zero or
// later to today.
constexpr int64_t kMarqueeTestToday = 20'500 * kMarqueeTestDay;  // a UTC midnight, in seconds
// 01:00 UTC on the test day, in milliseconds although bar times are in seconds. It is passed to
// cellFor, so print ages in that test do not depend on the real clock.
constexpr qint64 kMarqueeTestNowMs = (kMarqueeTestToday + 3600) * 1000;

// Builds a flat bar: all four prices are equal, so an expected value can be worked out from the
// close alone.
EngineBar marqueeBar(int64_t time, double close)
{
    EngineBar bar{};
    bar.time = time;
    bar.open = bar.high = bar.low = bar.close = close;
    bar.volume = 1.0;
    return bar;
}

class IndexMarqueeWidgetTest : public ::testing::Test {
protected:
    // The application has to exist before a test builds a widget. The theme is set here because
    // the render tests compare pixels with the colours of uiPalette().
    void SetUp() override
    {
        testing_support::frameworkTestApp();
        setThemeMode(0);
    }

    // Returns the name it hashed, so a case table can ingest the bars and fill in its symbol in
    // one expression.
    QString withBars(const char* symbol, const std::vector<EngineBar>& bars)
    {
        const QString name = QString::fromLatin1(symbol);
        engine.ingestBars(fnv1aHashUtf8(name), bars);
        return name;
    }

    // Outlives the strips, which are locals of the test bodies and are given its address.
    EngineHandle engine;
};

TEST_F(IndexMarqueeWidgetTest, StartsWithTheIndexSymbolsAndAsksForACellEach)
{
    IndexMarqueeWidget strip(nullptr);
    EXPECT_EQ(strip.symbols, (QStringList{"ES", "NQ", "RTY", "YM", "BTC", "VIX"}));
    // Six cells of 148 pixels make 888; the minimum is one cell, and an empty list below asks for
    // no width at all.
    EXPECT_EQ(strip.sizeHint(), QSize(888, 32));
    EXPECT_EQ(strip.minimumSizeHint(), QSize(148, 32));
    EXPECT_EQ(strip.height(), 32);
    strip.setSymbols({});
    EXPECT_EQ(strip.sizeHint(), QSize(0, 32));
}

TEST_F(IndexMarqueeWidgetTest, ALeftPressOnACellPublishesItsSymbol)
{
    // A press at x lands in cell x / 148, rounded down: 300 gives 2, the third cell, 887 gives 5,
    // the last, and 900 gives 6, which has no symbol.
    const struct {
        const char* name;
        Qt::MouseButton button;
        int x;
        const char* symbol;  // "" for none
    } cases[] = {
        {"first cell", Qt::LeftButton, 0, "ES"},
        {"third cell", Qt::LeftButton, 300, "RTY"},
        {"last pixel of the sixth", Qt::LeftButton, 887, "VIX"},
        {"past the last cell", Qt::LeftButton, 900, ""},
        {"right button", Qt::RightButton, 300, ""},
    };
    IndexMarqueeWidget strip(nullptr);
    // Wider than the 888 pixels of cells, so that x = 900 is still inside the widget.
    strip.resize(1000, 32);
    for (const auto& c : cases) {
        // A new spy per case starts from zero, so earlier clicks are not counted again.
        QSignalSpy clicked(&strip, &IndexMarqueeWidget::symbolClicked);
        QTest::mousePress(&strip, c.button, {}, QPoint(c.x, 10));
        if (!*c.symbol) {
            EXPECT_EQ(clicked.count(), 0) << c.name;
            continue;
        }
        // Stops the test on a missing signal, because first() on an empty spy is not allowed.
        ASSERT_EQ(clicked.count(), 1) << c.name;
        EXPECT_EQ(clicked.first().first().toString(), QString::fromLatin1(c.symbol)) << c.name;
    }
}

TEST_F(IndexMarqueeWidgetTest, CellsCompareWithAnEarlierDaysCloseAndTakeFreshPrints)
{
    // Yesterday's newest bar is the 100.0 at 23:55, not the 95.0 at 23:50 or the older 90.0. With
    // a last close of 110 the change is (110 - 100) / 100 = 10 %.
    const std::vector<EngineBar> withYesterday = {
        marqueeBar(kMarqueeTestToday - 2 * kMarqueeTestDay, 90.0), marqueeBar(kMarqueeTestToday - 600, 95.0),
        marqueeBar(kMarqueeTestToday - 300, 100.0), marqueeBar(kMarqueeTestToday + 60, 104.0),
        marqueeBar(kMarqueeTestToday + 120, 110.0)};
    // Closes run from 200 to 209. The newest eight start at 202, so with no earlier day among them
    // the change is (209 - 202) / 202, about 3.47 %.
    std::vector<EngineBar> allToday;
    for (int i = 0; i < 10; ++i)
        allToday.push_back(marqueeBar(kMarqueeTestToday + 60 * i, 200.0 + i));
    const struct {
        const char* name;
        QString symbol;
        const char* printKey;  // "" for no print
        double printPrice;
        qint64 printAgeMs;
        bool hasData;
        double last;
        double percent;
    } cases[] = {
        {"against the newest of yesterday's bars", withBars("ZMY", withYesterday), "", 0, 0, true, 110.0, 10.0},
        {"eight bars of today: against the first of them", withBars("ZMT", allToday), "", 0, 0, true, 209.0,
         7.0 / 202.0 * 100.0},
        {"a print 10 s old replaces the close", withBars("ZMP", withYesterday), "ZMP", 99.99, 10'000, true, 99.99,
         -0.01},
        {"a print 15 s old no longer counts", withBars("ZMO", withYesterday), "ZMO", 99.99, 15'000, true, 110.0,
         10.0},
        {"a print ahead of the clock counts", withBars("ZMF", withYesterday), "ZMF", 120.0, -5'000, true, 120.0,
         20.0},
        {"a print of price 0 is not a price", withBars("ZMZ", withYesterday), "ZMZ", 0.0, 0, true, 110.0, 10.0},
        {"a print alone gives the price", QStringLiteral("ZMN"), "ZMN", 50.0, 0, true, 50.0, 0.0},
        {"a stale print alone makes no data", QStringLiteral("ZMS"), "ZMS", 50.0, 15'000, false, 0.0, 0.0},
    };
    // One strip and one engine serve all rows, so each row has its own symbol; a shared one would
    // carry bars or prints into the next row.
    IndexMarqueeWidget strip(&engine);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.printKey) {
            strip.livePrice.insert(QString::fromLatin1(c.printKey), c.printPrice);
            // A print is a price plus its time under the same key. An age of -5000 puts the time
            // five seconds after the clock.
            strip.liveMs.insert(QString::fromLatin1(c.printKey), kMarqueeTestNowMs - c.printAgeMs);
        }
        const IndexMarqueeWidget::Cell cell = strip.cellFor(c.symbol, kMarqueeTestNowMs);
        EXPECT_EQ(cell.hasData, c.hasData);
        EXPECT_NEAR(cell.last, c.last, 1e-9);
        EXPECT_NEAR(cell.percent, c.percent, 1e-9);
        // Zero counts as up, which covers the row with a print and no bars as well as the row
        // without data.
        EXPECT_EQ(cell.up, c.percent >= 0.0);
        EXPECT_EQ(cell.hasChange, c.hasData && c.symbol != QLatin1String("ZMN")) << "a change needs a close";
    }
}

TEST_F(IndexMarqueeWidgetTest, RenderShowsPriceAndChangeOrADashPerCell)
{
    const UiPalette& palette = uiPalette();
    const QString up = withBars("ZMRU", {marqueeBar(kMarqueeTestToday - 600, 100.0), marqueeBar(kMarqueeTestToday + 60, 102.5)});
    const QString down = withBars("ZMRD", {marqueeBar(kMarqueeTestToday - 600, 100.0), marqueeBar(kMarqueeTestToday + 60, 97.5)});
    IndexMarqueeWidget strip(&engine);
    // The third symbol gets no bars and no print, so its cell has to fall back to the dash.
    strip.setSymbols({up, down, QStringLiteral("ZMRX")});
    strip.resize(strip.sizeHint());
    const QImage shot = renderPanel(strip);

    const SkFont small = monoFontAt(8.5f);
    const SkFont bold = monoFontAt(10.0f, true);
    const QFontMetricsF metrics(toQFont(bold));
    // Centres the bold font's line in 32 pixels and rounds to a whole pixel. An ascent of 10 and a
    // descent of 2 would give (32 + 8) / 2 = 20.
    const float baseline = std::round((32.0f - float(metrics.descent() - metrics.ascent())) * 0.5f);
    const QColor background = palette.appBackground;
    const struct {
        int cell;
        const char* price;
        const char* percent;
        QColor trend;
    } cells[] = {{0, "102.50", "+2.50%", palette.positive}, {1, "97.50", "-2.50%", palette.negative}};
    for (const auto& c : cells) {
        SCOPED_TRACE(c.price);
        // Within a cell the symbol starts 8 pixels in, the price ends at 94 and the percentage at
        // 140. Right-aligned texts therefore start at that edge minus their painted width.
        const float x0 = 148.0f * float(c.cell);
        EXPECT_TRUE(matchPaintedText(shot, strip.symbols.at(c.cell), x0 + 8.0f, baseline, small, palette.textMuted,
                                     background)
                        .found());
        const QString price = QString::fromLatin1(c.price);
        EXPECT_TRUE(matchPaintedText(shot, price, x0 + 94.0f - paintedTextWidth(bold, price), baseline, bold,
                                     palette.textPrimary, background)
                        .found());
        const QString percent = QString::fromLatin1(c.percent);
        EXPECT_TRUE(matchPaintedText(shot, percent, x0 + 140.0f - paintedTextWidth(small, percent), baseline, small,
                                     c.trend, background)
                        .found());
    }
    const QString dash = QString::fromUtf8("\xe2\x80\x94");
    EXPECT_TRUE(matchPaintedText(shot, dash, 296.0f + 94.0f - paintedTextWidth(bold, dash), baseline, bold,
                                 QColor(0x4a, 0x4f, 0x57), background)
                    .found());
    // Column 148 is the first of the second cell. Column 60 below lies inside the first cell, so
    // it meets the top and bottom rules and no separator.
    EXPECT_EQ(QColor(shot.pixel(148, 16)), palette.hairline) << "separator between cells";
    EXPECT_EQ(QColor(shot.pixel(60, 0)), palette.hairline);
    EXPECT_EQ(QColor(shot.pixel(60, 31)), palette.hairline);
}

TEST_F(IndexMarqueeWidgetTest, AnEmptyListDrawsOnlyTheBackgroundAndTheTwoRules)
{
    IndexMarqueeWidget strip(&engine);
    strip.setSymbols({});
    // The size is given by hand because the size hint of an empty list is 0 pixels wide.
    strip.resize(300, 32);
    const QImage shot = renderPanel(strip);
    const UiPalette& palette = uiPalette();
    EXPECT_EQ(pixelsOtherThan(shot, QRect(0, 1, 300, 30), palette.appBackground), 0);
    EXPECT_EQ(pixelsOtherThan(shot, QRect(0, 0, 300, 1), palette.hairline), 0);
    EXPECT_EQ(pixelsOtherThan(shot, QRect(0, 31, 300, 1), palette.hairline), 0);
}

} // namespace
} // namespace veltrane
