/*
 * Tests the two panels that draw price levels, the pivots and the Fibonacci swing. The level
 * functions are checked first on small series whose highs and lows are known, then the panels are
 * given a symbol over the bus and asked for their status, levels and pixels. Both panels drop to
 * an empty state when bars are too few, and a change in their boxes acts at once. The language
 * tests create panels after switching the language and restore English when they end.
 */
#include "panels/technicals/FibonacciWindow.h"
#include "panels/technicals/PivotPointsWindow.h"

#include "IndicatorPanelFixture.h"
#include "ui/Translate.h"

#include <QComboBox>
#include <QScopeGuard>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

namespace veltrane {
namespace {

using testing_support::barsFromCloses;

// Every bar ranges price ± 1 and closes at price.
std::vector<EngineBar> rangedBars(const std::vector<double>& prices)
{
    std::vector<EngineBar> bars;
    for (size_t i = 0; i < prices.size(); ++i)
        bars.push_back({static_cast<int64_t>(i), prices[i], prices[i] + 1, prices[i] - 1, prices[i], 1000, 0, 0});
    return bars;
}

// Keeps the order of the levels, so a comparison with a list also checks that they run from the
// highest to the lowest.
QStringList labelsOf(const std::vector<PivotLevel>& levels)
{
    QStringList out;
    for (const PivotLevel& level : levels)
        out << level.label;
    return out;
}

TEST(PivotPointsTest, FloorAndCamarillaLevelsFromThePriorWindow)
{
    // 10 bars: the prior window is bars 0..8, bar 9 only gives the spot.
    std::vector<double> prices{10, 12, 14, 16, 18, 17, 16, 15, 14, 99};
    const std::vector<EngineBar> bars = rangedBars(prices);
    // The prior window has its highest price at 18 and its lowest at 10, so with the range of ±1
    // it spans 9 to 19. The last bar's 99 would lift the high to 100 if it were included.
    const PivotSet floor = pivotLevels(bars, PivotPointsWindow::Floor);
    EXPECT_DOUBLE_EQ(floor.priorHigh, 19);
    EXPECT_DOUBLE_EQ(floor.priorLow, 9);
    EXPECT_DOUBLE_EQ(floor.priorClose, 14);
    // (19 + 9 + 14) / 3 = 14. The outer level R3 then lies two ranges above, 14 + 20 = 34, while
    // R1 is 28 - 9 = 19 and S1 is 28 - 19 = 9.
    const double p = (19 + 9 + 14) / 3.0;
    EXPECT_EQ(labelsOf(floor.levels), QStringList({"R3", "R2", "R1", "P", "S1", "S2", "S3"}));
    EXPECT_DOUBLE_EQ(floor.levels[0].price, p + 20);
    EXPECT_DOUBLE_EQ(floor.levels[2].price, 2 * p - 9);
    EXPECT_DOUBLE_EQ(floor.levels[4].price, 2 * p - 19);
    EXPECT_DOUBLE_EQ(floor.pivot, p);

    const PivotSet camarilla = pivotLevels(bars, PivotPointsWindow::Camarilla);
    EXPECT_EQ(labelsOf(camarilla.levels), QStringList({"H4", "H3", "H2", "H1", "C", "L1", "L2", "L3", "L4"}));
    EXPECT_DOUBLE_EQ(camarilla.pivot, 14);
    // Camarilla is centred on the prior close and not on the average. With a range of 10 the
    // outermost levels lie 10 * 1.1 / 2 = 5.5 away, at 19.5 and 8.5.
    EXPECT_DOUBLE_EQ(camarilla.levels[0].price, 14 + 11.0 / 2);
    EXPECT_DOUBLE_EQ(camarilla.levels[8].price, 14 - 11.0 / 2);

    // 100 bars: the window is bars 79..98.
    std::vector<double> many(100, 50);
    many[78] = 500;  // just outside the window
    many[80] = 60;
    const PivotSet late = pivotLevels(rangedBars(many), PivotPointsWindow::Floor);
    // The 60 at bar 80 plus 1 gives 61. Had the window reached one bar further back, the result
    // would be 501.
    EXPECT_DOUBLE_EQ(late.priorHigh, 61);
}

// AT PIVOT covers a narrow band and not just equality: with a pivot of 100, a spot 0.0009 away is
// still at it and one 0.002 away is not. The last row shows that the band does not vanish when the
// pivot is 0.
TEST(PivotPointsTest, KindsVerdictAndDistance)
{
    EXPECT_EQ(pivotLevelRole(QStringLiteral("P")), AnalysisRole::Magenta);
    EXPECT_EQ(pivotLevelRole(QStringLiteral("H3")), AnalysisRole::Red);
    EXPECT_EQ(pivotLevelRole(QStringLiteral("L1")), AnalysisRole::Blue);
    struct Case {
        double spot, pivot;
        const char* word;
    };
    const Case cases[] = {{100.002, 100, "ABOVE PIVOT"}, {100.0009, 100, "AT PIVOT"}, {99.9991, 100, "AT PIVOT"},
                          {99.998, 100, "BELOW PIVOT"},   {0.0000005, 0, "AT PIVOT"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spot);
        EXPECT_EQ(pivotVerdict(c.spot, c.pivot).word, QLatin1String(c.word));
    }
    // The level comes first and the spot second, and the distance is a share of the spot: 1.25 /
    // 100 is 1.25 percent.
    EXPECT_DOUBLE_EQ(pivotDistancePercent(101.25, 100), 1.25);
    // A spot this close to zero gives 0, where the plain division would yield billions of percent.
    EXPECT_EQ(pivotDistancePercent(50, 1e-6), 0.0) << "no spot to measure against";
}

TEST(FibonacciTest, TrendFollowsWhichExtremeCameFirst)
{
    // Low at bar 2, high at bar 7 (the later equal high at bar 8 loses): an uptrend.
    std::vector<EngineBar> bars = rangedBars({10, 9, 5, 8, 9, 12, 14, 20, 20, 15});
    // Lows are price - 1 and highs price + 1, so the swing runs from 4 at bar 2 to 21 at bar 7. Of
    // equal highs the first is kept.
    const FibonacciSwing up = fibonacciSwing(bars, 10);
    EXPECT_EQ(up.lowIndex, 2);
    EXPECT_EQ(up.highIndex, 7);
    EXPECT_TRUE(up.uptrend);
    EXPECT_DOUBLE_EQ(up.levels[0].second, 21) << "0 % is the swing high";
    EXPECT_DOUBLE_EQ(up.levels[6].second, 4);
    // Entry 3 is the halfway level: 21 - 17 * 0.5 = 12.5.
    EXPECT_DOUBLE_EQ(up.levels[3].second, 12.5);

    // One bar holds both extremes: a downtrend, the 0 level at the low.
    std::vector<EngineBar> one = rangedBars({10, 10, 10, 10});
    one[1].high = 30;
    one[1].low = 1;
    const FibonacciSwing down = fibonacciSwing(one, 4);
    // An uptrend needs the low strictly before the high, so equal indexes fall to the downtrend
    // side. The scale then turns over, with entry 0 at the low of 1 and entry 6 at the high of 30.
    EXPECT_FALSE(down.uptrend);
    EXPECT_DOUBLE_EQ(down.levels[0].second, 1);
    EXPECT_DOUBLE_EQ(down.levels[6].second, 30);
}

using LevelPanelTest = testing_support::IndicatorPanelFixture;

// Nine bars yield no levels, and the status still names the method in front of a dash. The longer
// series shows that only the newest 100 bars are read, with the last close as spot.
TEST_F(LevelPanelTest, PivotPanelListsTheLedgerAndSwitchesMethodAtOnce)
{
    PivotPointsWindow panel(&engine, &bus);
    panel.resize(640, 520);
    bus.setSymbol(feed(std::vector<double>(9, 10.0)));
    EXPECT_FALSE(panel.hasLevels());
    EXPECT_EQ(panel.statusText(), panel.symbol() + QStringLiteral(" · FLOOR · —"));

    std::vector<double> closes;
    for (int i = 0; i < 150; ++i)
        closes.push_back(100 + 5 * std::sin(i / 6.0));
    bus.setSymbol(feed(closes, "B"));
    ASSERT_TRUE(panel.hasLevels());
    EXPECT_EQ(panel.closes().size(), 100u) << "the newest 100 bars";
    EXPECT_DOUBLE_EQ(panel.spotPrice(), closes.back());
    EXPECT_TRUE(panel.statusText().startsWith(panel.symbol() + QStringLiteral(" · FLOOR · spot ")));
    EXPECT_EQ(panel.levels().size(), 7u);

    // Index 1 is Camarilla. The level count goes from 7 to 9 without the symbol being set again,
    // so the switch recomputes from the bars already chosen.
    panel.findChild<QComboBox*>()->setCurrentIndex(1);
    EXPECT_EQ(panel.levels().size(), 9u);
    EXPECT_TRUE(panel.statusText().contains(QStringLiteral(" · CAMARILLA · ")));

    const QImage image = render(panel);
    // The ledger's resistance labels (red) and support labels (blue) in the LEVEL column.
    const QRect labels(12, 80, 68, 200);
    // One strong channel with a weak second one picks out the coloured labels, since white text is
    // high in both and fails the test.
    EXPECT_GT(countPixels(image, labels, [](const QColor& p) { return p.red() > 150 && p.green() < 120; }), 10);
    EXPECT_GT(countPixels(image, labels, [](const QColor& p) { return p.blue() > 150 && p.red() < 120; }), 10);
}

// The default lookback is 100, so 104 bars are one short of the 105 required.
TEST_F(LevelPanelTest, FibonacciPanelNeedsLookbackPlusFiveAndMarksTheSwing)
{
    FibonacciWindow panel(&engine, &bus);
    panel.resize(640, 460);
    bus.setSymbol(feed(std::vector<double>(104, 10.0)));
    EXPECT_TRUE(panel.closes().empty());

    std::vector<double> closes;
    // A steady rise puts the swing low at the left and the high at the right, which fixes the
    // trend word and the corners where the two discs are looked for.
    for (int i = 0; i < 105; ++i)
        closes.push_back(50 + 0.2 * i);
    bus.setSymbol(feed(closes, "B"));
    ASSERT_EQ(panel.closes().size(), 105u);
    EXPECT_TRUE(panel.swing().uptrend);
    // The figures are taken from the panel's own swing, so this checks the wording, the two
    // decimals and that the range is high minus low.
    EXPECT_EQ(panel.statusText(),
              QStringLiteral("%1 · UPTREND · swing %2 → %3 · range %4")
                  .arg(panel.symbol(), QString::number(panel.swing().low, 'f', 2),
                       QString::number(panel.swing().high, 'f', 2),
                       QString::number(panel.swing().high - panel.swing().low, 'f', 2)));

    const QImage image = render(panel);
    // The red swing-high disc at the top right, the blue swing-low disc at the bottom left.
    EXPECT_GT(countPixels(image, QRect(560, 50, 80, 60), [](const QColor& p) { return p.red() > 200 && p.blue() < 100; }),
              20);
    EXPECT_GT(countPixels(image, QRect(0, 380, 80, 80), [](const QColor& p) { return p.blue() > 200 && p.red() < 100; }),
              20);

    // A lookback of 110 needs 115 bars and only 105 were fed, so the panel must clear itself.
    panel.findChild<QSpinBox*>()->setValue(110);
    EXPECT_TRUE(panel.closes().empty()) << "115 bars needed now";
}

// The pivot and Fibonacci statuses read in the language shown: the template, the trend and the
// verdict, the figures as in English.
TEST_F(LevelPanelTest, TheStatusesReadInTheLanguageShown)
{
    // Covers the early exits through the assertions in the loop as well as the normal end.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    struct Case {
        const char* code;
        const char* spot;         // the pivot status's text after the method word
        const char* priorHigh;
        std::map<std::string, const char*> verdicts;
        const char* uptrend;
        const char* swing;
        const char* range;
    };
    const Case cases[] = {
        {"de", " · Kurs ", " · Vortag H ", {{"ABOVE PIVOT", "ÜBER PIVOT"}, {"BELOW PIVOT", "UNTER PIVOT"}, {"AT PIVOT", "AM PIVOT"}},
         "AUFWÄRTSTREND", " · Swing ", " · Spanne "},
        {"ja", " · 現在値 ", " · 前日 H ", {{"ABOVE PIVOT", "ピボット上"}, {"BELOW PIVOT", "ピボット下"}, {"AT PIVOT", "ピボット付近"}},
         "上昇トレンド", " · スイング ", " · 値幅 "},
        {"ar", " · السعر ", " · السابق H ", {{"ABOVE PIVOT", "فوق المحور"}, {"BELOW PIVOT", "تحت المحور"}, {"AT PIVOT", "عند المحور"}},
         "اتجاه صاعد", " · التأرجح ", " · المدى "},
    };
    std::vector<double> waves;
    for (int i = 0; i < 150; ++i)
        waves.push_back(100 + 5 * std::sin(i / 6.0));
    std::vector<double> rising;
    for (int i = 0; i < 105; ++i)
        rising.push_back(50 + 0.2 * i);
    const QString pivotSymbol = feed(waves, "PV");
    const QString fibSymbol = feed(rising, "FB");
    PivotPointsWindow english(&engine, &bus);
    bus.setSymbol(pivotSymbol);
    ASSERT_TRUE(english.hasLevels());
    // The verdict is the last part of the English status. It is used as the key to the
    // translations, so the test does not depend on where the wave happens to end.
    const std::string verdict = english.statusText().section(QStringLiteral(" · "), -1).toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        PivotPointsWindow pivots(&engine, &bus);
        FibonacciWindow fib(&engine, &bus);
        bus.setSymbol(pivotSymbol);
        // Copied before the bus moves to the other symbol, because the pivot panel follows the
        // same bus and would change its status.
        const QString pivotStatus = pivots.statusText();
        EXPECT_TRUE(pivotStatus.contains(QString::fromUtf8(c.spot))) << pivotStatus.toStdString();
        EXPECT_TRUE(pivotStatus.contains(QString::fromUtf8(c.priorHigh)));
        // Fails with the verdict's name before at() can throw on a missing key.
        ASSERT_EQ(c.verdicts.count(verdict), 1u) << verdict;
        EXPECT_TRUE(pivotStatus.endsWith(QStringLiteral(" · ") + QString::fromUtf8(c.verdicts.at(verdict))));
        bus.setSymbol(fibSymbol);
        const QString fibStatus = fib.statusText();
        EXPECT_TRUE(fibStatus.startsWith(fibSymbol + QStringLiteral(" · ") + QString::fromUtf8(c.uptrend)))
            << fibStatus.toStdString();
        EXPECT_TRUE(fibStatus.contains(QString::fromUtf8(c.swing)));
        EXPECT_TRUE(fibStatus.contains(QString::fromUtf8(c.range)));
    }
}

