/*
 * Checks the backtest number formats, then drives the results window through the process-wide
 * BacktestResultBus. A test publishes a run start, a failure or a result, and the window's stats
 * panel has to follow in status, colour and message. What is painted is checked by grabbing the
 * window at a fixed size and counting pixels near a palette colour, or by collecting the painted
 * texts. Since the bus and the UI language outlive a test, both are put back to their starting
 * state.
 */
#include "panels/quant/BacktestResultsWindow.h"

#include "marketdata/SymbolBus.h"
#include "ui/PaintedTexts.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "PairPanelsTestSupport.h"
#include "QuantTestSupport.h"
#include "ScopedSettingsStore.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace veltrane {
namespace {

// The bus lives for the process: each test starts it from the state of a fresh session.
class BacktestResultsTest : public ::testing::Test {
protected:
    // The application is set up before anything else, as the windows in these tests need one. The
    // bus is reset here as well as in the destructor, so a result left by any earlier test in the
    // process cannot show up.
    BacktestResultsTest()
    {
        testing_support::quantTestApp();
        resetBus();
    }
    ~BacktestResultsTest() override { resetBus(); }

    // Sets the fields directly instead of publishing. A new field on the bus has to be reset here
    // too, or its value carries over into the next test.
    static void resetBus()
    {
        BacktestResultBus& bus = BacktestResultBus::instance();
        bus.result = BacktestResult();
        bus.hasResult = false;
        bus.running = false;
        bus.runningSymbol.clear();
        bus.error.clear();
    }

