/*
 * Covers on-balance volume and Williams %R, first as functions on hand-made bars and then as
 * panels that follow the symbol on a shared bus. The function tests fix the arithmetic, the window
 * limits and the strict comparisons, while the panel tests check which bars are loaded, the status
 * line and some pixels. Where two panels live on one bus, a symbol change reaches both, so a
 * status has to be read before the bus moves on. The language test restores English at its end.
 */
#include "panels/technicals/ObvWindow.h"
#include "panels/technicals/WilliamsRWindow.h"

#include "panels/statistics/tests/BarPanelFixture.h"
#include "ui/Translate.h"

#include <QImage>
#include <QScopeGuard>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::barsFromCloses;
using testing_support::statisticsTestApp;

// The volumes are 100 to 500. The first bar has no earlier close and counts 0, the rise adds 200,
// the equal close adds nothing, the fall takes off 400 to reach -200, and the last rise adds 500
// to reach 300.
TEST(ObvTest, VolumeFollowsTheSignOfEachMoveAndEqualClosesLeaveIt)
{
    std::vector<EngineBar> bars = barsFromCloses({10, 11, 11, 9, 12});
    for (size_t i = 0; i < bars.size(); ++i)
        bars[i].volume = 100.0 * (i + 1);
    EXPECT_EQ(onBalanceVolume(bars), (std::vector<double>{0, 200, 200, -200, 300}));
}