// The floor traders' method is named in the language shown, with levels and without; Camarilla
// keeps its name.
TEST_F(IndicatorPanelTest, ThePivotMethodReadsInTheLanguageShown)
{
    // The test ends with the language set to German, which would otherwise carry over into later
    // tests.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const std::pair<const char*, const char*> cases[] = {{"ja", "フロア"}, {"zh", "经典"}, {"ar", "فلور"}, {"de", "FLOOR"}};
    std::vector<double> waves;
    for (int i = 0; i < 150; ++i)
        waves.push_back(100 + 5 * std::sin(i / 6.0));
    const QString withLevels = feed(waves, "PM");
    for (const auto& [code, floor] : cases) {
        SCOPED_TRACE(code);
        setLanguage(QString::fromLatin1(code));
        PivotPointsWindow pivots(&engine, &bus);
        // No bars are fed under this name, so the status takes its short form, where the method
        // word must be translated too.
        bus.setSymbol(QStringLiteral("PIVOT.NONE"));
        EXPECT_EQ(pivots.statusText(), QStringLiteral("PIVOT.NONE · %1 · —").arg(QString::fromUtf8(floor)));
        bus.setSymbol(withLevels);
        ASSERT_TRUE(pivots.hasLevels());
        EXPECT_TRUE(pivots.statusText().startsWith(withLevels + QStringLiteral(" · ") + QString::fromUtf8(floor) + QStringLiteral(" · ")))
            << pivots.statusText().toStdString();
        // German uses the English word FLOOR, so its absence can be demanded only of the others.
        // The wrappers compare the characters, where two bare pointers would compare addresses.
        if (QLatin1String(code) != QLatin1String("de"))
            EXPECT_FALSE(pivots.statusText().contains(QStringLiteral("FLOOR")));
    }
}

} // namespace
} // namespace veltrane
