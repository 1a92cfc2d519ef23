/*
 * Checks the CUSUM change-point routine on hand-built returns, then the panel that shows its
 * result. The plain tests call runCusum directly with numbers chosen so that each alarm can be
 * worked out by hand. The panel tests feed closes under a symbol, build a panel on the fixture's
 * engine and bus, and set that symbol on the bus; run, status and picture can then be read at
 * once, with no event loop. The language is process-wide state, so the tests that call setLanguage
 * put English back.
 */
#include "panels/statistics/CusumWindow.h"

#include "BarPanelFixture.h"
#include "TranslationMissRun.h"
#include "ui/Translate.h"

#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>

namespace veltrane {
namespace {

using CusumProbe = testing_support::PaintProbe<CusumWindow>;
using CusumWindowTest = testing_support::BarPanelFixture;

// Returns alternating ±0.01 and then a run of +0.04 from `shiftAt`.
std::vector<double> shiftedReturns(int count, int shiftAt)
{
    // An even count before the shift has mean 0 and deviation exactly 0.01. Odd indices hold
    // +0.01, so with k = 0.5 a shift at an even index starts from S+ = 0.005.
    std::vector<double> r;
    for (int i = 0; i < count; ++i)
        r.push_back(i >= shiftAt ? 0.04 : (i % 2 ? 0.01 : -0.01));
    return r;
}

std::vector<double> closesFromReturns(const std::vector<double>& returns)
{
    // Starting from 100 gives one close more than there are returns: 200 returns make 201 bars,
    // and return i ends at bar i + 1. Log returns of these closes give the input back up to
    // rounding.
    std::vector<double> closes{100};
    for (const double r : returns)
        closes.push_back(closes.back() * std::exp(r));
    return closes;
}

TEST(CusumRunTest, AShiftInTheMeanFiresAtItsBarAndReBaselines)
{
    const std::vector<double> r = shiftedReturns(150, 80);
    // Return 79 leaves 0.005 in S+, and return 80 adds 0.04 − 0.005. Sums are indexed by return
    // but change points by bar, so the crossing at return 81 is reported as bar 82.
    const CusumRun run = runCusum(r, 0.5, 5.0, 60);
    ASSERT_FALSE(run.changePoints.empty());
    // σ 0.01 and k·σ 0.005: S+ is 0.04 after the first +0.04 and 0.075 > h·σ after the second.
    EXPECT_EQ(run.changePoints.front(), 82);
    EXPECT_DOUBLE_EQ(run.sPlus[59], 0.0) << "nothing before the window";
    EXPECT_NEAR(run.sPlus[80], 0.04, 1e-12);
    // After the alarm the baseline is the flat +0.04 run: σ floors at 1e-6.
    EXPECT_NEAR(run.sigma, 1e-6, 1e-9);
}

TEST(CusumRunTest, AnAlarmTooCloseToTheEndKeepsTheOldBaselineButResets)
{
    const std::vector<double> r = shiftedReturns(100, 96);
    const CusumRun run = runCusum(r, 0.5, 5.0, 60);
    // Returns 96 to 99 are shifted. Return 97 takes S+ to 0.075 and fires bar 98; from zero,
    // returns 98 and 99 bring 0.035 and 0.07, and the latter fires bar 100.
    ASSERT_EQ(run.changePoints, (std::vector<std::int32_t>{98, 100}));
    EXPECT_NEAR(run.sigma, 0.01, 1e-12) << "fewer than WIN returns follow: old baseline";
    EXPECT_NEAR(run.sPlus[98], 0.035, 1e-12) << "reset after the first alarm";
    EXPECT_NEAR(run.sPlus.back(), 0.07, 1e-12) << "stored before the second reset";
}

TEST_F(CusumWindowTest, SixtyFourBarsWaitAndSixtyFiveCompute)
{
    const struct {
        int bars;
        bool computes;
    } cases[] = {{64, false}, {65, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bars);
        // Flat closes give zero returns, so the sums stay at 0 and the status must read 0% of h
        // with no change point.
        const QString symbol = feed(std::vector<double>(c.bars, 20.0), c.computes ? "Y" : "N");
        CusumProbe panel(&engine, &bus);
        panel.resize(640, 460);
        bus.setSymbol(symbol);
        EXPECT_EQ(!panel.run().sPlus.empty(), c.computes);
        if (!c.computes) {
            EXPECT_TRUE(panel.paintedText().contains(QStringLiteral("Awaiting bars for %1…").arg(symbol)));
            continue;
        }
        EXPECT_EQ(panel.run().sPlus.size(), 64u);
        EXPECT_EQ(panel.verdict(), QStringLiteral("STABLE"));
        EXPECT_EQ(panel.statusText(), QStringLiteral("%1 · STABLE · 0% of h · σ̂ 0.0000 · no CP").arg(symbol));
    }
}

// The status reads in the language shown: the verdict, the change-point count and the template.
TEST_F(CusumWindowTest, TheStatusReadsInTheLanguageShown)
{
    // The guard also runs when the ASSERT in the loop returns early, so later tests do not inherit
    // the last language.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    struct Case {
        const char* code;
        const char* calm;
        const char* changePoints;
    };
    const Case cases[] = {
        {"de", "%1 · STABIL · 0% von h · σ̂ 0.0000 · kein BP", "BP %1 (vor "},
        {"ja", "%1 · 安定 · h の 0% · σ̂ 0.0000 · 変化点なし", "変化点 %1（"},
        {"ar", "%1 · مستقر · 0% من h · σ̂ 0.0000 · لا نقطة تغير", "نقاط التغير %1 (قبل "},
    };
    // Two symbols cover both forms of the status. The flat one is compared in full, the shifted
    // one just up to the opening of its bracket.
    const QString still = feed(std::vector<double>(65, 20.0), "ST");
    const QString shifted = feed(closesFromReturns(shiftedReturns(200, 120)), "SH");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        CusumProbe panel(&engine, &bus);
        bus.setSymbol(still);
        EXPECT_EQ(panel.statusText(), QString::fromUtf8(c.calm).arg(still));
        bus.setSymbol(shifted);
        ASSERT_FALSE(panel.run().changePoints.empty());
        EXPECT_TRUE(panel.statusText().contains(QString::fromUtf8(c.changePoints).arg(panel.run().changePoints.size())))
            << panel.statusText().toStdString();
    }
}

