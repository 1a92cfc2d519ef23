/*
 * Checks the cloud and squeeze calculations twice, first as plain functions over made-up bars and
 * then through live panels that get their symbol from the bus. The function tests pin down the
 * offsets, strict comparisons and status words, so the panel tests need only show how many bars
 * are required, what the status line says and that the shading reaches the picture. In the panel
 * tests bars are fed under a new symbol before the bus is switched to it. The language is state
 * shared by the process, so the tests that change it put English back when they leave.
 */
#include "panels/technicals/IchimokuWindow.h"
#include "panels/technicals/SqueezeWindow.h"
#include "ui/Translate.h"

#include "IndicatorPanelFixture.h"

#include <QScopeGuard>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

namespace veltrane {
namespace {

using testing_support::barsFromCloses;

// A sine on a slow rise of 0.1 per bar, so highs and lows keep changing and windowed lines do not
// go flat. The phase moves by 1/7 per bar, which makes one full swing about 44 bars long.
std::vector<double> wave(int count, double amplitude = 10)
{
    std::vector<double> closes;
    for (int i = 0; i < count; ++i)
        closes.push_back(100 + amplitude * std::sin(i / 7.0) + 0.1 * i);
    return closes;
}

// Each first defined slot follows from window length and shift. Tenkan starts at slot 8 with nine
// bars. Span A also needs the kijun, first complete at bar 25, and is drawn 26 slots ahead, hence
// 25 + 26 = 51. Span B needs 52 bars, complete at bar 51, hence 51 + 26 = 77.
TEST(IchimokuTest, SpansLeadTwentySixSlotsAndTheLaggingLineTrails)
{
    const std::vector<EngineBar> bars = barsFromCloses(wave(80));
    const IchimokuLines lines = ichimokuLines(bars);
    // 80 bars plus 26 projected slots give 106, so an index beyond 79 is a valid slot without a
    // bar.
    ASSERT_EQ(lines.tenkan.size(), 106u);
    EXPECT_TRUE(std::isnan(lines.tenkan[7]));
    EXPECT_FALSE(std::isnan(lines.tenkan[8]));
    EXPECT_TRUE(std::isnan(lines.kijun[24]));
    EXPECT_TRUE(std::isnan(lines.spanA[50]));
    EXPECT_FALSE(std::isnan(lines.spanA[51]));
    EXPECT_TRUE(std::isnan(lines.spanB[76]));
    EXPECT_FALSE(std::isnan(lines.spanB[77])) << "so 80 bars define every line at the last bar";
    EXPECT_FALSE(std::isnan(lines.spanB[105]));
    EXPECT_TRUE(std::isnan(lines.tenkan[80])) << "only the spans reach into the future";
    // The lagging line holds the close of 26 bars later: slot 53 takes bar 79, and slot 54 would
    // need bar 80, which does not exist.
    EXPECT_DOUBLE_EQ(lines.chikou[53], bars[79].close);
    EXPECT_TRUE(std::isnan(lines.chikou[54]));
    // The last projected slot, 105, carries the midpoint computed at bar 79, which proves that the
    // shift moves the value and does not recompute it.
    EXPECT_DOUBLE_EQ(lines.spanA[79 + 26], (lines.tenkan[79] + lines.kijun[79]) / 2);
}

// The strong words need two things at once: a close outside the cloud, and both the line order and
// the cloud colour agreeing with that side. Equal spans count as a bear cloud, which is why 7
// under 8/8 with T below K is STRONG BEAR, while the same close under 9/8 is only BELOW CLOUD. A
// close exactly on an edge is still inside.
TEST(IchimokuTest, VerdictRows)
{
    struct Case {
        const char* name;
        // Close, tenkan, kijun, span A and span B, in the order in which ichimokuVerdict takes
        // them.
        double c, t, k, a, b;
        const char* word;
    };
    const Case cases[] = {
        {"above a bull cloud, T over K", 12, 11, 10, 9, 8, "STRONG BULL"},
        {"above, T under K", 12, 10, 11, 9, 8, "ABOVE CLOUD"},
        {"below equal spans, T under K", 7, 9, 10, 8, 8, "STRONG BEAR"},
        {"below a bull cloud", 7, 9, 10, 9, 8, "BELOW CLOUD"},
        {"on the top edge", 9, 11, 10, 9, 8, "IN CLOUD"},
        {"on the bottom edge", 8, 9, 10, 9, 8, "IN CLOUD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ichimokuVerdict(c.c, c.t, c.k, c.a, c.b).word, QLatin1String(c.word));
    }
}

TEST(SqueezeTest, ConstantPricesCollapseTheBandsWithoutASqueeze)
{
    // Bars without any range: no deviation and no true range either.
    std::vector<EngineBar> flat(60, EngineBar{0, 50, 50, 50, 50, 1000, 0, 0});
    // With no deviation and no true range, both bands shrink onto the price of 50. This is the
    // boundary case for the squeeze test, as the two bands are then equal.
    const SqueezeSeries f = squeezeSeries(flat, 20);
    for (size_t k = 20; k < 60; ++k) {
        EXPECT_DOUBLE_EQ(f.bollingerUpper[k], 50);
        EXPECT_DOUBLE_EQ(f.keltnerLower[k], 50);
        EXPECT_FALSE(f.squeeze[k]) << "a band on the channel is not strictly inside it";
        // The momentum is compared with a tolerance because it may carry rounding noise, while the
        // bands must hit 50.
        EXPECT_NEAR(f.momentum[k], 0, 1e-9);
    }
    EXPECT_FALSE(f.squeeze.back());
    const SqueezeReadout r = squeezeReadout(f);
    // Momentum that is not above zero takes the minus sign, and momentum that has not grown away
    // from zero is called waning, so a dead flat market reads "waning −".
    EXPECT_EQ(r.momentumWord, QStringLiteral("waning −"));
    EXPECT_EQ(r.squeezeWord, QStringLiteral("SQUEEZE OFF"));
    EXPECT_EQ(r.role, AnalysisRole::Blue);
}

// The run is counted backwards from the last bar: the flags false, false, true, true, true give 3.
// If the last flag is false the run is 0, although two squeezed bars stand just before it.
// "Rising" means moving away from zero on either side, so -1 to -2 is "rising −", and an equal
// value counts as waning.
TEST(SqueezeTest, ReadoutCountsTheRunAndNamesTheMomentum)
{
    struct Case {
        const char* name;
        double previous, last;
        bool lastFlag;
        const char* momentum;
        const char* squeeze;
    };
    const Case cases[] = {
        {"rising above zero", 1, 2, true, "rising +", "SQUEEZE ON · 3 bars"},
        {"equal above zero", 2, 2, false, "waning +", "SQUEEZE OFF"},
        {"falling below zero", -1, -2, false, "rising −", "SQUEEZE OFF"},
        {"equal below zero", -2, -2, false, "waning −", "SQUEEZE OFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the momentum and the flags are filled in. The band vectors stay empty, so the
        // readout has to manage with these two.
        SqueezeSeries s;
        s.momentum = {0, 0, 0, c.previous, c.last};
        s.squeeze = {false, false, true, true, c.lastFlag};
        const SqueezeReadout r = squeezeReadout(s);
        EXPECT_EQ(r.momentumWord, QString::fromUtf8(c.momentum));
        EXPECT_EQ(r.squeezeWord, QString::fromUtf8(c.squeeze));
        EXPECT_EQ(r.run, c.lastFlag ? 3 : 0);
    }
}

// The squeeze and momentum words read in the language shown, the run filled into its template.
TEST(SqueezeTest, ReadoutReadsInTheLanguageShown)
{
    // Runs on leaving the test by whatever route. Without it the later tests, which compare
    // English words, would read the last language of the table.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    struct Case {
        const char* code;
        const char* squeezeOn;
        const char* risingUp;
        const char* squeezeOff;
        const char* waningDown;
    };
    const Case cases[] = {
        {"de", "SQUEEZE AN · 3 Bars", "steigend +", "SQUEEZE AUS", "abflauend −"},
        {"ja", "スクイーズ中 · 3 本", "上昇 +", "スクイーズなし", "減衰 −"},
        {"ar", "ضغط قائم · 3 شموع", "صاعد +", "لا ضغط", "متراجع −"},
    };
    // One series with a running squeeze and growing positive momentum, one with an ended squeeze
    // and level negative momentum. Between them they reach both squeeze templates and two of the
    // momentum words.
    SqueezeSeries on;
    on.momentum = {0, 0, 0, 1, 2};
    on.squeeze = {false, false, true, true, true};
    SqueezeSeries off;
    off.momentum = {0, 0, 0, -2, -2};
    off.squeeze = {false, false, true, true, false};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        // The words are chosen when the readout is made, so it has to be called again after each
        // change of language. The series themselves hold no text.
        const SqueezeReadout running = squeezeReadout(on);
        EXPECT_EQ(running.squeezeWord, QString::fromUtf8(c.squeezeOn));
        EXPECT_EQ(running.momentumWord, QString::fromUtf8(c.risingUp));
        const SqueezeReadout done = squeezeReadout(off);
        EXPECT_EQ(done.squeezeWord, QString::fromUtf8(c.squeezeOff));
        EXPECT_EQ(done.momentumWord, QString::fromUtf8(c.waningDown));
    }
}

using CloudPanelTest = testing_support::IndicatorPanelFixture;

// 79 bars are refused and leave the closes empty, with a dash as the status, while 120 bars are
// accepted. The drawing check then looks only to the right of the last bar, where price can no
// longer colour the pixels.
TEST_F(CloudPanelTest, IchimokuNeedsEightyBarsAndDrawsTheCloudAhead)
{
    IchimokuWindow panel(&engine, &bus);
    panel.resize(640, 460);
    bus.setSymbol(feed(wave(79)));
    EXPECT_TRUE(panel.closes().empty());
    EXPECT_EQ(panel.statusText(), panel.symbol() + QStringLiteral(" · —"));

    bus.setSymbol(feed(wave(120), "B"));
    ASSERT_EQ(panel.closes().size(), 120u);
    EXPECT_TRUE(panel.statusText().contains(QStringLiteral(" · cloud "))) << panel.statusText().toStdString();
    const QImage image = render(panel);
    // The last 26 of 146 slots hold only the projected cloud: the right part of the plot.
    const int plotLeft = 8;
    // The plot is 640 - 16 - 56 = 568 pixels wide, and 146 slots leave 145 steps between them. The
    // area below starts at 8 + 568 * 122 / 145 = 485, three slots after the last bar at slot 119.
    // These numbers repeat the panel's layout and must change with it.
    const int plotWidth = 640 - 16 - 56;
    const QRect future(plotLeft + plotWidth * 122 / 145, 60, plotWidth * 22 / 145, 380);
    // Red and blue have to differ by more than 12, which accepts a tint of either colour and
    // rejects grey grid lines. The sum above 30 drops the almost black background.
    EXPECT_GT(countPixels(image, future,
                          [](const QColor& p) { return std::abs(p.red() - p.blue()) > 12 && p.red() + p.blue() > 30; }),
              100)
        << "a tinted cloud past the now line";
}

// The cloud status reads in the language shown: the verdict, the cloud's colour and its template.
TEST_F(CloudPanelTest, IchimokuStatusReadsInTheLanguageShown)
{
    // The assertions inside the loop can end the test early, and the guard restores English then
    // too.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    struct Case {
        const char* code;
        std::map<std::string, const char*> verdicts;
        const char* cloud;
        std::map<std::string, const char*> colours;
    };
    const Case cases[] = {
        {"de", {{"STRONG BULL", "STARK BULLISCH"}, {"STRONG BEAR", "STARK BÄRISCH"}, {"ABOVE CLOUD", "ÜBER DER WOLKE"},
                {"BELOW CLOUD", "UNTER DER WOLKE"}, {"IN CLOUD", "IN DER WOLKE"}},
         " · Wolke ", {{"bull", "bullisch"}, {"bear", "bärisch"}}},
        {"ja", {{"STRONG BULL", "強い上昇"}, {"STRONG BEAR", "強い下落"}, {"ABOVE CLOUD", "雲の上"}, {"BELOW CLOUD", "雲の下"},
                {"IN CLOUD", "雲の中"}},
         " · 雲 ", {{"bull", "強気"}, {"bear", "弱気"}}},
        {"ar", {{"STRONG BULL", "صعود قوي"}, {"STRONG BEAR", "هبوط قوي"}, {"ABOVE CLOUD", "فوق السحابة"},
                {"BELOW CLOUD", "تحت السحابة"}, {"IN CLOUD", "داخل السحابة"}},
         " · السحابة ", {{"bull", "صعودي"}, {"bear", "هبوطي"}}},
    };
    const QString symbol = feed(wave(120), "IL");
    // The English panel is read before any language change. Its words serve as keys to the
    // translations, so the test need not know which verdict this wave produces.
    IchimokuWindow english(&engine, &bus);
    bus.setSymbol(symbol);
    const QStringList parts = english.statusText().split(QStringLiteral(" · "));
    // Protects the two index accesses that follow. The third part begins "cloud bull" or "cloud
    // bear", and its second word is the colour.
    ASSERT_GE(parts.size(), 3);
    const std::string verdict = parts[1].toStdString();
    const std::string colour = parts[2].section(u' ', 1, 1).toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        IchimokuWindow panel(&engine, &bus);
        bus.setSymbol(symbol);
        // A missing key would make at() throw below, so an unexpected verdict is reported here by
        // name.
        ASSERT_EQ(c.verdicts.count(verdict), 1u) << verdict;
        ASSERT_EQ(c.colours.count(colour), 1u) << colour;
        // Only the first three parts are compared. The cloud text in the table brings its own
        // leading separator, so none is added between verdict and cloud.
        EXPECT_EQ(panel.statusText().section(QStringLiteral(" · "), 0, 2),
                  symbol + QStringLiteral(" · ") + QString::fromUtf8(c.verdicts.at(verdict)) + QString::fromUtf8(c.cloud) +
                      QString::fromUtf8(c.colours.at(colour)));
    }
}

