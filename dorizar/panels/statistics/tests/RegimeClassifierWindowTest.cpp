/*
 * Tests the rules that turn trend strength and volatility rank into one of four regimes, their use
 * over a bar series, and the panel that shows the outcome. The panel tests call show(), which
 * ingests bars under a fresh symbol and sets it on the bus; the panel then classifies, and the
 * checks read its counts, confidence, painted text or pixels. Most of them use bars without any
 * range, because the regime of such bars is known beforehand: code 3, the volatile range. Engine
 * and bus belong to the fixture and outlive the panel of a test.
 */
#include "panels/statistics/RegimeClassifierWindow.h"

#include "engine/EngineHandle.h"
#include "marketdata/SymbolBus.h"
#include "ui/Fnv1a64.h"
#include "ui/PaintedTexts.h"
#include "ui/Translate.h"

#include "StatisticsTestSupport.h"
#include "TranslationMissRun.h"

#include <QImage>
#include <QPainter>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <string_view>

namespace veltrane {
namespace {

using RegimeProbe = testing_support::PaintProbe<RegimeClassifierWindow>;

std::vector<EngineBar> flatBars(int count)
{
    return testing_support::barsFromCloses(std::vector<double>(count, 50.0));
}

// Every bar alike: no range at all.
std::vector<EngineBar> rangelessBars(int count)
{
    std::vector<EngineBar> bars = flatBars(count);
    // With the closes equal too, both the range within a bar and the step between bars are zero.
    for (EngineBar& bar : bars)
        bar.high = bar.low = bar.open = bar.close;
    return bars;
}

TEST(RegimeForTest, TheFirstMatchingRuleDecides)
{
    // Code 0 needs an ADX above 25 and a percentile in a middle band: 40 and 95 pass, 30 and 100
    // do not and fall to code 2. An ADX of exactly 25 is no longer strong and gives 1, whatever
    // the percentile. At 15 and below the percentile decides again: 81 gives 3 and 80 gives 2.
    const struct {
        double adx;
        double percentile;
        int code;
    } cases[] = {
        {30, 30, 2},  {30, 100, 2}, {30, 40, 0}, {30, 95, 0}, {25, 50, 1}, {25, 99, 1},
        {15.5, 10, 1}, {15, 81, 3}, {15, 80, 2}, {10, 100, 3}, {5, 20, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(regimeFor(c.adx, c.percentile), c.code) << "ADX " << c.adx << " P " << c.percentile;
}

TEST(ClassifyRegimesTest, BarsWithoutRangeAreAllVolatileRange)
{
    const RegimeClassification result = classifyRegimes(rangelessBars(120));
    // The first 88 bars only warm the indicators up, so 120 bars leave 32 classified.
    EXPECT_EQ(result.total, 120 - 88);
    EXPECT_EQ(result.counts[3], 120 - 88);
    EXPECT_EQ(result.adx, 0.0);
    // Equal ATR values rank at 100 rather than in the middle. With an ADX of 0 that is above 80,
    // hence code 3 for each bar.
    EXPECT_EQ(result.atrPercentile, 100.0);
    // Index 87 is the last bar of the warm-up and 88 the first with a regime.
    EXPECT_EQ(result.regimes[87], RegimeClassification::kUnclassified);
    EXPECT_EQ(result.regimes[88], 3);
}

TEST(ClassifyRegimesTest, ASteadyTrendWithEvenRangesIsAStrongTrend)
{
    // Rising 1 a day, each bar 2 wide: +DI dominates and ADX runs high; the ATR never varies.
    std::vector<EngineBar> bars = testing_support::trendingBars(250, 100.0, 1.0);
    for (EngineBar& bar : bars) {
        // The previous close is 1 lower, so the true range is 2 both within the bar and from that
        // close, and the ATR stays constant.
        bar.high = bar.close + 1;
        bar.low = bar.close - 1;
    }
    const RegimeClassification result = classifyRegimes(bars);
    EXPECT_GT(result.adx, 25);
    // The ADX alone would allow code 0, but a percentile of 100 lies above 95, so the bar falls
    // through to code 2.
    EXPECT_EQ(result.regimes.back(), 2) << "an ATR tying every bar ranks at 100 %, above the trend band";
}

class RegimeClassifierWindowTest : public ::testing::Test {
protected:
    // The application object must be there before a test body creates a widget.
    RegimeClassifierWindowTest() { testing_support::statisticsTestApp(); }
    // Each call brings a new symbol, so a panel already on the bus reloads and one panel can go
    // through several series.
    void show(const std::vector<EngineBar>& bars)
    {
        bus.setSymbol(testing_support::ingestFresh(engine, QStringLiteral("RG"), bars));
    }
    EngineHandle engine;
    SymbolBus bus;
};

TEST_F(RegimeClassifierWindowTest, UnderEightyNineBarsTheNoticeNamesSeventyNine)
{
    RegimeProbe panel(&engine, &bus);
    panel.resize(640, 360);
    for (const int count : {78, 88}) {
        SCOPED_TRACE(count);
        show(rangelessBars(count));
        // Bar index 88 is the first that can be classified, so neither count gives a regime, and
        // the confidence is a dash instead of a percentage.
        EXPECT_EQ(panel.classification().total, 0);
        EXPECT_TRUE(panel.paintedText().contains(QStringLiteral("need ≥ 79 to classify…")));
        EXPECT_EQ(panel.confidenceText(), QStringLiteral("—"));
    }
}

TEST_F(RegimeClassifierWindowTest, EightyNineBarsClassifyOneWithFullConfidenceAndDrawTheTape)
{
    RegimeProbe panel(&engine, &bus);
    panel.resize(640, 360);
    show(rangelessBars(89));
    EXPECT_EQ(panel.classification().total, 1);
    EXPECT_EQ(panel.confidenceText(), QStringLiteral("conf 100%"));
    const QString text = panel.paintedText();
    EXPECT_TRUE(text.contains(QStringLiteral("VOLATILE RANGE")));
    // The counts run in the order of the regime codes 0 to 3 and add up to the number classified.
    EXPECT_TRUE(text.contains(QStringLiteral("1 classified · trend 0  weak 0  range 0  volatile 1")));

    // The newest cell at the tape's right end is red; the oldest, unclassified, is faint.
    const QImage image = panel.picture();
    // The row sampled is y = 85. The two x positions lie just inside the left and right ends of
    // the 640 pixel wide panel.
    const int tapeY = 28 + 37 + 6 + 14;
    EXPECT_EQ(image.pixelColor(629, tapeY), analysisColour(AnalysisRole::Red));
    EXPECT_EQ(image.pixelColor(12, tapeY), analysisColour(AnalysisRole::Faint));
}

TEST_F(RegimeClassifierWindowTest, TooLowForTheTapeShowsTheHeaderAlone)
{
    RegimeProbe panel(&engine, &bus);
    // Without this the panel's own minimum size could keep resize() from going down to 160.
    panel.setMinimumSize(0, 0);
    panel.resize(640, 160);
    show(rangelessBars(120));
    const QString text = panel.paintedText();
    EXPECT_TRUE(text.contains(QStringLiteral("VOLATILE RANGE")));
    EXPECT_FALSE(text.contains(QStringLiteral("regime tape")));
}


// The count of classified bars and the confidence read in the language shown.
// The counts line is filled from its translated template and drawn as it is.
TEST_F(RegimeClassifierWindowTest, TheFilledCountsLineIsNoTranslationMiss)
{
    for (const char* code : {"de", "zh", "ar"}) {
        SCOPED_TRACE(code);
        const testing_support::TranslationMissRun run(code);
        RegimeProbe panel(&engine, &bus);
        panel.resize(1400, 360);
        show(rangelessBars(120));
        // Called for its side effect: painting looks up the translations while the run records
        // what is missing.
        panel.paintedText();
        const QStringList filled = testing_support::filledMisses(run.misses());
        EXPECT_TRUE(filled.isEmpty()) << filled.join(u'|').toStdString();
    }
}

TEST_F(RegimeClassifierWindowTest, TheCountsAndConfidenceReadInTheLanguageShown)
{
    // The language is shared by the whole process, so it goes back to English however the test
    // ends.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* counts;
        // Null where the exact wording is not compared; those rows only check that the English
        // text is gone.
        const char* confidence;
    } cases[] = {
        {"de", "1 eingestuft · Trend 0  schwach 0  seitwärts 0  volatil 1", "Konf. 100%"},
        {"ja", "1 件分類 · トレンド 0  弱 0  レンジ 0  高ボラ 1", nullptr},
        {"ar", "مصنّفة", nullptr},
    };
    // The panel is built and filled once, before the language changes. The checks in the loop
    // therefore need its texts to be composed when asked for, not stored with the result.
    RegimeProbe panel(&engine, &bus);
    panel.resize(640, 360);
    show(rangelessBars(89));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        const QString text = panel.paintedText();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.counts))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("classified")));
        if (c.confidence)
            EXPECT_EQ(panel.confidenceText(), QString::fromUtf8(c.confidence));
        EXPECT_NE(panel.confidenceText(), QStringLiteral("conf 100%"));
    }
}

