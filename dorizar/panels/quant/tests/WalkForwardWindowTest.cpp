/*
 * Checks a walk-forward test of an RSI strategy, from its parts up to the window that shows it.
 * RSI values feed a trade simulation that yields a Sharpe ratio; the walk-forward run splits the
 * closes into windows, picks the best levels on the first half of each and scores them on the
 * second; the ratio of the averages becomes a verdict. The window tests then check when a run
 * starts, which bars it reads and what is painted. Expected results are mostly recomputed through
 * the same functions, so the random test series needs no stored figures.
 */
#include "panels/quant/WalkForwardWindow.h"

#include "engine/EngineHandle.h"
#include "marketdata/SymbolBus.h"
#include "ui/Fnv1a64.h"
#include "ui/PaintedTexts.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "PairPanelsTestSupport.h"
#include "QuantTestSupport.h"

#include <QSpinBox>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

namespace veltrane {
namespace {

const QString kSymbol = QStringLiteral("WFTEST");

// A swinging series with noise, so the RSI crosses both levels again and again.
std::vector<double> swingingCloses(int count, unsigned seed)
{
    // The seed makes a series repeatable within one build. The output of normal_distribution
    // differs between standard libraries, so no test should rely on an exact close.
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 0.6);
    std::vector<double> closes;
    for (int i = 0; i < count; ++i)
        closes.push_back(100 + 8 * std::sin(i / 6.0) + noise(random));
    return closes;
}

void ingestCloses(const QString& symbol, const std::vector<double>& closes)
{
    // Each bar is flat at its close, since the strategy reads closes alone, and the bars are one
    // day apart in seconds. The temporary handle is enough because the engine's bars are shared
    // between handles: the tests read them through another one.
    std::vector<EngineBar> bars;
    for (std::size_t i = 0; i < closes.size(); ++i)
        bars.push_back(EngineBar{int64_t(1'700'000'000 + 86'400 * i), closes[i], closes[i], closes[i], closes[i], 1, 0, 0});
    EngineHandle().ingestBars(fnv1a64(symbol), bars);
}

class WalkForwardWindowTest : public ::testing::Test {
protected:
    // Clears ES along with the test symbol, because a window with no symbol on its bus falls back
    // to ES.
    WalkForwardWindowTest()
    {
        testing_support::quantTestApp();
        testing_support::clearSeries({kSymbol, QStringLiteral("ES")});
    }
    ~WalkForwardWindowTest() override { testing_support::clearSeries({kSymbol, QStringLiteral("ES")}); }
};

TEST(WilderRsiTest, StartsAtFiftyAndReadsNinetyNineWithoutLosses)
{
    EXPECT_EQ(wilderRsi14({}), std::vector<double>{});
    EXPECT_EQ(wilderRsi14({7.0}), std::vector<double>{50.0});

    std::vector<double> rising;
    for (int i = 0; i < 20; ++i)
        rising.push_back(100 + i);
    const std::vector<double> rsi = wilderRsi14(rising);
    // Fourteen changes are needed for the first average, so indexes 0 to 13 hold the neutral 50
    // and index 14 is the first computed value.
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(rsi[std::size_t(i)], 50.0) << i;
    // With no loss the usual formula would divide by zero; the result is pinned at 99, not 100.
    for (int i = 14; i < 20; ++i)
        EXPECT_DOUBLE_EQ(rsi[std::size_t(i)], 99.0) << i;

    // Equal gains and losses over the first 14 changes: RS 1.
    std::vector<double> zigzag;
    // Fifteen closes make 14 changes, seven up and seven down by 1, so both averages are 0.5.
    for (int i = 0; i < 15; ++i)
        zigzag.push_back(i % 2 == 0 ? 100.0 : 101.0);
    EXPECT_DOUBLE_EQ(wilderRsi14(zigzag)[14], 50.0);
    // One more loss is smoothed in Wilder's way: gains 0.5 * 13 / 14, losses (0.5 * 13 + 1) / 14.
    zigzag.push_back(99.0);
    // The last close was 100, so 99 is a loss of 1. RS becomes 6.5 / 7.5, and the RSI falls to
    // about 46.4.
    EXPECT_NEAR(wilderRsi14(zigzag)[15], 100 - 100 / (6.5 / 7.5 + 1), 1e-12);
}

TEST(SimulateRsiStrategyTest, TradesOnCrossesWithAStop)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, double>> rsiPoints; // index, value; others 50
        std::vector<std::pair<int, double>> closePoints; // index, close; others 100
        std::size_t length;
        double expected;
    };
    // Scales a per-trade ratio by the square root of the trading days in a year.
    const double sqrt252 = std::sqrt(252.0);
    // Trades: +10 % (RSI exit), -3 % (stop at 97 after entry at 100).
    const double m1 = (0.10 - 0.03) / 2;
    // The sample deviation divides by n - 1, here 1. With m1 = 0.035 both trades lie 0.065 away,
    // so s1 is about 0.0919 and the expected result about 6.04.
    const double s1 = std::sqrt((std::pow(0.10 - m1, 2) + std::pow(-0.03 - m1, 2)) / 1);
    // RSI 20 and then 35 crosses up through 30 and buys at the close of bar 16; 75 at bar 20
    // crosses 70 and sells at 110. The dip at bar 22 and the 31 at bar 23 buy again at 100. One
    // trade has no deviation, so it scores 0. In the last case the second trade ends at bar 39
    // with +1 %, giving a mean of 0.055 and deviations of 0.045.
    const std::vector<Case> cases{
        {"too short", {}, {}, 19, 0.0},
        {"no trade", {}, {}, 40, 0.0},
        {"one trade is too few", {{15, 20}, {16, 35}, {20, 75}}, {{20, 110}}, 40, 0.0},
        {"an exit on the overbought cross and one on the stop",
         {{15, 20}, {16, 35}, {20, 75}, {22, 20}, {23, 31}},
         {{20, 110}, {25, 97}},
         40,
         m1 / s1 * sqrt252},
        {"a position still open at the last bar is closed there",
         {{15, 20}, {16, 35}, {20, 75}, {22, 20}, {23, 31}},
         {{20, 110}, {39, 101}},
         40,
         (0.055 / std::sqrt(2 * std::pow(0.045, 2))) * sqrt252},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The filler of 50 lies between both levels and so triggers nothing by itself.
        std::vector<double> rsi(c.length, 50.0);
        std::vector<double> closes(c.length, 100.0);
        for (auto [i, v] : c.rsiPoints)
            rsi[std::size_t(i)] = v;
        for (auto [i, v] : c.closePoints)
            closes[std::size_t(i)] = v;
        EXPECT_NEAR(simulateRsiStrategy(rsi, closes, 30, 70), c.expected, 1e-9);
    }
    EXPECT_EQ(simulateRsiStrategy(std::vector<double>(30, 50.0), std::vector<double>(31, 100.0), 30, 70), 0.0)
        << "lengths differ";
}