// Three periods of 20 make 60 bars, so 59 leave the panel empty. The same rule is tried again at
// the end by raising the period instead of shortening the data.
TEST_F(CloudPanelTest, SqueezeNeedsThreePeriodsAndShadesTheSqueeze)
{
    SqueezeWindow panel(&engine, &bus);
    panel.resize(640, 480);
    bus.setSymbol(feed(std::vector<double>(59, 10.0)));
    EXPECT_TRUE(panel.closes().empty());

    // A quiet stretch at the end squeezes the Bollinger band inside the Keltner channel.
    std::vector<double> closes = wave(100, 20);
    // The closes step down and up by 0.02 and return to where they started. Forty such bars are
    // twice the period, so the last 20-bar deviation contains nothing of the wave before them.
    for (int i = 0; i < 40; ++i)
        closes.push_back(closes.back() + (i % 2 ? 0.02 : -0.02));
    bus.setSymbol(feed(closes, "B"));
    ASSERT_EQ(panel.closes().size(), 140u);
    ASSERT_TRUE(panel.series().squeeze.back());
    EXPECT_TRUE(panel.statusText().contains(QStringLiteral("SQUEEZE ON · "))) << panel.statusText().toStdString();
    EXPECT_TRUE(panel.statusText().endsWith(QStringLiteral("BB 2σ/20 ⊂ KC 1.5×ATR(20)")));

    const QImage image = render(panel);
    // The shading is recognised by red and blue both standing above green, a magenta tint that
    // neutral lines and background do not have.
    EXPECT_GT(countPixels(image, QRect(400, 70, 160, 250),
                          [&](const QColor& p) { return p.red() > p.green() + 10 && p.blue() > p.green() + 5; }),
              200)
        << "the squeeze shading of the last bars";

    // Changing the box takes effect without setting the symbol again: 3 * 50 = 150 exceeds the 140
    // bars fed, and the panel drops what it showed.
    panel.findChild<QSpinBox*>()->setValue(50);
    EXPECT_TRUE(panel.closes().empty()) << "150 bars needed now";
}

} // namespace
} // namespace veltrane