// The footer is filled with the run's settings and counts and reads in the language shown.
TEST_F(CusumWindowTest, TheFooterReadsInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        std::vector<const char*> words;
    } cases[] = {
        {"de", {"Fenster=", " Bars", "1 Bruchpunkt"}},
        {"ja", {"窓=", " 本", "変化点"}},
        {"ar", {"النافذة=", "شمعة", "نقاط", "تغير"}},
    };
    const QString symbol = feed(closesFromReturns(shiftedReturns(200, 120)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        CusumProbe panel(&engine, &bus);
        panel.resize(1400, 460);  // wide enough for the whole footer
        bus.setSymbol(symbol);
        const QString text = panel.paintedText();
        for (const char* word : c.words)
            EXPECT_TRUE(text.contains(QString::fromUtf8(word))) << word;
        EXPECT_FALSE(text.contains(QStringLiteral("change points")));
        // The comparison is case-sensitive, so the German word with a capital B does not trip it.
        EXPECT_FALSE(text.contains(QStringLiteral(" bars")));
    }
}

// The footer is filled from its translated template and drawn as it is, not asked of the
// tables again with its numbers in.
TEST_F(CusumWindowTest, TheFilledFooterIsNoTranslationMiss)
{
    const QString symbol = feed(closesFromReturns(shiftedReturns(200, 120)));
    for (const char* code : {"de", "ja", "ar"}) {
        SCOPED_TRACE(code);
        const testing_support::TranslationMissRun run(code);
        CusumProbe panel(&engine, &bus);
        panel.resize(1400, 460);
        bus.setSymbol(symbol);
        // The returned text is not needed. Painting has to come before the misses are read, so
        // that lookups made while drawing are counted.
        panel.paintedText();
        const QStringList filled = testing_support::filledMisses(run.misses());
        EXPECT_TRUE(filled.isEmpty()) << filled.join(u'|').toStdString();
    }
}