TEST(WalkForwardVerdictTest, Table)
{
    struct Case {
        double avgIs;
        double avgOos;
        const char* verdict;
    };
    // The verdict follows avgOos / avgIs, with 0.5 and 0.3 included in the better class. Two rows
    // break the plain ratio: -0.6 / -1 is 0.6 but two losing averages are no better than MARGINAL,
    // and an in-sample average near zero would blow the ratio up, so it reads OVERFIT.
    for (const Case& c : {Case{1.0, 0.5, "ROBUST"}, Case{1.0, 0.49, "MARGINAL"}, Case{1.0, 0.3, "MARGINAL"},
                          Case{1.0, 0.29, "OVERFIT"}, Case{-1.0, -0.6, "MARGINAL"}, Case{1e-10, 5.0, "OVERFIT"},
                          Case{0.0, 0.0, "OVERFIT"}}) {
        EXPECT_EQ(walkForwardVerdict(c.avgIs, c.avgOos), QString::fromLatin1(c.verdict)) << c.avgIs << " " << c.avgOos;
    }
    EXPECT_EQ(walkForwardVerdictColour(QStringLiteral("ROBUST")), uiPalette().positive);
    EXPECT_EQ(walkForwardVerdictColour(QStringLiteral("MARGINAL")), uiPalette().accent);
    EXPECT_EQ(walkForwardVerdictColour(QStringLiteral("OVERFIT")), uiPalette().negative);
}

