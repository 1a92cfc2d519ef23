/*
 * Tests how swing pivots are found, labelled and paired, and how the panel analyses, draws and
 * refreshes them. The function tests use small hand-made bar series whose pivots can be read off
 * the numbers. The panel tests ingest bars, set the symbol on the bus, which analyses at once even
 * while the panel is hidden, and then read its state or its painted texts. Time is supplied by the
 * tests: one replaces the panel's clock to end a flash, another the bar cache's clock to age its
 * bars, and the cache hooks have to be cleared again because the cache is shared.
 */
#include "panels/statistics/PatternRecognitionWindow.h"

#include "BarPanelFixture.h"
#include "engine/EngineError.h"
#include "marketdata/BarCache.h"
#include "panels/statistics/BarAnalysisPanel.h"
#include "ui/PaintedTexts.h"

#include <QLineEdit>
#include <QSpinBox>

namespace veltrane {
namespace {

// Bar i lies i days after the first bar time. Open and close both sit midway between high and low,
// so a test shapes a bar by its range alone.
EngineBar barOf(int i, double high, double low)
{
    return {testing_support::kFirstBarTime + i * 86400, (high + low) / 2, high, low, (high + low) / 2, 1000, 0, 0};
}

// Pivot highs 100, 102, 101 and pivot lows 95, 97, 96 in alternation, for a pivot length of 1.
std::vector<EngineBar> alternatingPivots()
{
    // Bars 0 and 7 lack a neighbour on one side and cannot be pivots. Bar 1 is a high because 100
    // is above 90 and 96; bar 2 is a low because 95 is below 99 and 101.
    const std::pair<double, double> hl[] = {{90, 89}, {100, 99}, {96, 95}, {102, 101},
                                            {98, 97}, {101, 100}, {97, 96}, {99, 98}};
    std::vector<EngineBar> bars;
    for (int i = 0; i < 8; ++i)
        bars.push_back(barOf(i, hl[i].first, hl[i].second));
    return bars;
}

// A saw of `teeth` rising teeth 12 bars long: pivots every 6 bars for a pivot length of 5.
std::vector<EngineBar> risingSaw(int teeth, double rise)
{
    std::vector<EngineBar> bars;
    for (int t = 0; t < teeth; ++t)
        for (int j = 0; j < 12; ++j) {
            // A tooth climbs to its crest at j = 6 and falls again until j = 11. With a rise of 2,
            // tooth 1 has its crest at 100 + 2 + 6 = 108, so that bar's high is 108.5, two above
            // the crest of tooth 0.
            const double base = 100 + t * rise + (j < 6 ? j : 12 - j);
            bars.push_back(barOf(static_cast<int>(bars.size()), base + 0.5, base - 0.5));
        }
    return bars;
}

TEST(SwingTest, PivotsAreLabelledAgainstThePreviousPivotOfTheirSide)
{
    const std::vector<SwingPoint> swings = findSwings(alternatingPivots(), 1);
    QStringList labels;
    // Each swing becomes label, side and bar, so a single comparison covers kind, side, position
    // and order.
    for (const SwingPoint& s : swings)
        labels.append(QStringLiteral("%1%2@%3").arg(swingLabel(s.kind)).arg(s.isHigh ? "h" : "l").arg(s.bar));
    // The first pivot of a side has nothing to be compared with and reads HH or LL. After that 102
    // is above 100 (HH), 97 above 95 (HL), 101 below 102 (LH) and 96 below 97 (LL).
    EXPECT_EQ(labels, (QStringList{"HHh@1", "LLl@2", "HHh@3", "HLl@4", "LHh@5", "LLl@6"}));
    // A kind outside the known ones gives a question mark.
    EXPECT_EQ(swingLabel(7), QStringLiteral("?"));
}

TEST(SwingTest, OfTwoEqualHighsOnlyTheEarlierIsAPivot)
{
    // Bars 3 and 4 tie at 5. The lows are all 0.5, so ties on that side must give no pivot either,
    // which leaves a single swing.
    const double highs[] = {1, 2, 3, 5, 5, 3, 2, 1};
    std::vector<EngineBar> bars;
    for (int i = 0; i < 8; ++i)
        bars.push_back(barOf(i, highs[i], 0.5));
    const std::vector<SwingPoint> swings = findSwings(bars, 2);
    ASSERT_EQ(swings.size(), 1u);
    EXPECT_EQ(swings[0].bar, 3);
    EXPECT_TRUE(swings[0].isHigh);
}

TEST(SwingTest, DoublePatternsPairSameSidePivotsByGapAndDistance)
{
    const auto high = [](int bar, double price) { return SwingPoint{bar, price, true, SwingHH}; };
    // `prox` is the largest price distance in percent; the largest gap is 30 bars in each case. A
    // distance of exactly 1 % still pairs, while 31 bars are one too many. Three close highs give
    // three patterns, since each pair counts: 10-20, 10-30 and 20-30.
    const struct {
        const char* name;
        std::vector<SwingPoint> swings;
        double prox;
        size_t patterns;
    } cases[] = {
        {"0.9 % apart, 20 bars", {high(10, 100.0), high(30, 100.9)}, 1.0, 1},
        {"tighter proximity", {high(10, 100.0), high(30, 100.9)}, 0.5, 0},
        {"31 bars apart", {high(10, 100.0), high(41, 100.9)}, 1.0, 0},
        {"1 % of the earlier price", {high(10, 100.0), high(20, 101.0)}, 1.0, 1},
        {"three highs", {high(10, 100.0), high(20, 100.2), high(30, 100.1)}, 1.0, 3},
        {"a high and a low on one bar", {high(10, 100.0), SwingPoint{10, 100.0, false, SwingLL}}, 1.0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<DoublePattern> patterns = findDoublePatterns(c.swings, 30, c.prox);
        EXPECT_EQ(patterns.size(), c.patterns);
        // Patterns must come in order of their second bar; equal bars are allowed, as with 10-30
        // and 20-30.
        for (size_t i = 1; i < patterns.size(); ++i)
            EXPECT_LE(patterns[i - 1].secondBar, patterns[i].secondBar);
        if (!patterns.empty()) {
            // The cases that yield a pattern pair highs only, so it must be a top.
            EXPECT_TRUE(patterns.front().isTop);
        }
    }
}

class PatternRecognitionWindowTest : public testing_support::BarPanelFixture {
protected:
    QString ingest(const std::vector<EngineBar>& bars)
    {
        // A fresh symbol for each series keeps bars from different tests apart.
        return testing_support::ingestFresh(engine, QStringLiteral("PR"), bars);
    }
};

TEST_F(PatternRecognitionWindowTest, TwentyFourBarsWaitAndTwentyFiveAnalyse)
{
    const struct {
        int bars;
        bool data;
    } cases[] = {{24, false}, {25, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bars);
        // A steady climb has no crest or trough, so 25 bars count as data and still yield no
        // pivot.
        const QString symbol = ingest(testing_support::trendingBars(c.bars, 50, 0.1));
        PatternRecognitionWindow panel(&engine, &bus);
        panel.resize(640, 460);
        bus.setSymbol(symbol);
        EXPECT_EQ(panel.hasData(), c.data);
        const QStringList texts = paintedTexts(panel);
        if (!c.data) {
            EXPECT_TRUE(texts.contains(QStringLiteral("NO DATA")));
            EXPECT_TRUE(texts.join(' ').contains(QStringLiteral("Awaiting bars for %1...").arg(symbol)));
            continue;
        }
        EXPECT_EQ(panel.structure(), QStringLiteral("RANGING"));
        EXPECT_TRUE(texts.contains(QStringLiteral("No pivots in the lookback window."))) << texts.join('|').toStdString();
    }
}

TEST_F(PatternRecognitionWindowTest, ARisingSawIsAnUptrendWithItsPivotsListedAndDrawn)
{
    // 30 teeth of 12 bars make 360 bars. The panel keeps 250, so its first close is bar 360 - 250
    // = 110. Crests and troughs both rise from tooth to tooth, which reads as an uptrend.
    const std::vector<EngineBar> bars = risingSaw(30, 2.0);
    const QString symbol = ingest(bars);
    PatternRecognitionWindow panel(&engine, &bus);
    panel.resize(640, 560);
    bus.setSymbol(symbol);
    ASSERT_TRUE(panel.hasData());
    ASSERT_EQ(panel.closes().size(), 250u);
    EXPECT_EQ(panel.closes().front(), bars[110].close) << "the newest 250 of 360 bars, not a merged history";
    EXPECT_EQ(panel.structure(), QStringLiteral("UPTREND"));
    const QStringList texts = paintedTexts(panel);
    EXPECT_TRUE(texts.contains(QStringLiteral("RECENT SWING PIVOTS")));
    EXPECT_TRUE(texts.contains(QStringLiteral("UPTREND")));
    EXPECT_TRUE(texts.contains(QStringLiteral("CLOSE + SWING MAP"))) << texts.join('|').toStdString();

    QImage image(panel.size(), QImage::Format_ARGB32);
    panel.render(&image);
    const QColor accent = analysisColour(AnalysisRole::Accent);
    int closePixels = 0;
    // The scan takes the lower half and leaves out the side margins and the bottom 30 rows.
    for (int y = image.height() / 2; y < image.height() - 30; ++y)
        for (int x = 12; x < image.width() - 12; ++x) {
            const QColor c = image.pixelColor(x, y);
            // Red and green may differ by up to 24, so line pixels blended with the background
            // still count. The comparison adds 1 or 0.
            closePixels += qAbs(c.red() - accent.red()) < 25 && qAbs(c.green() - accent.green()) < 25;
        }
    EXPECT_GT(closePixels, 100) << "the accent close line in the chart";
}

TEST_F(PatternRecognitionWindowTest, OnlySwingsAtNewPositionsFlashAndOnlyAfterTheFirstAnalysis)
{
    std::int64_t now = 1'000'000;
    const QString first = ingest(risingSaw(10, 1.0));
    std::vector<EngineBar> shifted = risingSaw(10, 1.0);
    shifted.insert(shifted.begin(), shifted.begin(), shifted.begin() + 3);
    const QString second = ingest(shifted);
    PatternRecognitionWindow panel(&engine, &bus);
    // The lambda captures `now` by reference, so raising the variable later moves the panel's time
    // forward.
    panel.setClock([&now] { return now; });
    bus.setSymbol(first);
    EXPECT_TRUE(panel.flashes().isEmpty()) << "nothing to compare the first analysis with";
    // A second analysis of the same bars separates "no earlier result" from "no new position".
    panel.analyseSwings();
    EXPECT_TRUE(panel.flashes().isEmpty()) << "the same positions do not flash";

    bus.setSymbol(second);
    ASSERT_FALSE(panel.flashes().isEmpty()) << "a slide by three bars moves every pivot";
    for (const std::int64_t deadline : panel.flashes())
        EXPECT_EQ(deadline, now + PatternRecognitionWindow::kFlashLengthMs);
    EXPECT_TRUE(panel.flashing());
    // No analysis runs here: flashing() compares the stored deadlines with the clock, so passing
    // time alone ends the flash.
    now += 200;
    EXPECT_FALSE(panel.flashing());
}

TEST_F(PatternRecognitionWindowTest, AShownPanelAnalysesOnEveryFifthBeatAndAHiddenOneNever)
{
    const QString symbol = ingest(risingSaw(10, 1.0));
    PatternRecognitionWindow panel(&engine, &bus);
    bus.setSymbol(symbol);
    const auto reads = [] { return BarCache::instance().hits() + BarCache::instance().misses(); };
    // Setting the symbol has already read bars, so the count starts after it.
    const uint64_t start = reads();
    for (int beat = 0; beat < 7; ++beat)
        panel.onRefreshBeat();
    EXPECT_EQ(reads(), start) << "hidden";
    // The seven hidden beats must not count towards the five. If they did, the third shown beat
    // would be the tenth and would read.
    panel.show();
    for (int beat = 0; beat < 4; ++beat)
        panel.onRefreshBeat();
    EXPECT_EQ(reads(), start) << "four beats only repaint";
    panel.onRefreshBeat();
    EXPECT_EQ(reads(), start + 1);
}

TEST_F(PatternRecognitionWindowTest, TheFieldKeepsALongBusSymbolAndAFailedRefreshReadsStale)
{
    PatternRecognitionWindow panel(&engine, &bus);
    EXPECT_EQ(panel.findChild<QLineEdit*>()->maxLength(), BarAnalysisPanel::kSymbolMaxLength);
    const QString symbol = QStringLiteral("PR-LONG-SYMBOL.CME");
    // The engine files bars under the hash of the symbol, so a fixed name can be ingested
    // directly.
    engine.ingestBars(fnv1a64(symbol), risingSaw(10, 1.0));
    bus.setSymbol(symbol);
    // Finishing an edit makes the panel read its field again. Had the field cut the symbol short,
    // the panel would now hold the shortened one.
    emit panel.findChild<QLineEdit*>()->editingFinished();
    EXPECT_EQ(panel.symbol(), symbol);
    ASSERT_TRUE(panel.hasData());

    // Ten seconds ahead, the cached bars are too old to be served, so the next analysis has to ask
    // the engine, and that read now throws.
    BarCache::instance().setClock([] { return testing_support::steadyNowNs() + 10'000'000'000; });
    BarCache::instance().setEngineRead([](const EngineHandle&, BarCache::ReadKind, int32_t, uint64_t)
                                           -> std::vector<EngineBar> { throw EngineError(100, "registry gone"); });
    panel.analyseSwings();
    // Both hooks are cleared before the checks, so a failing check cannot leave them in place for
    // other tests.
    BarCache::instance().setEngineRead({});
    BarCache::instance().setClock({});
    EXPECT_TRUE(panel.staleBars());
    panel.resize(640, 460);
    const QStringList texts = paintedTexts(panel);
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString& t) { return t.startsWith("STALE · "); }))
        << texts.join('|').toStdString();
}

} // namespace
} // namespace veltrane
