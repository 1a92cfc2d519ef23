/*
 * Checks the Hurst maths on small inputs worked out by hand, then the panel that shows the result.
 * The panel tests share one path: feed() stores closes and returns their symbol, setting that
 * symbol on the bus makes the panel compute, and the checks read its status, lags or painted
 * texts. The language and the bar cache are shared by the whole process, so a test that switches
 * the language by hand puts it back, and cache reads are compared as counts before and after a
 * step.
 */
#include "panels/statistics/HurstDfaWindow.h"

#include "BarPanelFixture.h"
#include "marketdata/BarCache.h"
#include "ui/Translate.h"

#include <QLineEdit>
#include <QScopeGuard>
#include <QSpinBox>

#include <random>

namespace veltrane {
namespace {

using HurstProbe = testing_support::PaintProbe<HurstDfaWindow>;

// Each close is the last one times exp of a normal step with deviation 0.01, so prices stay
// positive and the log returns are independent. The start price counts as a bar, so `count` closes
// hold count - 1 returns. The fixed seed repeats the same series on each run.
std::vector<double> randomWalk(int count, unsigned seed = 5)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0.0, 0.01);
    std::vector<double> closes{100.0};
    while (static_cast<int>(closes.size()) < count)
        closes.push_back(closes.back() * std::exp(normal(random)));
    return closes;
}

using HurstDfaWindowTest = testing_support::BarPanelFixture;

TEST(HurstMathTest, TheSlopeRangeAndFluctuationHaveTheirTextbookValues)
{
    // The points lie on y = 2x + 1. Where no line can be fitted, the slope is 0 rather than a
    // division by zero.
    EXPECT_DOUBLE_EQ(logLogSlope({{0, 1}, {1, 3}, {2, 5}}), 2.0);
    EXPECT_EQ(logLogSlope({{1, 1}}), 0.0) << "one point";
    EXPECT_EQ(logLogSlope({{1, 1}, {1, 2}}), 0.0) << "no spread in x";
    // 1, -1, 1, -1: mean 0, Z = 1, 0, 1, 0, R = 1, S = 1.
    EXPECT_DOUBLE_EQ(rescaledRange({5, 1, -1, 1, -1}, 1, 4), 1.0);
    // A straight profile detrends to nothing in every box.
    std::vector<double> line;
    for (int i = 0; i < 40; ++i)
        line.push_back(0.5 * i - 3);
    // 40 points hold five boxes of 8; the tolerance absorbs rounding in the line fits.
    EXPECT_NEAR(dfaFluctuation(line, 8), 0.0, 1e-12);
    EXPECT_EQ(dfaFluctuation(line, 41), 0.0) << "no whole box";
}

TEST(HurstMathTest, TheVerdictBordersCountAsARandomWalk)
{
    // 0.45 and 0.55 themselves still read as a random walk; only values beyond them change the
    // verdict.
    const std::pair<double, const char*> cases[] = {
        {0.2, "MEAN-REVERT"}, {0.45, "RANDOM WALK"}, {0.55, "RANDOM WALK"}, {0.7, "TRENDING"}};
    for (const auto& [h, word] : cases)
        EXPECT_EQ(HurstDfaWindow::verdictFor(h), QString::fromLatin1(word)) << h;
}

// Too short a history says so in the language shown, the symbol and count filled in.
TEST_F(HurstDfaWindowTest, AShortHistoryIsNamedInTheLanguageShown)
{
    // The guard runs even when the test leaves early, so later tests find English again.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const QString symbol = feed(randomWalk(30));
    const std::pair<const char*, const char*> cases[] = {
        {"en", "%1: not enough bars (got 30, need 60+)..."},
        {"de", "%1: zu wenige Bars (30, nötig 60+)..."},
        {"ja", "%1: バー不足（30 本、60 本以上必要）..."},
        {"ar", "%1: الشموع غير كافية (30، المطلوب 60+)..."}};
    for (const auto& [code, sentence] : cases) {
        SCOPED_TRACE(code);
        setLanguage(QString::fromLatin1(code));
        // The language is set before the panel exists and the symbol comes last, so the status is
        // composed in the language under test.
        HurstProbe panel(&engine, &bus);
        bus.setSymbol(symbol);
        EXPECT_FALSE(panel.valid());
        EXPECT_EQ(panel.status(), QString::fromUtf8(sentence).arg(symbol));
    }
}

// The short history's status is filled from its translated template and drawn as it is,
// never looked up again with its symbol and count in it.
TEST_F(HurstDfaWindowTest, TheFilledStatusIsNoTranslationMiss)
{
    for (const char* code : {"de", "ja", "ar"}) {
        SCOPED_TRACE(code);
        const testing_support::TranslationMissRun run(code);
        const QString symbol = feed(randomWalk(30));
        HurstProbe panel(&engine, &bus);
        panel.resize(560, 440);
        bus.setSymbol(symbol);
        ASSERT_FALSE(panel.valid());
        // The returned texts are not needed: the call makes the panel paint while the run is
        // recording misses.
        panel.paintedTexts();
        const QStringList filled = testing_support::filledMisses(run.misses());
        EXPECT_TRUE(filled.isEmpty()) << filled.join(u'|').toStdString();
    }
}