TEST(RunWalkForwardTest, WindowsShorterThanFortyBarsGiveNoRows)
{
    EXPECT_TRUE(runWalkForward(swingingCloses(400, 1), 12).rows.empty()) << "L = 33";
    EXPECT_TRUE(runWalkForward(swingingCloses(180, 1), 6).rows.empty()) << "L = 30";
    // 400 / 10 gives windows of exactly 40 bars, the shortest that still produce rows.
    const WalkForwardRun run = runWalkForward(std::vector<double>(400, 100.0), 10);
    ASSERT_EQ(run.rows.size(), 10u) << "flat closes: no trade anywhere";
    for (const WalkForwardRow& row : run.rows) {
        // All level pairs tie at 0 on flat closes, and a tie does not replace the pair found
        // first, so the lowest levels of the grid remain.
        EXPECT_EQ(row.oversold, 20);
        EXPECT_EQ(row.overbought, 60);
        EXPECT_EQ(row.isSharpe, 0.0);
    }
    EXPECT_EQ(run.efficiency, 0.0);
    EXPECT_EQ(run.verdict, QStringLiteral("OVERFIT"));
}

TEST(RunWalkForwardTest, EachWindowKeepsTheBestInSampleLevels)
{
    // 605 closes in 6 windows give 100 bars each; the last 5 closes belong to no window.
    const std::vector<double> closes = swingingCloses(605, 7);
    const WalkForwardRun run = runWalkForward(closes, 6);
    ASSERT_EQ(run.rows.size(), 6u);
    double isSum = 0;
    for (const WalkForwardRow& row : run.rows) {
        const auto start = closes.begin() + row.index * 100;
        // The first 50 bars of a window are in-sample and the next 50 out-of-sample. The RSI is
        // computed afresh for each half, so the second half warms up on its own bars and nothing
        // carries over from the first.
        const std::vector<double> is(start, start + 50);
        const std::vector<double> rsi = wilderRsi14(is);
        // Walks the grid of 5 by 5 levels; no pair may beat the Sharpe ratio that the row kept.
        for (int os = 20; os <= 40; os += 5)
            for (int ob = 60; ob <= 80; ob += 5)
                EXPECT_LE(simulateRsiStrategy(rsi, is, os, ob), row.isSharpe) << row.index << " " << os << "/" << ob;
        const std::vector<double> oos(start + 50, start + 100);
        EXPECT_DOUBLE_EQ(row.oosSharpe, simulateRsiStrategy(wilderRsi14(oos), oos, row.oversold, row.overbought));
        isSum += row.isSharpe;
    }
    EXPECT_DOUBLE_EQ(run.avgIsSharpe, isSum / 6);
}

TEST_F(WalkForwardWindowTest, RunsOnTheLinkedSymbolsBarsAndFollowsTheBus)
{
    ingestCloses(kSymbol, swingingCloses(900, 3));
    EngineHandle engine;
    SymbolBus bus;
    WalkForwardWindow window(&engine, &bus);
    EXPECT_EQ(window.linkedSymbol(), QStringLiteral("ES")) << "no symbol on the bus";
    EXPECT_FALSE(window.stats().hasResult) << "ES has no bars";

    bus.setSymbol(kSymbol);
    ASSERT_TRUE(window.stats().hasResult);
    EXPECT_EQ(window.stats().symbol, kSymbol);
    EXPECT_EQ(window.stats().rows.size(), 6u);
    const double before = window.stats().avgIsSharpe;

    // A longer history is decimated to at most 600 bars.
    std::vector<double> decimated;
    // Repeats the window's own reading of the bars, so that the average can be compared with a
    // direct run.
    for (const EngineBar& bar : engine.getDecimatedBars(600, fnv1a64(kSymbol)))
        decimated.push_back(bar.close);
    ASSERT_EQ(decimated.size(), 600u);
    EXPECT_DOUBLE_EQ(before, runWalkForward(decimated, 6).avgIsSharpe);

    // The new closes would change the average if a run took place, which is how the next check can
    // tell that none did.
    ingestCloses(kSymbol, swingingCloses(900, 4));
    window.onSymbolChanged(kSymbol);
    EXPECT_EQ(window.stats().avgIsSharpe, before) << "the same symbol again starts no run";
    window.windowsBox()->setValue(5);
    EXPECT_EQ(window.stats().rows.size(), 6u) << "a spin box change starts no run";
    window.onRunClicked();
    EXPECT_EQ(window.stats().rows.size(), 5u);

    // Too few bars for the windows: the last result stays.
    window.windowsBox()->setValue(12);
    // These 300 bars take the place of the 900. 300 / 12 is 25 bars a window, below the 40 needed;
    // the old history, cut to 600, would have given 50 and a new result.
    ingestCloses(kSymbol, swingingCloses(300, 4));
    window.onRunClicked();
    EXPECT_EQ(window.stats().rows.size(), 5u);
}

