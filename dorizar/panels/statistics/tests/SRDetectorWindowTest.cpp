/*
 * Tests support and resistance detection on two levels: findSwingPivots, clusterPivots and
 * rankLevels on hand-made data, then the whole window fed through an engine and a symbol bus. For
 * the window, the fixture stores bars under a fresh symbol and sets it on the bus, and the probe
 * paints the panel into a device that keeps the texts drawn. Each panel holds pointers to the
 * fixture's engine and bus, so it is a local of the test body and is destroyed before them. The
 * language outlives a test, so the one test that changes it puts English back.
 */
#include "panels/statistics/SRDetectorWindow.h"

#include "engine/EngineHandle.h"
#include "marketdata/SymbolBus.h"
#include "ui/Fnv1a64.h"
#include "ui/PaintedTexts.h"
#include "ui/Translate.h"

#include "StatisticsTestSupport.h"

#include <QPainter>
#include <QScopeGuard>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace veltrane {
namespace {

std::vector<SwingPivot> pivotsAt(const std::vector<double>& prices)
{
    // Bar indices follow the input order, ten apart, and highs and lows alternate from a high.
    // Prices can therefore be given unsorted: the fourth one sits at bar 30 whatever its rank.
    std::vector<SwingPivot> pivots;
    for (size_t i = 0; i < prices.size(); ++i)
        pivots.push_back({prices[i], static_cast<int>(i) * 10, i % 2 == 0});
    return pivots;
}

// A 40-bar wave between about 90 and 110: its swing highs and lows repeat.
std::vector<EngineBar> waveBars(int count)
{
    // The count also fixes the last close: 250 bars end at index 249, nine bars into a wave, at
    // about 109.9.
    std::vector<double> closes;
    for (int i = 0; i < count; ++i)
        closes.push_back(100 + 10 * std::sin(2 * std::numbers::pi * i / 40.0));
    return testing_support::barsFromCloses(closes);
}

TEST(SrClusterTest, DistanceIsTakenFromTheAnchorAndTheLowerMedianNamesTheLevel)
{
    // Sorted, these are 100.0, 100.4 and 100.9. The first is the anchor, 100.4 lies within 0.5 of
    // it, and 100.9 opens a second cluster. Measuring from the newest member instead would let a
    // cluster creep upwards.
    const std::vector<SrLevel> chain = clusterPivots(pivotsAt({100.9, 100.0, 100.4}), 0.5, 105);
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0].price, 100.0);
    EXPECT_EQ(chain[0].touches, 2);
    EXPECT_EQ(chain[1].touches, 1) << "100.9 is 0.9 from the anchor, not 0.5 from 100.4";
    EXPECT_EQ(rankLevels(chain).size(), 1u) << "one-touch clusters are dropped";

    // All four lie within 5 of the anchor 10. The two middle prices are 11 and 12 and the lower
    // one is taken, so a level is a real pivot price and not the average 11.5.
    const std::vector<SrLevel> four = clusterPivots(pivotsAt({13, 10, 12, 11}), 5, 5);
    ASSERT_EQ(four.size(), 1u);
    EXPECT_EQ(four[0].price, 11.0);
    // The latest bar among the members, here the fourth pivot's.
    EXPECT_EQ(four[0].lastBar, 30);
    EXPECT_FALSE(four[0].isSupport);
    EXPECT_FALSE(clusterPivots(pivotsAt({10, 10}), 1, 10)[0].isSupport) << "a level at the close resists";
}

TEST(SrClusterTest, TheTenBestByTouchesThenRecencyAreKeptHighestPriceFirst)
{
    std::vector<SrLevel> clusters;
    // Levels 100 and 101 have two touches, the other ten three, so the limit of ten cuts exactly
    // those two.
    for (int i = 0; i < 12; ++i)
        clusters.push_back({100.0 + i, i < 2 ? 2 : 3, i, true});
    const std::vector<SrLevel> kept = rankLevels(clusters);
    ASSERT_EQ(kept.size(), 10u);
    EXPECT_EQ(kept.front().price, 111.0);
    EXPECT_EQ(kept.back().price, 102.0) << "the two two-touch levels are the ones left out";
}

TEST(SrPivotTest, OnlyTheEarlierOfTwoEqualHighsIsAPivotAndFlatBarsHaveNone)
{
    std::vector<EngineBar> bars = testing_support::barsFromCloses(std::vector<double>(11, 10.0));
    // With high, low and close equal, no bar stands out from its neighbours. A comparison that
    // accepted ties on both sides would report pivots here.
    for (EngineBar& bar : bars)
        bar.high = bar.low = bar.close;
    EXPECT_TRUE(findSwingPivots(bars, 2).empty());
    // Bars 5 and 6 tie at 12 and only bar 5 counts, so one flat top is not taken for two touches.
    // The lows stay level and add nothing.
    bars[5].high = 12;
    bars[6].high = 12;
    const std::vector<SwingPivot> pivots = findSwingPivots(bars, 2);
    ASSERT_EQ(pivots.size(), 1u);
    EXPECT_EQ(pivots[0].bar, 5);
    EXPECT_TRUE(pivots[0].isHigh);
}

using SrProbe = testing_support::PaintProbe<SRDetectorWindow>;

