/*
 * Checks the choppiness index and the Donchian channels on bars built so that the result can be
 * worked out by hand, then the two panels that show them. The panel tests set a symbol on the
 * fixture's bus and read the panel's series, status and picture straight afterwards. Each panel is
 * fed one bar too few and then just enough, which pins its minimum. Spin box changes recompute in
 * place, so later steps of a test depend on the periods set earlier.
 */
#include "panels/technicals/ChoppinessWindow.h"
#include "panels/technicals/DonchianWindow.h"

#include "IndicatorPanelFixture.h"
#include "ui/Translate.h"

#include <QSpinBox>
#include <QScopeGuard>

#include <cmath>
#include <map>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::barsFromCloses;

// Open, high, low and close are equal, so a bar's true range is just the gap to the previous
// close.
EngineBar flatBar(int64_t time, double price)
{
    return {time, price, price, price, price, 1000, 0, 0};
}

TEST(ChoppinessTest, StraightRunsReadZeroFullBackAndForthHundredFlatFifty)
{
    // Bars 1..5 close 10, 11, 12, 13, 14 with no range of their own: the travelled true
    // range equals the window's height.
    std::vector<EngineBar> straight;
    // Bars 0 and 1 both close at 10, so bar 1 travels nothing. The window of bars 1..5 then
    // travels 4 and is 14 - 10 = 4 high; a ratio of 1 has the logarithm 0. A different bar 0 would
    // add to the travelled range and lift the index above 0.
    for (int i = 0; i < 6; ++i)
        straight.push_back(flatBar(i, i < 2 ? 10.0 : 9.0 + i));
    EXPECT_NEAR(choppinessIndex(straight, 5)[5], 0.0, 1e-9);

    // Every bar spans the whole window range and closes inside it.
    std::vector<EngineBar> chop;
    // Each of the five bars travels 20 and the window is 20 high, so the ratio is 5. Its logarithm
    // over that of the period 5 is 1, the top of the scale.
    for (int i = 0; i < 6; ++i)
        chop.push_back({i, 100, 110, 90, 100, 1000, 0, 0});
    EXPECT_NEAR(choppinessIndex(chop, 5)[5], 100.0, 1e-9);

    std::vector<EngineBar> flat;
    for (int i = 0; i < 8; ++i)
        flat.push_back(flatBar(i, 42));
    const std::vector<double> index = choppinessIndex(flat, 5);
    EXPECT_EQ(index, std::vector<double>(8, 50.0)) << "no range keeps the neutral value, warm-up included";
}

TEST(ChoppinessTest, VerdictBoundsBelongToTransitioning)
{
    struct Case {
        double c;
        const char* word;
    };
    // The values just outside the bounds, 38.19 and 61.81, show that 38.2 and 61.8 themselves are
    // still in the middle.
    const Case cases[] = {{38.2, "TRANSITIONING"}, {61.8, "TRANSITIONING"}, {38.19, "STRONG TREND"},
                          {61.81, "CHOPPY"}, {50, "TRANSITIONING"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.c);
        EXPECT_EQ(choppinessVerdict(c.c).word, QLatin1String(c.word));
    }
}