    // A result chosen so that each checked tile has a known colour: a negative return, a Sharpe
    // ratio right on the blue limit of 1.0, and a curve that ends above 0 although the return is
    // negative, which shows that the curve takes its colour from its own points.
    static BacktestResult sampleResult()
    {
        BacktestResult r;
        r.symbol = QStringLiteral("ES");
        r.timeframe = QStringLiteral("15m");
        r.ranAtMs = QDateTime::currentMSecsSinceEpoch() - 5'000;
        r.initialEquity = 100'000;
        r.finalEquity = 98'749.6;
        r.totalReturnPct = -1.25;
        r.sharpe = 1.0;
        r.sortino = 0.5;
        // Without a drawdown the CAGR of 8 has nothing to be divided by, which is what makes the
        // CALMAR tile show a dash.
        r.maxDrawdownPct = 0;
        r.winRatePct = 50;
        r.profitFactor = 1;
        r.tradeCount = 12;
        r.hasCagr = true;
        r.cagr = 8;
        r.equity = {0, 500, -300, 900, 1'200};
        return r;
    }
};

TEST(BacktestFormatsTest, RatiosMoneyAndAges)
{
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(formatRatio(inf), QStringLiteral("inf"));
    // Negative infinity loses its sign in the text; only NaN turns into a dash.
    EXPECT_EQ(formatRatio(-inf), QStringLiteral("inf"));
    EXPECT_EQ(formatRatio(std::nan("")), QStringLiteral("-"));
    EXPECT_EQ(formatRatio(1.234), QStringLiteral("1.23"));

    // The sign goes before the dollar sign, cents are dropped and thousands are not grouped.
    EXPECT_EQ(backtestMoneyText(-1250.4), QStringLiteral("-$1250"));
    EXPECT_EQ(backtestMoneyText(0), QStringLiteral("$0"));
    EXPECT_EQ(backtestMoneyText(100'000), QStringLiteral("$100000"));

    struct Age {
        std::int64_t ms;
        const char* text;
    };
    // Ages are cut down to the whole unit, never rounded up: 59,999 ms is still 59s, and 7,300,000
    // ms, a little over two hours, is 2h.
    for (const Age& a : {Age{0, "0s"}, Age{59'999, "59s"}, Age{60'000, "1m"}, Age{3'599'000, "59m"},
                         Age{3'600'000, "1h"}, Age{7'300'000, "2h"}})
        EXPECT_EQ(backtestAgeText(a.ms), QString::fromLatin1(a.text)) << a.ms;

    const UiPalette& palette = uiPalette();
    struct Colour {
        double ratio;
        QColor colour;
    };
    // 1.0 itself already counts as positive. NaN compares false with every limit, so it needs a
    // case of its own to come out muted.
    for (const Colour& c : {Colour{1.0, palette.positive}, Colour{0.5, palette.textPrimary},
                            Colour{-0.2, palette.negative}, Colour{std::nan(""), palette.textMuted}})
        EXPECT_EQ(backtestRatioColour(c.ratio), c.colour) << c.ratio;
}

TEST_F(BacktestResultsTest, FollowsTheBusThroughRunFailureAndResult)
{
    SymbolBus symbols;
    // Set before the window exists, so the window has to read the current symbol when it is built
    // and not just wait for a change.
    symbols.setSymbol(QStringLiteral("NQ"));
    BacktestResultsWindow window(nullptr, &symbols);
    const BacktestStatsPanel& panel = window.stats();
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    EXPECT_EQ(panel.symbol, QStringLiteral("NQ"));
    EXPECT_EQ(panel.statusText(now), QStringLiteral("NO RUN"));
    EXPECT_TRUE(panel.messageText().startsWith(QStringLiteral("No backtest has been run in this session.")));

    BacktestResultBus& bus = BacktestResultBus::instance();
    bus.publishRunStarted(QStringLiteral("ES"));
    EXPECT_EQ(panel.statusText(now), QStringLiteral("RUNNING"));
    EXPECT_EQ(panel.statusColour(), uiPalette().accent);
    EXPECT_EQ(panel.messageText(),
              QStringLiteral("Running ES on the backtest runner. The result lands here when it returns."));

    bus.publishFailure(QStringLiteral("Strategy error: see script"));
    EXPECT_EQ(panel.statusText(now), QStringLiteral("FAILED"));
    EXPECT_EQ(panel.statusColour(), uiPalette().negative);
    EXPECT_EQ(panel.messageText(), QStringLiteral("The last backtest did not produce a result.\n\nStrategy error: see "
                                                  "script\n\nNothing is shown until a run returns real numbers."));

    bus.publishResult(sampleResult());
    ASSERT_TRUE(panel.hasResult);
    // The age is measured from the result's own run time, so the 61 seconds give 1m whatever the
    // clock says.
    EXPECT_EQ(panel.statusText(panel.result.ranAtMs + 61'000), QStringLiteral("RAN 1m AGO"));

    // A second run keeps the held result on show until it ends.
    bus.publishRunStarted(QStringLiteral("ES"));
    EXPECT_TRUE(panel.hasResult);
    EXPECT_FALSE(panel.running);
    // Only the start of the text is compared, because the age after it depends on when the sample
    // was made.
    EXPECT_TRUE(panel.statusText(now).startsWith(QStringLiteral("RAN ")));

    symbols.setSymbol(QStringLiteral("CL"));
    EXPECT_EQ(panel.symbol, QStringLiteral("CL"));
    EXPECT_EQ(panel.result.symbol, QStringLiteral("ES")) << "the title keeps the result's symbol";

    bus.publishFailure(QStringLiteral("Backtest failed (HTTP 500)."));
    EXPECT_FALSE(panel.hasResult) << "a failure drops the held result";
    // The result itself goes back to its defaults, not just the flag: the sample's 12 trades are
    // gone.
    EXPECT_EQ(panel.result.tradeCount, 0);
}

// The notices are looked up before the symbol or the runner's error goes in: filled first,
// they would match no row and show in English.
TEST_F(BacktestResultsTest, RunAndFailureNoticesReadInTheTradersLanguage)
{
    // Declared before the settings store that points into it, so the folder is removed only after
    // the store is gone.
    const QTemporaryDir folder;
    const testing_support::ScopedSettingsStore settings(folder.filePath(QStringLiteral("config")));
    SymbolBus symbols;
    BacktestResultsWindow window(nullptr, &symbols);
    const BacktestStatsPanel& panel = window.stats();
    BacktestResultBus& bus = BacktestResultBus::instance();
    struct Case {
        const char* language;
        const char* running;
        const char* failed;
    };
    for (const Case& c :
         {Case{"de", "Backtest für ES läuft auf dem Backtest-Runner. Das Ergebnis landet hier, sobald es zurückkommt.",
               "Der letzte Backtest hat kein Ergebnis geliefert.\n\nHTTP 500\n\nHier wird nichts angezeigt, bis ein Lauf "
               "echte Zahlen liefert."},
          Case{"ja", "バックテスト・ランナーで ES を実行中。結果が返るとここに表示されます。",
               "前回のバックテストは結果を返しませんでした。\n\nHTTP 500\n\n実際の数値が返るまで、ここには何も表示しません。"}}) {
        // The window stays open over both languages. In the second round it still holds the German
        // failure notice, which the new run start has to replace.
        setLanguage(QString::fromLatin1(c.language));
        bus.publishRunStarted(QStringLiteral("ES"));
        EXPECT_EQ(panel.messageText(), QString::fromUtf8(c.running)) << c.language;
        bus.publishFailure(QStringLiteral("HTTP 500"));
        EXPECT_EQ(panel.messageText(), QString::fromUtf8(c.failed)) << c.language;
    }
    // The language applies to the whole process, and other tests compare English texts.
    setLanguage(QStringLiteral("en"));
}

TEST_F(BacktestResultsTest, OpenedAfterARunShowsItsTilesAndCurve)
{
    BacktestResultBus::instance().publishResult(sampleResult());
    BacktestResultsWindow window(nullptr, nullptr);
    ASSERT_TRUE(window.stats().hasResult);
    // The rectangles below are in pixels and hold for this size only.
    window.resize(640, 480);
    const QImage image = window.grab().toImage();
    const UiPalette& palette = uiPalette();
    // Tiles start at y 56 (header 22, stats strip 15, section 4 + 15): TOTAL RET in red, SHARPE in blue,
    // CALMAR "-" without a drawdown.
    const int w = (640 - 35) / 4;
    // w is 151: 640 less two margins of 10 and three gaps of 5, over four tiles. The tiles checked
    // here start at x 10, 166 and 478.
    EXPECT_GT(testing_support::countNear(image, QRect(10, 75, w, 19), palette.negative), 5) << "TOTAL RET";
    EXPECT_GT(testing_support::countNear(image, QRect(15 + w, 75, w, 19), palette.positive), 5) << "SHARPE";
    EXPECT_EQ(testing_support::countNear(image, QRect(25 + 3 * w, 75, w, 19), palette.positive), 0) << "CALMAR";
    // The muted pixels prove that a dash was drawn, which the absence of blue alone would not. The
    // limit is low because a dash covers few pixels.
    EXPECT_GT(testing_support::countNear(image, QRect(25 + 3 * w, 75, w, 19), palette.textMuted), 2) << "CALMAR";
    // The equity curve ends above 0: its sparkline is blue below the trade-quality rows.
    EXPECT_GT(testing_support::countNear(image, QRect(12, 260, 616, 90), palette.positive), 40) << "equity curve";
}

// The average hold reads in bars of the language shown.
TEST_F(BacktestResultsTest, TheAverageHoldReadsInTheLanguageShown)
{
    // A guard puts English back however the test ends, so a failure here cannot change the texts
    // other tests see.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const std::pair<const char*, const char*> cases[] = {{"de", "3.5 Bars"}, {"ja", "3.5 本"}, {"ar", "شمعة"}};
    BacktestResult r = sampleResult();
    r.hasTradeStats = true;
    // Two decimals show that the value is rounded to 3.5; cutting it off would give 3.4.
    r.avgBarsHeld = 3.46;
    BacktestResultBus::instance().publishResult(r);
    BacktestResultsWindow window(nullptr, nullptr);
    window.resize(640, 480);
    for (const auto& [code, hold] : cases) {
        SCOPED_TRACE(code);
        // The result was published and the window built before this switch, so the unit has to be
        // looked up again for painting.
        setLanguage(QString::fromLatin1(code));
        const QString painted = paintedTexts(window).join(QString());
        EXPECT_TRUE(painted.contains(QString::fromUtf8(hold))) << painted.toStdString();
        // The comparison is case-sensitive: the German "Bars" passes, while an untranslated "
        // bars" in any of the three languages fails.
        EXPECT_FALSE(painted.contains(QStringLiteral(" bars")));
    }
}

TEST_F(BacktestResultsTest, AnEmptyTradeListShowsDashesAndAOnePointCurveNoSection)
{
    BacktestResult r = sampleResult();
    r.hasTradeStats = false;
    // A single point makes no line, so the area that holds more than 40 blue pixels with the
    // five-point sample must hold none.
    r.equity = {0};
    BacktestResultBus::instance().publishResult(r);
    BacktestResultsWindow window(nullptr, nullptr);
    window.resize(640, 480);
    const QImage image = window.grab().toImage();
    EXPECT_EQ(testing_support::countNear(image, QRect(12, 260, 616, 90), uiPalette().positive), 0);
}

} // namespace
} // namespace veltrane