class SRDetectorWindowTest : public ::testing::Test {
protected:
    // The body runs before any test makes a panel, so the application exists before the first
    // widget, as Qt requires.
    SRDetectorWindowTest() { testing_support::statisticsTestApp(); }
    QString show(const std::vector<EngineBar>& bars)
    {
        // The bars must be stored before the symbol is set, or a panel reacting to the change
        // would find none. The name gets a serial number, so callers use the returned one.
        const QString symbol = testing_support::ingestFresh(engine, QStringLiteral("SR"), bars);
        bus.setSymbol(symbol);
        return symbol;
    }
    EngineHandle engine;
    SymbolBus bus;
};

TEST_F(SRDetectorWindowTest, TooFewBarsAndFlatBarsSayWhyInTheHeaderAndTheNotice)
{
    SrProbe panel(&engine, &bus);
    panel.resize(800, 460);
    // One bar short of the 34 needed, to hit the limit exactly.
    QString symbol = show(waveBars(33));
    QString text = panel.paintedText();
    EXPECT_TRUE(text.contains(symbol + QStringLiteral(" · NOT ENOUGH BARS (33/34)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(symbol + QStringLiteral(" — not enough bars (33/34)")));

    std::vector<EngineBar> flat = testing_support::barsFromCloses(std::vector<double>(60, 10.0));
    for (EngineBar& bar : flat)
        bar.high = bar.low = bar.close;
    symbol = show(flat);
    EXPECT_EQ(panel.status(), QStringLiteral("NO PIVOTS DETECTED"));
    // Bars without any range still give a band above zero.
    EXPECT_DOUBLE_EQ(panel.band(), 0.0001);
    EXPECT_TRUE(panel.paintedText().contains(symbol + QStringLiteral(" — no pivots detected")));
}

TEST_F(SRDetectorWindowTest, AWaveGivesRepeatedLevelsTheTableAndTheRails)
{
    SrProbe panel(&engine, &bus);
    panel.resize(800, 600);
    show(waveBars(250));
    ASSERT_FALSE(panel.levels().empty());
    for (size_t i = 1; i < panel.levels().size(); ++i)
        EXPECT_GT(panel.levels()[i - 1].price, panel.levels()[i].price) << "highest price first";
    for (const SrLevel& level : panel.levels()) {
        EXPECT_GE(level.touches, 2);
        // The strict comparison again: a level equal to the spot is resistance.
        EXPECT_EQ(level.isSupport, panel.spot() > level.price);
    }
    const QString text = panel.paintedText();
    EXPECT_TRUE(text.contains(QStringLiteral("DETECTED LEVELS")));
    EXPECT_TRUE(text.contains(QStringLiteral("pivot-cluster S/R · computed")));
    EXPECT_TRUE(text.contains(QStringLiteral(" lvl · ") + panel.positionWord()));
}

TEST_F(SRDetectorWindowTest, TheLookbackStepsByFiftyAndSetsTheBarsRead)
{
    SrProbe panel(&engine, &bus);
    show(waveBars(400));
    // Found by its place among the child spin boxes, so adding or reordering them in the window
    // changes which one this is. With 400 bars stored, the 300 read below come from the lookback
    // and not from a lack of data.
    auto* lookback = panel.findChildren<QSpinBox*>().at(1);
    ASSERT_EQ(lookback->value(), 250);
    lookback->stepUp();
    EXPECT_EQ(lookback->value(), 300);
    EXPECT_EQ(panel.barsReceived(), 300);
}


// The header reads in the language shown: too few bars (German writes Bars, as its other bar
// counts do) and, with levels, the template and the spot's position word.
TEST_F(SRDetectorWindowTest, TheHeaderReadsInTheLanguageShown)
{
    // Runs on every way out of the body, also when an ASSERT returns early, so later tests find
    // the English texts they expect.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        std::vector<const char*> levelWords;
        std::array<const char*, 3> positions; // above support, into resistance, mid-range
    } cases[] = {
        {"de", {" · Kurs ", " · Band ±", " Niveaus · "}, {"ÜBER UNTERSTÜTZUNG", "AM WIDERSTAND", "MITTE DER SPANNE"}},
        {"ja", {" · 現値 ", " · 帯 ±", " · 水準 "}, {"サポート上", "レジスタンス接近", "レンジ中央"}},
        {"ar", {"السعر", "مستويات"}, {"فوق الدعم", "نحو المقاومة", "منتصف النطاق"}},
    };
    SrProbe panel(&engine, &bus);
    panel.resize(1400, 600);
    const QString symbol = show(waveBars(250));
    ASSERT_FALSE(panel.levels().empty());
    const QString english = panel.positionWord();
    // The English word is read before the first switch and turned into an index into positions.
    // The expected word thus follows from where the spot stands and is not fixed in the test.
    const int position = english == QLatin1String("ABOVE SUPPORT") ? 0 : english == QLatin1String("INTO RESISTANCE") ? 1 : 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        const QString text = panel.paintedText();
        for (const char* word : c.levelWords)
            EXPECT_TRUE(text.contains(QString::fromUtf8(word))) << word << " in " << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.positions[std::size_t(position)]))) << text.toStdString();
        EXPECT_FALSE(text.contains(english));
    }
    // The loop ends in Arabic, so German is set again before the short series is shown.
    setLanguage(QStringLiteral("de"));
    const QString few = show(waveBars(33));
    EXPECT_TRUE(panel.paintedText().contains(few + QStringLiteral(" · ZU WENIGE BARS (33/34)"))) << panel.paintedText().toStdString();
}

} // namespace
} // namespace veltrane