TEST(DonchianTest, BreakoutsNeedTheCloseAtTheChannelEdgeAndTheEntryTestWins)
{
    // 30 bars ranging 90..110 closing at 100; the last bar is changed per case.
    struct Case {
        const char* name;
        double high;
        double low;
        double close;
        const char* word;
    };
    // The channel includes the last bar, so a new high at 112 also raises the edge to 112. Only a
    // close on that very edge breaks out, and 111.99 stays inside. In the last case the edges
    // remain 110 and 90 from the older bars.
    const Case cases[] = {
        {"close at a new high", 112, 99, 112, "LONG BREAKOUT"},
        {"one tick below it", 112, 99, 111.99, "INSIDE"},
        {"close at a new low", 101, 88, 88, "SHORT BREAKOUT"},
        {"inside the entry channel", 104, 99, 102, "INSIDE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<EngineBar> bars(30, EngineBar{0, 100, 110, 90, 100, 1000, 0, 0});
        bars.back() = {0, 100, c.high, c.low, c.close, 1000, 0, 0};
        const DonchianChannels ch = donchianChannels(bars, 20, 10);
        EXPECT_EQ(donchianVerdict(c.close, ch.upper.back(), ch.lower.back(), ch.exitUpper.back(),
                                  ch.exitLower.back())
                      .word,
                  QLatin1String(c.word));
    }
    // The exit channel alone: the close at the 10-bar high below the 20-bar high.
    std::vector<EngineBar> bars(30, EngineBar{0, 100, 101, 99, 100, 1000, 0, 0});
    // Bar 12 lies in the 20-bar entry window, bars 10..29, but not in the 10-bar exit window, bars
    // 20..29. The entry top is therefore 120 and the exit top 105, which is where the last bar
    // closes.
    bars[12].high = 120;
    bars.back() = {0, 100, 105, 99, 105, 1000, 0, 0};
    const DonchianChannels ch = donchianChannels(bars, 20, 10);
    EXPECT_DOUBLE_EQ(ch.upper.back(), 120);
    EXPECT_DOUBLE_EQ(ch.mid.back(), (120 + 99) / 2.0);
    // Index 19 already ends a run of 20 bars and is still 0; code reading the channel has to skip
    // these entries.
    EXPECT_EQ(ch.upper[19], 0.0) << "before the first full entry window";
    EXPECT_EQ(donchianVerdict(105, ch.upper.back(), ch.lower.back(), ch.exitUpper.back(), ch.exitLower.back()).word,
              QStringLiteral("TRAIL CEILING"));
    // Here 101 is the top of both channels, so only the order of the tests decides the word.
    EXPECT_EQ(donchianVerdict(101, 101, 90, 101, 95).word, QStringLiteral("LONG BREAKOUT"))
        << "entry before exit";
}

using ChannelPanelTest = testing_support::IndicatorPanelFixture;

TEST_F(ChannelPanelTest, ChoppinessPanelNeedsPeriodPlusFiveBarsAndShadesItsBands)
{
    ChoppinessWindow panel(&engine, &bus);
    panel.resize(640, 460);
    // The period of 14 needs 19 bars; with 18 the series stay empty and the status shows a dash in
    // place of a verdict.
    bus.setSymbol(feed(std::vector<double>(18, 50.0)));
    EXPECT_TRUE(panel.closes().empty());
    EXPECT_EQ(panel.statusText(), panel.symbol() + QStringLiteral(" · —"));

    std::vector<double> closes;
    for (int i = 0; i < 19; ++i)
        closes.push_back(50 + (i % 2));
    bus.setSymbol(feed(closes, "B"));
    ASSERT_EQ(panel.chopSeries().size(), 19u);
    // Index 13 is still warm-up, which for this index is the neutral 50 rather than 0.
    EXPECT_EQ(panel.chopSeries()[13], 50.0);
    const double c = panel.chopSeries().back();
    EXPECT_EQ(panel.statusText(), QStringLiteral("%1 · %2 · CI(14) = %3")
                                      .arg(panel.symbol(), choppinessVerdict(c).word, QString::number(c, 'f', 1)));

    panel.findChild<QSpinBox*>()->setValue(15);
    EXPECT_TRUE(panel.closes().empty()) << "20 bars needed now";

    // The period has to go back to 14 before painting: at 15 the 19 bars are too few and there
    // would be no bands to count.
    panel.findChild<QSpinBox*>()->setValue(14);
    const QImage image = render(panel);
    // Lower plot: the chop band at its top tints red, the trend band at its bottom blue.
    const QRect lower(20, 250, 500, 190);
    EXPECT_GT(countPixels(image, lower, [](const QColor& p) { return p.red() > p.blue() + 8; }), 200);
    EXPECT_GT(countPixels(image, lower, [](const QColor& p) { return p.blue() > p.red() + 8; }), 200);
}

TEST_F(ChannelPanelTest, DonchianPanelWithoutAFullExitWindowNamesNoTrail)
{
    DonchianWindow panel(&engine, &bus);
    // The boxes are told apart by their order among the panel's children: entry period first, exit
    // period second. Ten bars fill the entry window of 5 but not the exit window of 60, and the
    // panel still shows them, so its minimum doesn't follow the exit period.
    panel.findChildren<QSpinBox*>().at(0)->setValue(5);
    panel.findChildren<QSpinBox*>().at(1)->setValue(60);
    // Ten falling closes: the last one sits above the unfilled exit floor of 0.
    std::vector<double> closes;
    for (int i = 0; i < 10; ++i)
        closes.push_back(100 - i * 0.1);
    closes.back() = 99.5;
    bus.setSymbol(feed(closes));
    ASSERT_EQ(panel.closes().size(), 10u);
    // An unfilled exit edge is 0. Taken as a real top, it would lie below the close of 99.5 and
    // make the status TRAIL CEILING.
    EXPECT_EQ(panel.statusText(), panel.symbol() + QStringLiteral(" · INSIDE"));
}

TEST_F(ChannelPanelTest, DonchianPanelFillsItsCellsAndDrawsTheChannel)
{
    DonchianWindow panel(&engine, &bus);
    panel.resize(640, 460);
    // With the entry period of 20, 21 bars are one too few and 22 are enough.
    bus.setSymbol(feed(std::vector<double>(21, 10.0)));
    EXPECT_TRUE(panel.closes().empty());

    std::vector<double> closes;
    for (int i = 0; i < 22; ++i)
        closes.push_back(100 + i);
    bus.setSymbol(feed(closes, "B"));
    ASSERT_EQ(panel.closes().size(), 22u);
    // The last close sits 1 % under its own high, the channel's top: inside.
    EXPECT_EQ(panel.statusText(), panel.symbol() + QStringLiteral(" · INSIDE"));

    // Continues the same closes with a wave between 90 and 110, so the channel has edges that
    // move; the bar count becomes 22 + 58 = 80.
    for (int i = 22; i < 80; ++i)
        closes.push_back(100 + 10 * std::sin(i / 5.0));
    bus.setSymbol(feed(closes, "C"));
    const QImage image = render(panel);
    EXPECT_EQ(panel.upperText(), QString::number(panel.channels().upper.back(), 'f', 2));
    EXPECT_EQ(panel.periodsText(), QStringLiteral("20 / 10"));
    EXPECT_EQ(panel.barsText(), QStringLiteral("80"));
    // The edges are matched against the theme's text colour with a tolerance of 30, since
    // smoothing blends thin lines with the background.
    const QColor text = analysisColour(AnalysisRole::Text);
    EXPECT_GT(countPixels(image, QRect(8, 60, 560, 360), [&](const QColor& p) { return near(p, text, 30); }), 100)
        << "the channel edges";
}


// The choppiness and Donchian statuses name their verdicts in the language shown.
TEST_F(ChannelPanelTest, TheChoppinessAndDonchianVerdictsReadInTheLanguageShown)
{
    // Restores English even when an ASSERT ends the test halfway.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        std::map<QString, const char*> chop; // by the English verdict
        const char* inside;
    } cases[] = {
        {"de", {{"STRONG TREND", "STARKER TREND"}, {"CHOPPY", "ZERFAHREN"}, {"TRANSITIONING", "IM ÜBERGANG"}}, "INNERHALB"},
        {"ja", {{"STRONG TREND", "強いトレンド"}, {"CHOPPY", "もみ合い"}, {"TRANSITIONING", "移行中"}}, "チャネル内"},
        {"ar", {{"STRONG TREND", "اتجاه قوي"}, {"CHOPPY", "متذبذب"}, {"TRANSITIONING", "في مرحلة انتقالية"}}, "داخل القناة"},
    };
    // Both panels live through all the languages, so this also checks that a standing panel
    // changes its words.
    ChoppinessWindow chop(&engine, &bus);
    chop.resize(640, 460);
    DonchianWindow donchian(&engine, &bus);
    donchian.resize(640, 460);
    std::vector<double> closes;
    for (int i = 0; i < 22; ++i)
        closes.push_back(100 + i);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        // Each language gets a symbol of its own, DE, JA or AR, so the bus carries a real change
        // every time. The temporary byte array lives until the whole statement ends, which keeps
        // the pointer valid during `feed`.
        bus.setSymbol(feed(closes, QByteArray(c.code).toUpper().constData()));
        ASSERT_FALSE(chop.chopSeries().empty());
        const double ci = chop.chopSeries().back();
        // The verdict function answers in English whatever language is set, and that word is the
        // key to the translation. The check below stops the test before `at` would throw on a
        // missing key.
        const QString english = choppinessVerdict(ci).word;
        ASSERT_EQ(c.chop.count(english), 1u) << english.toStdString();
        EXPECT_EQ(chop.statusText(), QStringLiteral("%1 · %2 · CI(14) = %3")
                                         .arg(chop.symbol(), QString::fromUtf8(c.chop.at(english)), QString::number(ci, 'f', 1)));
        EXPECT_EQ(donchian.statusText(), donchian.symbol() + QStringLiteral(" · ") + QString::fromUtf8(c.inside));
    }
}

} // namespace
} // namespace veltrane
