/*
 * Checks the anomaly scan on hand-made bars, then the window that shows it. The scan tests call
 * scanAnomalies directly; the window tests ingest bars under the hash of a symbol, build a panel
 * on the fixture's engine and bus, and then put the symbol on the bus, which makes the panel scan.
 * Bars go in before the symbol does, because the panel reads them when the symbol arrives. The bar
 * cache outlives a test, so the window tests use different symbols.
 */
#include "panels/statistics/AnomalyDetectorWindow.h"

#include "BarPanelFixture.h"
#include "ui/Translate.h"

namespace veltrane {
namespace {

using AnomalyProbe = testing_support::PaintProbe<AnomalyDetectorWindow>;
using AnomalyDetectorWindowTest = testing_support::BarPanelFixture;

// Closes alternating 100 / 101 and volumes 900 / 1100; `price` bars jump to 110 and
// `volume` bars trade 5000.
std::vector<EngineBar> calmBars(int count, std::initializer_list<int> price = {}, std::initializer_list<int> volume = {})
{
    // The indices in price and volume must lie in 0 to count - 1, as the vectors are indexed
    // unchecked.
    std::vector<double> closes;
    for (int i = 0; i < count; ++i)
        closes.push_back(i % 2 ? 101.0 : 100.0);
    // The bar after a lone spike is back at 100 or 101, so one spike makes two large moves: for
    // bar 60, 101 to 110 and then 110 to 101.
    for (const int i : price)
        closes[i] = 110.0;
    std::vector<EngineBar> bars = testing_support::barsFromCloses(closes);
    for (int i = 0; i < count; ++i)
        bars[i].volume = i % 2 ? 1100.0 : 900.0;
    for (const int i : volume)
        bars[i].volume = 5000.0;
    return bars;
}

TEST(AnomalyScanTest, EachBarIsFlaggedOnceWithItsKind)
{
    const AnomalyScan scan = scanAnomalies(calmBars(120, {60, 100}, {80, 100}), 30, 3.0);
    // The price spikes flag 60, 61, 100 and 101 and the volume spike flags 80; the volume spike at
    // 100 merges with the price one into Both, so five and not six.
    ASSERT_EQ(scan.anomalies.size(), 5u) << "each jump back from 110 flags the next bar too";
    const struct {
        int bar;
        std::int32_t kind;
    } expected[] = {{60, BarAnomaly::Price},
                    {61, BarAnomaly::Price},
                    {80, BarAnomaly::Volume},
                    {100, BarAnomaly::Both},
                    {101, BarAnomaly::Price}};
    for (const auto& e : expected) {
        const auto it = std::find_if(scan.anomalies.begin(), scan.anomalies.end(),
                                     [&](const BarAnomaly& a) { return a.barIndex == e.bar; });
        ASSERT_NE(it, scan.anomalies.end()) << e.bar;
        EXPECT_EQ(it->kind, e.kind) << e.bar;
        EXPECT_DOUBLE_EQ(it->peakZ, scan.scores[e.bar]);
    }
    // Bar 31 is the first with 30 earlier returns behind it, so bars 31 to 119 are scored, 89 in
    // all.
    EXPECT_EQ(scan.scanned, 120 - 31);
    EXPECT_EQ(scan.scores[30], 0.0) << "the first WINDOW + 1 bars are not scored";
}

TEST(AnomalyScanTest, AFlatSeriesNeverFlags)
{
    std::vector<EngineBar> bars = testing_support::barsFromCloses(std::vector<double>(80, 10.0));
    // Equal closes give returns without spread, where a plain z-score would divide by zero; the
    // scores must stay 0 even at a threshold as low as 1.
    const AnomalyScan scan = scanAnomalies(bars, 30, 1.0);
    EXPECT_TRUE(scan.anomalies.empty());
    EXPECT_EQ(*std::max_element(scan.scores.begin(), scan.scores.end()), 0.0);
}

// The status and the waiting notice are filled with counts at run time and read in the
// language shown.
TEST_F(AnomalyDetectorWindowTest, TheStatusAndTheWaitReadInTheLanguageShown)
{
    // The language is process-wide and other tests compare English texts, so it is put back
    // however this test ends.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* status;  // of a calm scan of 35 bars
        const char* wait;    // of 34 bars, %1 the symbol
    } cases[] = {
        {"de", "RUHIG · 35 BARS", "ZU WENIGE BARS (34/benötigt 35) für %1…"},
        {"ja", "平穏 · 35 本", "の足が不足（34/必要 35）…"},
        {"ar", "هدوء", "شموع غير كافية ("},  // Arabic runs the counts apart from the words
    };
    const QString calm = QStringLiteral("ANL35");
    engine.ingestBars(fnv1a64(calm), calmBars(35));
    const QString few = QStringLiteral("ANL34");
    engine.ingestBars(fnv1a64(few), calmBars(34));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        AnomalyProbe panel(&engine, &bus);
        panel.resize(680, 460);
        // The bus outlives each round's panel; alternating the two symbols gives it a changed one
        // at every call.
        bus.setSymbol(few);
        const QString waiting = panel.paintedText();
        EXPECT_TRUE(waiting.contains(QString::fromUtf8(c.wait).arg(few))) << waiting.toStdString();
        EXPECT_FALSE(waiting.contains(QStringLiteral("NOT ENOUGH")));
        bus.setSymbol(calm);
        const QString scanned = panel.paintedText();
        EXPECT_TRUE(scanned.contains(QString::fromUtf8(c.status))) << scanned.toStdString();
        EXPECT_FALSE(scanned.contains(QStringLiteral("CALM")));
    }
}