TEST_F(WalkForwardWindowTest, RunsWhenTheLinkedSymbolsBarsLand)
{
    EngineHandle engine;
    SymbolBus bus;
    bus.setSymbol(kSymbol);
    WalkForwardWindow window(&engine, &bus);
    EXPECT_FALSE(window.stats().hasResult) << "linked before its history landed";
    // Storing the bars does not reach the window by itself. It learns of them through
    // onBarsIngested() and runs when the name is its linked symbol.
    ingestCloses(kSymbol, swingingCloses(600, 5));
    window.onBarsIngested(QStringLiteral("ES"));
    EXPECT_FALSE(window.stats().hasResult) << "another symbol's bars";
    window.onBarsIngested(kSymbol);
    EXPECT_TRUE(window.stats().hasResult);
}

TEST_F(WalkForwardWindowTest, PaintsTheChartAndLedgerOnlyWithAResult)
{
    EngineHandle engine;
    WalkForwardWindow empty(nullptr, nullptr);
    empty.resize(640, 460);
    const QImage ready = empty.grab().toImage();
    EXPECT_EQ(testing_support::countNear(ready, QRect(0, 60, 640, 380), uiPalette().positive), 0);
    EXPECT_GT(testing_support::countNear(ready, QRect(16, 60, 608, 380), uiPalette().textMuted), 20)
        << "the empty-state sentence";

    // A window without a bus is linked to ES, so the bars go in under that name.
    ingestCloses(QStringLiteral("ES"), swingingCloses(600, 11));
    WalkForwardWindow window(&engine, nullptr);
    ASSERT_TRUE(window.stats().hasResult);
    window.resize(640, 460);
    const QImage image = window.grab().toImage();
    const QColor verdict = window.stats().verdictColor;
    EXPECT_GT(testing_support::countNear(image, QRect(320, 28, 320, 22), verdict), 5) << "status in the verdict colour";
    // Counts both colours together, because the sign of each window's Sharpe ratio depends on the
    // random series.
    const int bars = testing_support::countNear(image, QRect(60, 95, 560, 120), uiPalette().positive) +
                     testing_support::countNear(image, QRect(60, 95, 560, 120), uiPalette().negative);
    EXPECT_GT(bars, 20) << "the per-window bars";
    // Six ledger rows of bright window names below the chart.
    EXPECT_GT(testing_support::countNear(image, QRect(14, 250, 40, 100), uiPalette().textPrimary), 30) << "ledger";
}


// The header's verdict reads in the language shown, next to the result's age.
TEST_F(WalkForwardWindowTest, TheVerdictReadsInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        std::map<QString, const char*> verdicts; // by the English verdict
    } cases[] = {
        {"de", {{"ROBUST", "ROBUST"}, {"MARGINAL", "GRENZWERTIG"}, {"OVERFIT", "ÜBERANGEPASST"}}},
        {"ja", {{"ROBUST", "堅牢"}, {"MARGINAL", "境界線上"}, {"OVERFIT", "過剰適合"}}},
        {"ar", {{"ROBUST", "متين"}, {"MARGINAL", "هامشي"}, {"OVERFIT", "مفرط التوافق"}}},
    };
    ingestCloses(QStringLiteral("ES"), swingingCloses(600, 11));
    EngineHandle engine;
    // Built once, before the language changes: the stored verdict stays in English and the
    // translation happens while painting.
    WalkForwardWindow window(&engine, nullptr);
    ASSERT_TRUE(window.stats().hasResult);
    window.resize(1000, 460);
    const QString english = window.stats().verdict;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        // Which verdict the series earns is not fixed, so the table has all three; the check makes
        // sure at() below finds its key.
        ASSERT_EQ(c.verdicts.count(english), 1u) << english.toStdString();
        const QString painted = paintedTexts(window).join(QString());
        EXPECT_TRUE(painted.contains(QString::fromUtf8(c.verdicts.at(english)))) << painted.toStdString();
        // In German ROBUST is the same word, so its absence cannot be asked for.
        if (english != QLatin1String("ROBUST"))
            EXPECT_FALSE(painted.contains(english));
    }
}

} // namespace
} // namespace veltrane