// Highs are compared with highs and lows with lows between bars 20..39 and 40..59. A divergence
// needs price to pass its earlier extreme strictly while OBV fails to follow. In the first row
// price goes from 20 to 21 and OBV drops from 200 to 190. When both kinds occur, the bearish one
// is reported.
TEST(ObvTest, DivergenceComparesTheLastTwoTwentyBarWindows)
{
    struct Case {
        const char* name;
        double priceLastHigh;
        double obvLastHigh;
        double priceLastLow;
        double obvLastLow;
        const char* expected;
    };
    // The previous window spans price 10..20 and OBV 100..200.
    const Case cases[] = {
        {"higher price high, lower OBV high", 21, 190, 10, 100, "BEARISH — price HH, OBV LH (distribution)"},
        {"lower price low, higher OBV low", 20, 200, 9, 110, "BULLISH — price LL, OBV HL (accumulation)"},
        {"both: bearish wins", 21, 190, 9, 110, "BEARISH — price HH, OBV LH (distribution)"},
        {"equal highs are no divergence", 20, 190, 10, 100, "In-line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fill values 15 and 150 lie strictly between the planted extremes, so the four bars
        // set below alone decide each window's high and low.
        std::vector<double> close(60, 15.0), obv(60, 150.0);
        close[25] = 20, close[30] = 10, obv[25] = 200, obv[30] = 100;
        close[45] = c.priceLastHigh, close[50] = c.priceLastLow, obv[45] = c.obvLastHigh, obv[50] = c.obvLastLow;
        EXPECT_EQ(obvDivergence(close, obv), QString::fromUtf8(c.expected));
    }
    // Too little data gives an empty text, which callers can tell apart from "In-line", the answer
    // after a real comparison.
    EXPECT_TRUE(obvDivergence(std::vector<double>(59, 1.0), std::vector<double>(59, 1.0)).isEmpty());
}

// The window spans 90 to 110. A close at the top reads 0, one at the bottom -100, and 100 reads
// (100 - 110) / 20 * 100 = -50.
TEST(WilliamsRTest, ScaleRunsFromTheLowestLowToTheHighestHigh)
{
    std::vector<EngineBar> bars = barsFromCloses(std::vector<double>(20, 100.0));
    for (EngineBar& bar : bars) {
        bar.high = 110;
        bar.low = 90;
    }
    bars[16].close = 110;
    bars[17].close = 90;
    bars[18].close = 100;
    const std::vector<double> r = williamsPercentR(bars, 14);
    EXPECT_EQ(r[13], 0.0) << "before the first full window";
    EXPECT_DOUBLE_EQ(r[16], 0.0);
    EXPECT_DOUBLE_EQ(r[17], -100.0);
    EXPECT_DOUBLE_EQ(r[18], -50.0);
    // A flat window reads the middle of the scale.
    std::vector<EngineBar> flat = barsFromCloses(std::vector<double>(6, 5.0));
    // High equal to low makes the range zero. Dividing by it would be undefined, so such a window
    // has a fixed answer of -50.
    for (EngineBar& bar : flat)
        bar.high = bar.low = bar.close;
    EXPECT_DOUBLE_EQ(williamsPercentR(flat, 3)[5], -50.0);
}

// The limits themselves belong to the middle: -20.0 is MID-ZONE and only -19.9 is OVERBOUGHT, and
// likewise -80.0 against -80.1 at the lower end.
TEST(WilliamsRTest, VerdictZonesAreStrict)
{
    struct Case {
        double r;
        const char* word;
    };
    const Case cases[] = {{-20.0, "MID-ZONE"}, {-20.1, "MID-ZONE"}, {-19.9, "OVERBOUGHT"},
                          {-80.0, "MID-ZONE"}, {-80.1, "OVERSOLD"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        EXPECT_EQ(williamsVerdict(c.r).word, QLatin1String(c.word));
    }
}

using IndicatorPanelTest = testing_support::BarPanelFixture;

// The closes rise at each step, so the figures can be worked out by hand: the first bar kept is
// number 150, with a close of 115, and the last is 139.9.
TEST_F(IndicatorPanelTest, ObvPanelReadsTheNewestBarsAndDrawsBothLines)
{
    std::vector<double> closes;
    for (int i = 0; i < 400; ++i)
        closes.push_back(100.0 + i * 0.1);
    ObvWindow panel(&engine, &bus);
    panel.resize(640, 460);
    bus.setSymbol(feed(closes));
    ASSERT_EQ(panel.closes().size(), 250u);
    // The newest 250 of 400 bars, not the whole history thinned to 250 points.
    EXPECT_DOUBLE_EQ(panel.closes().front(), 100.0 + 150 * 0.1);
    EXPECT_DOUBLE_EQ(panel.closes().back(), 100.0 + 399 * 0.1);
    // 250 bars make 249 rises of 1000 each. The sum therefore starts at the first loaded bar;
    // counted over the whole history it would be 399 * 1000.
    EXPECT_EQ(panel.obvSeries().back(), 249 * 1000.0);
    EXPECT_TRUE(panel.statusText().endsWith(QStringLiteral("· In-line"))) << panel.statusText().toStdString();
    const QImage image = render(panel);
    int white = 0;
    // Pixels must match the text colour exactly, so blended line edges are not counted. The scan
    // starts at y 60 to stay clear of the header.
    for (int y = 60; y < 450; ++y)
        for (int x = 8; x < 570; ++x)
            white += image.pixelColor(x, y).rgb() == analysisColour(AnalysisRole::Text).rgb();
    EXPECT_GT(white, 100) << "the OBV line";
}

// The default period of 14 plus five makes 19 bars, so 18 are refused and 19 accepted.
TEST_F(IndicatorPanelTest, WilliamsPanelNeedsPeriodPlusFiveBars)
{
    WilliamsRWindow panel(&engine, &bus);
    panel.resize(640, 440);
    bus.setSymbol(feed(std::vector<double>(18, 50.0)));
    EXPECT_TRUE(panel.closes().empty());
    bus.setSymbol(feed(std::vector<double>(19, 50.0), "B"));
    ASSERT_EQ(panel.closes().size(), 19u);
    EXPECT_EQ(panel.statusText(), panel.symbol() + QStringLiteral(" · %R(14) · MID-ZONE · -50.0"));

    // At period 15 the same 19 bars are one short and the panel empties. Going back to 14 must
    // fill it again without a new symbol.
    panel.findChild<QSpinBox*>()->setValue(15);
    EXPECT_TRUE(panel.closes().empty());
    panel.findChild<QSpinBox*>()->setValue(14);
    EXPECT_FALSE(panel.closes().empty());

    const QImage image = render(panel);
    // The overbought zone tints the top of the lower plot red.
    int reddish = 0;
    // One column of pixels is enough, since the zone runs across the plot. Red has to exceed blue
    // by more than 5, which leaves out greys and the blue zone below.
    for (int y = 200; y < 420; ++y) {
        const QColor c = image.pixelColor(300, y);
        reddish += c.red() > c.blue() + 5 && c.red() > 10;
    }
    EXPECT_GT(reddish, 3);
}


// The OBV and %R statuses name their verdicts in the language shown.
TEST_F(IndicatorPanelTest, TheObvAndWilliamsVerdictsReadInTheLanguageShown)
{
    // Needed because the loop ends in Arabic, and that setting would outlive this test.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* inLine;
        const char* midZone;
    } cases[] = {{"de", "Im Einklang", "MITTELZONE"}, {"ja", "一致", "中間帯"}, {"ar", "متوافق", "المنطقة الوسطى"}};
    // Price and OBV make their higher highs together on a steady rise, which gives the in-line
    // verdict that the table expects.
    std::vector<double> rising;
    for (int i = 0; i < 400; ++i)
        rising.push_back(100.0 + i * 0.1);
    ObvWindow obv(&engine, &bus);
    obv.resize(640, 460);
    WilliamsRWindow williams(&engine, &bus);
    williams.resize(640, 440);
    bus.setSymbol(feed(rising));
    // Kept because the loop moves the bus on to a short series for %R and must come back for the
    // OBV check in the next round.
    const QString risingSymbol = bus.symbol();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        bus.setSymbol(risingSymbol);
        EXPECT_TRUE(obv.statusText().endsWith(QStringLiteral("· ") + QString::fromUtf8(c.inLine))) << obv.statusText().toStdString();
        // The temporary byte array lives until the end of the whole statement, so the pointer
        // passed to feed stays valid during the call.
        bus.setSymbol(feed(std::vector<double>(19, 50.0), QByteArray(c.code).toUpper().constData()));
        EXPECT_EQ(williams.statusText(), williams.symbol() + QStringLiteral(" · %R(14) · ") + QString::fromUtf8(c.midZone)
                                             + QStringLiteral(" · -50.0"));
    }
}

} // namespace
} // namespace veltrane