// The regime is a word of the trader's own language, the range a ranging market rather than a
// price span.
TEST_F(RegimeClassifierWindowTest, TheRegimeReadsInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        // Indexed by regime code, as shownRegimeName() expects.
        const char* names[4];
    } cases[] = {
        {"en", {"STRONG TREND", "WEAK TREND", "RANGE", "VOLATILE RANGE"}},
        {"de", {"STARKER TREND", "SCHWACHER TREND", "SEITWÄRTS", "VOLATIL SEITWÄRTS"}},
        {"ja", {"強いトレンド", "弱いトレンド", "レンジ", "高ボラのレンジ"}},
        {"ar", {"اتجاه قوي", "اتجاه ضعيف", "نطاق عرضي", "نطاق عرضي متقلب"}},
    };
    RegimeProbe panel(&engine, &bus);
    panel.resize(640, 360);
    show(rangelessBars(89));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        for (int code = 0; code < 4; ++code)
            EXPECT_EQ(RegimeClassifierWindow::shownRegimeName(code), QString::fromUtf8(c.names[code]));
        const QString text = panel.paintedText();
        // Bars without range are code 3, so that is the name the panel has to paint.
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.names[3]))) << text.toStdString();
        // The string_view compares the characters; two plain char pointers would compare
        // addresses. English is left out because its own name is the text that must be absent.
        if (std::string_view(c.code) != "en")
            EXPECT_FALSE(text.contains(QStringLiteral("VOLATILE RANGE")));
    }
}

} // namespace
} // namespace veltrane