TEST_F(HurstDfaWindowTest, SixtyBarsRestOnTheTwoSmallestWindows)
{
    const QString symbol = feed(randomWalk(60));
    HurstProbe panel(&engine, &bus);
    bus.setSymbol(symbol);
    ASSERT_TRUE(panel.valid()) << panel.status().toStdString();
    // 60 bars give 59 returns. A window needs four times its length in returns, so 8 and 12 fit
    // with 32 and 48.
    EXPECT_EQ(panel.rsPoints().size(), 2u);
    EXPECT_EQ(panel.dfaPoints().size(), 2u);
    EXPECT_EQ(panel.smallestLag(), 8);
    EXPECT_EQ(panel.largestLag(), 12);
}

TEST_F(HurstDfaWindowTest, ARandomWalkReadsNearAHalfOverTheDefaultLookback)
{
    const QString symbol = feed(randomWalk(400));
    HurstProbe panel(&engine, &bus);
    panel.resize(560, 520);
    bus.setSymbol(symbol);
    ASSERT_TRUE(panel.valid());
    EXPECT_EQ(panel.barsUsed(), 250) << "the newest Lookback bars";
    EXPECT_EQ(panel.largestLag(), 48) << "96 needs 384 returns";
    // The two estimates are averaged and the band is wide, 0.3 to 0.7, because 249 returns make a
    // noisy sample.
    EXPECT_NEAR((panel.hurstRs() + panel.hurstDfa()) / 2, 0.5, 0.2);
    const QStringList texts = panel.paintedTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("LOG-LOG REGRESSION"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("8 - 48")));

    // The lookback reaches the 96-return window once enough bars are read.
    panel.findChild<QSpinBox*>()->setValue(400);
    // Changing the spin box recomputes without a new symbol. 400 bars give 399 returns, enough for
    // the 384 that the window of 96 needs.
    EXPECT_EQ(panel.largestLag(), 96);
    // The log-log points are drawn in magenta and lime.
    const QImage image = panel.picture();
    // The match is exact, so one pixel not blended with the background is enough; the search keeps
    // to the lower half of the panel.
    const QColor lime = analysisColour(AnalysisRole::Lime);
    bool seen = false;
    for (int y = image.height() / 2; y < image.height() && !seen; ++y)
        for (int x = 0; x < image.width() && !seen; ++x)
            seen = image.pixelColor(x, y) == lime;
    EXPECT_TRUE(seen);
}

TEST_F(HurstDfaWindowTest, EachFailureLeavesItsMessageInTheBody)
{
    // 59 bars miss the minimum by one. 120 equal closes pass it, but their returns are all zero
    // and have no deviation to scale a range by.
    const QString few = feed(randomWalk(59), "F");
    const QString flat = feed(std::vector<double>(120, 10.0), "C");
    const struct {
        QString symbol;
        QString status;
    } cases[] = {{few, few + QStringLiteral(": not enough bars (got 59, need 60+)...")},
                 {flat, flat + QStringLiteral(": too few lag windows...")}};
    for (const auto& c : cases) {
        HurstProbe panel(&engine, &bus);
        panel.resize(560, 440);
        bus.setSymbol(c.symbol);
        EXPECT_FALSE(panel.valid());
        EXPECT_EQ(panel.status(), c.status);
        const QStringList texts = panel.paintedTexts();
        EXPECT_TRUE(texts.contains(QStringLiteral("NO DATA")));
        EXPECT_TRUE(texts.join(' ').contains(c.status)) << texts.join('|').toStdString();
    }
    HurstProbe offline(nullptr, nullptr);
    EXPECT_EQ(offline.status(), QStringLiteral("No engine."));
}

TEST_F(HurstDfaWindowTest, TheControlsSitInARowUnderTheHeaderAndAHiddenPanelDoesNotRecompute)
{
    const QString symbol = feed(randomWalk(120));
    HurstProbe panel(&engine, &bus);
    panel.resize(560, 440);
    panel.show();
    bus.setSymbol(symbol);
    // Pending layout events must run first, or the field's position would not be settled yet.
    QCoreApplication::processEvents();
    QLineEdit* field = panel.findChild<QLineEdit*>();
    EXPECT_GE(field->mapTo(&panel, QPoint(0, 0)).y(), 43);
    EXPECT_EQ(field->width(), 80);
    EXPECT_EQ(field->maxLength(), BarAnalysisPanel::kSymbolMaxLength);

    // A lookup counts as a hit or a miss, so the sum shows a read whatever the cache already
    // holds.
    const auto reads = [] { return BarCache::instance().hits() + BarCache::instance().misses(); };
    panel.hide();
    const uint64_t before = reads();
    panel.onTick();
    EXPECT_EQ(reads(), before) << "a hidden panel reads nothing on its timer";
    panel.show();
    panel.onTick();
    EXPECT_GT(reads(), before);
}

} // namespace
} // namespace veltrane