TEST_F(AnomalyDetectorWindowTest, ThirtyFourBarsWaitAndThirtyFiveScanFour)
{
    const struct {
        int bars;
        bool data;
    } cases[] = {{34, false}, {35, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bars);
        const QString symbol = QStringLiteral("AN%1").arg(c.bars);
        engine.ingestBars(fnv1a64(symbol), calmBars(c.bars));
        AnomalyProbe panel(&engine, &bus);
        panel.resize(680, 460);
        bus.setSymbol(symbol);
        EXPECT_EQ(panel.hasData(), c.data);
        const QString text = panel.paintedText();
        if (!c.data) {
            EXPECT_TRUE(text.contains(QStringLiteral("NO DATA")));
            EXPECT_TRUE(text.contains(QStringLiteral("NOT ENOUGH BARS (34/need 35) for %1…").arg(symbol)))
                << text.toStdString();
            continue;
        }
        // With a window of 30, bars 31 to 34 are scored: 35 - 31 = 4.
        EXPECT_EQ(panel.scan().scanned, 4);
        EXPECT_TRUE(text.contains(QStringLiteral("CALM · 35 BARS")));
        EXPECT_TRUE(text.contains(QStringLiteral("MARKET CALM · no bars breach |z| >= 3.00.")));
    }
}

TEST_F(AnomalyDetectorWindowTest, TheTableListsTheNewestFirstAndTheChartMarksEveryOne)
{
    const QString symbol = QStringLiteral("AN-FLAGGED");
    engine.ingestBars(fnv1a64(symbol), calmBars(200, {60}, {150}));
    AnomalyProbe panel(&engine, &bus);
    panel.resize(680, 520);
    bus.setSymbol(symbol);
    ASSERT_EQ(panel.scan().anomalies.size(), 3u);
    const QStringList texts = panel.paintedTexts();
    // The last bar is 199, so bar 150 is 49 ago and bar 60 is 139 ago. The place in the list of
    // painted texts stands for the row order, and -1 means not painted.
    const int newest = texts.indexOf(QStringLiteral("150 (49 ago)"));
    const int oldest = texts.indexOf(QStringLiteral("60 (139 ago)"));
    ASSERT_GE(newest, 0) << texts.join('|').toStdString();
    ASSERT_GE(oldest, 0);
    EXPECT_LT(newest, oldest);
    EXPECT_TRUE(texts.contains(QStringLiteral("FLAGGED · 200 BARS")));
    EXPECT_TRUE(texts.contains(QStringLiteral("5K")) || texts.contains(QStringLiteral("5.0K")));

    // The volume anomaly's marker is a magenta disc on the close line.
    const QImage image = panel.picture();
    const QColor magenta = analysisColour(AnalysisRole::Magenta);
    int discPixels = 0; // the legend swatch lies below the rows counted
    // Only exact magenta counts, so blended edge pixels of the disc are left out.
    for (int y = image.height() / 2; y < image.height() - 20; ++y)
        for (int x = 10; x < image.width() - 10; ++x)
            discPixels += image.pixelColor(x, y) == magenta;
    EXPECT_GT(discPixels, 10);
}

} // namespace
} // namespace veltrane
