/*
 * Tests a two-state hidden Markov fit of returns and the panel that displays it. calmThenStressed
 * supplies closes with a known break in volatility, against which the parameters and the decoded
 * path are checked. The panel tests ingest bars under the hash of a symbol and then set that
 * symbol on the bus, which makes the panel fit at once; a later onTick() refits it while it is
 * shown. The bar cache and the language are process-wide, so a test that sets the cache's clock or
 * calls setLanguage puts it back.
 */
#include "panels/statistics/HmmRegimeWindow.h"

#include "engine/EngineHandle.h"
#include "marketdata/BarCache.h"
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

#include <cmath>
#include <random>

namespace veltrane {
namespace {

// 120 quiet days of 0.2 % moves, then 80 wild ones of 4 %, normally distributed.
std::vector<double> calmThenStressed()
{
    // The fixed seed gives each test the same series. Step i makes return i − 1, so returns 0 to
    // 118 are quiet and 119 to 198 wild.
    std::mt19937 random(7);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<double> closes{100.0};
    for (int i = 1; i < 200; ++i)
        closes.push_back(closes.back() * std::exp(normal(random) * (i < 120 ? 0.002 : 0.04)));
    return closes;
}

using HmmProbe = testing_support::PaintProbe<HmmRegimeWindow>;

class HmmRegimeWindowTest : public ::testing::Test {
protected:
    HmmRegimeWindowTest() { testing_support::statisticsTestApp(); }
    // The line number of the running test makes the symbol unique within this file, so bars cached
    // for one test cannot answer another through the shared cache.
    QString testSymbol() const
    {
        return QStringLiteral("H%1").arg(::testing::UnitTest::GetInstance()->current_test_info()->line());
    }
    EngineHandle engine;
    SymbolBus bus;
};

TEST(HmmFitTest, TheStressedHalfDecodesAsStateOneWithTheLargerSpread)
{
    const HmmFit fit = fitHmm(calmThenStressed());
    ASSERT_EQ(fit.returns, 199);
    ASSERT_EQ(fit.path.size(), 200u);
    // The numbering has to follow the spread, 0 calm and 1 stressed, or labels and colours could
    // swap from one symbol to the next.
    EXPECT_LT(fit.sigma0, fit.sigma1);
    EXPECT_NEAR(fit.sigma0, 0.002, 0.001);
    EXPECT_NEAR(fit.sigma1, 0.04, 0.012);
    EXPECT_EQ(fit.path.front(), 0);
    // Entry 180 lies well inside the wild stretch, far from the switch at 119, where decoding may
    // be a few bars off.
    EXPECT_EQ(fit.path[180], 1);
    EXPECT_EQ(fit.path.back(), fit.path[198]) << "the extra entry repeats the last return's state";
    EXPECT_NEAR(fit.p0 + fit.p1, 1.0, 1e-12);
    EXPECT_GT(fit.a11, 0.9) << "the stressed regime persists";
}

TEST(HmmFitTest, AFlatSeriesFitsWithoutDividingByZero)
{
    // A constant price has zero variance, which would put a zero divisor into the Gaussian
    // density. The split into states means nothing here, so the test asks for finite values and
    // not for particular ones.
    const HmmFit fit = fitHmm(std::vector<double>(50, 20.0));
    EXPECT_EQ(fit.returns, 49);
    for (const double v : {fit.mu0, fit.mu1, fit.sigma0, fit.sigma1, fit.a00, fit.a11, fit.p0})
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(fit.path.size(), 50u);
}

TEST(HmmFitTest, NonPositiveClosesGiveZeroReturnsInsteadOfLogarithmsOfNothing)
{
    std::vector<double> closes = calmThenStressed();
    // Two bad closes spoil three returns, since a close ends one and starts the next: 9 to 10, 10
    // to 11 and 11 to 12.
    closes[10] = 0.0;
    closes[11] = -3.0;
    const HmmFit fit = fitHmm(closes);
    for (const double v : {fit.mu0, fit.mu1, fit.sigma0, fit.sigma1})
        EXPECT_TRUE(std::isfinite(v));
}

TEST_F(HmmRegimeWindowTest, ThirtyNineBarsAwaitAndFortyFitThirtyNineReturns)
{
    const QString symbol = testSymbol();
    std::vector<double> closes = calmThenStressed();
    closes.resize(39);
    engine.ingestBars(fnv1a64(symbol), testing_support::barsFromCloses(closes));
    HmmProbe panel(&engine, &bus);
    panel.resize(640, 460);
    bus.setSymbol(symbol);
    EXPECT_EQ(panel.fit().returns, 0);
    EXPECT_TRUE(panel.paintedTexts().join(' ').contains(QStringLiteral("Awaiting bars for %1…").arg(symbol)));

    closes.push_back(closes.back() * 1.01);
    // The fortieth bar goes in under a new symbol, so the bus change brings the refit and a cached
    // read of the 39 bars cannot answer it.
    const QString other = symbol + QStringLiteral("X");
    engine.ingestBars(fnv1a64(other), testing_support::barsFromCloses(closes));
    bus.setSymbol(other);
    EXPECT_EQ(panel.fit().returns, 39);
    EXPECT_TRUE(panel.paintedTexts().contains(
        QStringLiteral("2-state Gaussian HMM · EM 30 iters + Viterbi · 40 bars · 39 returns")));
}

TEST_F(HmmRegimeWindowTest, AStressedTailShowsInTheHeaderAndTheStrip)
{
    const QString symbol = testSymbol();
    engine.ingestBars(fnv1a64(symbol), testing_support::barsFromCloses(calmThenStressed()));
    HmmProbe panel(&engine, &bus);
    panel.resize(1200, 460); // wide enough that the status is not elided
    bus.setSymbol(symbol);

    const QStringList texts = panel.paintedTexts();
    // value(0) yields an empty string when nothing matches, so the checks below fail with the
    // painted texts in the message instead of reading past the list.
    const QString header = texts.filter(QStringLiteral(" · STRESSED · steady ")).value(0);
    EXPECT_TRUE(header.startsWith(symbol)) << texts.join('|').toStdString();
    EXPECT_TRUE(header.endsWith(QStringLiteral(" · 199 ret")));
    EXPECT_TRUE(texts.contains(QStringLiteral("VITERBI REGIME STRIP")));

    // The strip sits 8 px under the two state rows: blue cells on the left, red on the right.
    const QImage image = panel.picture();
    // The offsets add up to 112; the last 20 px lead from the strip's top edge into its cells.
    const int stripY = 28 + 22 + 2 + 32 + 8 + 20;
    const QColor left = image.pixelColor(20, stripY);
    const QColor right = image.pixelColor(1180, stripY);
    EXPECT_GT(left.blue(), left.red()) << "calm cells are blue";
    EXPECT_GT(right.red(), right.blue()) << "stressed cells are red";
}

// The fit's footer is filled from its translated template and drawn as it is.
TEST_F(HmmRegimeWindowTest, TheFilledFooterIsNoTranslationMiss)
{
    const QString symbol = testSymbol();
    engine.ingestBars(fnv1a64(symbol), testing_support::barsFromCloses(calmThenStressed()));
    for (const char* code : {"de", "ja", "ar"}) {
        SCOPED_TRACE(code);
        // Opened before the panel is built, so lookups from construction onwards fall inside it.
        const testing_support::TranslationMissRun run(code);
        HmmProbe panel(&engine, &bus);
        panel.resize(1400, 460);
        bus.setSymbol(symbol);
        panel.paintedText();
        const QStringList filled = testing_support::filledMisses(run.misses());
        EXPECT_TRUE(filled.isEmpty()) << filled.join(u'|').toStdString();
    }
}

TEST_F(HmmRegimeWindowTest, AHiddenPanelIsNotRefitByItsTimerButFollowsTheBus)
{
    const QString symbol = testSymbol();
    engine.ingestBars(fnv1a64(symbol), testing_support::barsFromCloses(calmThenStressed()));
    HmmProbe panel(&engine, &bus);
    bus.setSymbol(symbol);
    EXPECT_EQ(panel.fit().returns, 199) << "a bus change refits at once, hidden or not";

    // New bars, and the cached read long expired: only a shown panel's timeout refits.
    std::vector<double> shorter = calmThenStressed();
    shorter.resize(50);
    engine.ingestBars(fnv1a64(symbol), testing_support::barsFromCloses(shorter));
    // Moving the cache's clock 10 s ahead lets the earlier read expire. Without that, the hidden
    // panel could still show 199 because of the cache, and the check would say nothing about
    // visibility.
    BarCache::instance().setClock([] { return testing_support::steadyNowNs() + 10'000'000'000; });
    panel.onTick();
    EXPECT_EQ(panel.fit().returns, 199) << "hidden: the timeout fits nothing";
    panel.show();
    EXPECT_EQ(panel.fit().returns, 199) << "showing waits for the next timeout";
    panel.onTick();
    // The clock belongs to the shared cache and would carry its shift into later tests, so the
    // default comes back here.
    BarCache::instance().setClock({});
    EXPECT_EQ(panel.fit().returns, 49);
}


// The header, the two state rows and the footer read in the language shown. Texts are painted
// in runs of one script or one word each, so the words are looked for in the runs joined.
TEST_F(HmmRegimeWindowTest, TheStatusRowsAndFooterReadInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        std::vector<const char*> words;
    } cases[] = {
        {"de",
         {" · GESTRESST · stationär ", " · Verweildauer ", " · 199 Renditen", "  ·  Verbleib ",
          "Gauß-HMM mit 2 Zuständen · EM 30 Iterationen + Viterbi · 200 Bars · 199 Renditen"}},
        {"ja", {" · ストレス · 定常 ", " · 持続 ", "リターン 199", "  ·  滞留 ", "2 状態ガウス HMM · EM 30 回 + ビタビ · 200 本 · リターン 199"}},
        {"ar", {"تحت الضغط", "مستقر", "استمرار", "بقاء", "بحالتين"}},
    };
    const QString symbol = testSymbol();
    engine.ingestBars(fnv1a64(symbol), testing_support::barsFromCloses(calmThenStressed()));
    // One panel serves the three languages and gets no new symbol between them, so its words have
    // to be looked up when it paints and not kept with the fit.
    HmmProbe panel(&engine, &bus);
    panel.resize(1200, 460); // wide enough that the status is not elided
    bus.setSymbol(symbol);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        const QString text = panel.paintedText();
        for (const char* word : c.words)
            EXPECT_TRUE(text.contains(QString::fromUtf8(word))) << word << " in " << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("steady")));
    }
}

} // namespace
} // namespace veltrane