TEST_F(CusumWindowTest, ChangePointsShowAsRailsWithTheirLabelAndStatus)
{
    const std::vector<double> returns = shiftedReturns(200, 120);
    const QString symbol = feed(closesFromReturns(returns));
    CusumProbe panel(&engine, &bus);
    panel.resize(640, 460);
    bus.setSymbol(symbol);
    ASSERT_FALSE(panel.run().changePoints.empty());
    // Return 121 crosses the threshold, hence bar 122. The 78 returns after it are enough to
    // re-baseline on the constant +0.04, so no second alarm follows and the footer counts one.
    const int first = panel.run().changePoints.front();
    EXPECT_EQ(first, 122);
    const QString status = panel.statusText();
    EXPECT_TRUE(status.contains(QStringLiteral("CP %1 (").arg(panel.run().changePoints.size()))) << status.toStdString();
    const QString text = panel.paintedText();
    EXPECT_TRUE(text.contains(QStringLiteral("CP %1").arg(first)));
    EXPECT_TRUE(text.contains(QStringLiteral("· 1 change point")));

    // The dashed red rail stands at the change point's x in the price box.
    const QImage image = panel.picture();
    // The 201 closes span bars 0 to 200 over the width less 8 px on each side: 8 + int(122 / 200 ·
    // 624) = 388.
    const int x = 8 + static_cast<int>(double(first) / 200 * (640 - 16));
    const QColor red = analysisColour(AnalysisRole::Red);
    // Three columns absorb rounding of x, and the colour test accepts red blended with the
    // background. Gaps between the dashes are why more than 15 hits out of 270 samples suffice.
    int redPixels = 0;
    for (int y = 60; y < 150; ++y)
        for (int dx = -1; dx <= 1; ++dx) {
            const QColor c = image.pixelColor(x + dx, y);
            redPixels += c.red() > 80 && c.red() > c.green() + 50 && c.red() <= red.red() + 10;
        }
    EXPECT_GT(redPixels, 15);
}

TEST_F(CusumWindowTest, OnlyANewSymbolFromTheFieldIsAnnounced)
{
    CusumProbe panel(&engine, &bus);
    QSignalSpy spy(&panel, &BarAnalysisPanel::symbolEdited);
    // Setting text in code does not emit editingFinished, so the test emits it by hand. The spaces
    // and lower case check that the name is trimmed and upper-cased.
    panel.symbolField()->setText(QStringLiteral(" msft "));
    emit panel.symbolField()->editingFinished();
    panel.findChildren<QSpinBox*>().front()->setValue(30);
    emit panel.symbolField()->editingFinished();
    ASSERT_EQ(spy.count(), 1) << "a parameter step or an unchanged field announces nothing";
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("MSFT"));
}

TEST_F(CusumWindowTest, TheWindowSpinBoxMovesTheMinimum)
{
    const QString symbol = feed(std::vector<double>(40, 20.0));
    CusumProbe panel(&engine, &bus);
    bus.setSymbol(symbol);
    EXPECT_TRUE(panel.run().sPlus.empty());
    QList<QSpinBox*> boxes = panel.findChildren<QSpinBox*>();
    ASSERT_EQ(boxes.size(), 1);
    boxes.front()->setValue(20);
    // The spin box recomputes within setValue. The same 40 bars, too few before, now give one sum
    // for each of their 39 returns.
    EXPECT_EQ(panel.run().sPlus.size(), 39u);
}

} // namespace
} // namespace veltrane
