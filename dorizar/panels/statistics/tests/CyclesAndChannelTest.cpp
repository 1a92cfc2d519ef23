/*
 * Tests the periodogram and the regression fit as plain functions, then the two panels that draw
 * them. Synthetic closes with a known period or slope make the expected bin, slope and deviation
 * computable by hand. In the panel tests a fed symbol goes onto the shared bus, the panels
 * recompute inside that call or inside a spin box change, and the test then reads result, status
 * or pixels. Where pixels are sampled, the panel is resized first, because the coordinates are
 * fixed for that size.
 */
#include "panels/statistics/FftPeriodogramWindow.h"
#include "panels/statistics/RegressionChannelWindow.h"

#include "BarPanelFixture.h"
#include "ui/Translate.h"

#include <QImage>
#include <QScopeGuard>
#include <QSpinBox>
#include <QDoubleSpinBox>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace veltrane {
namespace {

using testing_support::barsFromCloses;
using testing_support::statisticsTestApp;

std::vector<double> sineCloses(int count, double period)
{
    // The sine sits in the logarithm of the price, so the log returns are again a pure sine of the
    // same period.
    std::vector<double> closes;
    for (int i = 0; i < count; ++i)
        closes.push_back(100.0 * std::exp(0.01 * std::sin(2 * std::numbers::pi * i / period)));
    return closes;
}

TEST(PeriodogramTest, TheTransformSizeIsTheLargestPowerOfTwoTheBarsAllow)
{
    struct Case {
        const char* name;
        int bars;
        int window;
        int size; // 0: no result
    };
    // Returns number one less than bars, and the window caps them: 100 bars leave 99 returns,
    // whose largest power of two is 64, and a window of 48 gives 32. With 15 returns the size is
    // 0, not 8.
    const Case cases[] = {
        {"200 bars, N 128", 200, 128, 128}, {"100 bars, N 128", 100, 128, 64}, {"N 48", 200, 48, 32},
        {"20 bars, N 16", 20, 16, 16},      {"16 returns need 17 bars", 16, 16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Periodogram result = periodogramOf(sineCloses(c.bars, 8), c.window);
        EXPECT_EQ(result.size, c.size);
        // Half the size is enough because the upper bins of a real signal mirror the lower ones.
        EXPECT_EQ(result.power.size(), static_cast<size_t>(c.size / 2));
    }
}

TEST(PeriodogramTest, APureSineOfSixteenBarsPeaksAtBinEight)
{
    const Periodogram result = periodogramOf(sineCloses(200, 16), 128);
    ASSERT_EQ(result.size, 128);
    // Bin k stands for a period of size / k bars, so 128 / 16 = 8. The period divides the size,
    // which puts the peak on a bin and not between two.
    EXPECT_EQ(result.dominant, 8);
    EXPECT_GT(result.powerShare, 25.0);
    // Bin 0 would carry the mean of the returns; holding it at 0 keeps drift from competing with a
    // cycle.
    EXPECT_EQ(result.power[0], 0.0);
}

TEST(PeriodogramTest, AConstantPriceHasNoDominantCycle)
{
    const Periodogram result = periodogramOf(std::vector<double>(200, 50.0), 128);
    // Bin 0 is no cycle, so 0 can serve as the mark for none found.
    EXPECT_EQ(result.dominant, 0);
    EXPECT_EQ(result.second, 0);
    EXPECT_EQ(result.powerShare, 0.0);
}

TEST(RegressionFitTest, LinesAndFlatWindowsFitExactly)
{
    struct Case {
        const char* name;
        std::vector<double> closes;
        double slope;
        double rSquared;
        double sigma;
    };
    // The flat window has no variance to explain, so R² would be 0 / 0; the expected answer is 0.
    const Case cases[] = {
        {"straight line", {10, 12, 14, 16, 18}, 2.0, 1.0, 0.0},
        {"flat", {7, 7, 7, 7}, 0.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RegressionFit fit = regressionFitOf(c.closes);
        EXPECT_NEAR(fit.slope, c.slope, 1e-12);
        EXPECT_NEAR(fit.rSquared, c.rSquared, 1e-12);
        EXPECT_NEAR(fit.sigma, c.sigma, 1e-12);
    }
    // Residuals of ±1 around a flat line: sigma divides by n, not n − 2.
    const RegressionFit zigzag = regressionFitOf({1, -1, 1, -1});
    // The fitted slope is −0.4, the squared residuals add up to 3.2, and 3.2 / 4 gives 0.8.
    EXPECT_NEAR(zigzag.sigma, std::sqrt(0.8), 1e-12);
}

using BarPanelTest = testing_support::BarPanelFixture;

TEST_F(BarPanelTest, FftPanelFollowsTheBusAndPaintsTheDominantBinInMagenta)
{
    FftPeriodogramWindow panel(&engine, &bus);
    panel.resize(640, 460);
    bus.setSymbol(feed(sineCloses(300, 16)));
    ASSERT_TRUE(panel.hasResult());
    EXPECT_EQ(panel.result().dominant, 8);
    EXPECT_TRUE(panel.statusText().contains(QStringLiteral("STRONG CYCLE · 16.0 bars (k=8)")))
        << panel.statusText().toStdString();
    const QImage image = render(panel);
    int magenta = 0;
    const QColor want = analysisColour(AnalysisRole::Magenta);
    // The scan follows a single row and demands the exact colour, so blended edge pixels do not
    // count.
    for (int x = 8; x < 632; ++x)
        magenta += image.pixelColor(x, 400).rgb() == want.rgb();
    EXPECT_GT(magenta, 2) << "the dominant bar stands on the plot bottom";

    panel.findChild<QSpinBox*>()->setValue(48);
    EXPECT_EQ(panel.result().size, 32);
}

// The cycle's and the channel's statuses read in the language shown: verdict, slope word and
// template; the channel's flat slope in its own sense.
TEST_F(BarPanelTest, CycleAndChannelStatusesReadInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    struct Case {
        const char* code;
        const char* cycle;
        const char* rising;
        const char* flat;
    };
    const Case cases[] = {
        {"de", " · STARKER ZYKLUS · 16.0 Bars (k=8) · ", " · STEIGEND · ", " · SEITWÄRTS · "},
        {"ja", " · 強い周期 · 16.0 本 (k=8) · パワー ", " · 上向き · ", " · 横ばい · "},
        {"ar", " · دورة قوية · 16.0 شمعة (k=8) · القدرة ", " · صاعد · ", " · ثابت · "},
    };
    std::vector<double> rising;
    for (int i = 0; i < 240; ++i)
        rising.push_back(100.0 + 0.5 * i + (i % 2 ? 1.0 : -1.0));
    const QString sine = feed(sineCloses(300, 16), "SN");
    const QString up = feed(rising, "UP");
    const QString flat = feed(std::vector<double>(240, 50.0), "FL");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        // Both panels listen on the same bus, so each symbol reaches both; the assertion after it
        // looks at the panel the series was built for.
        FftPeriodogramWindow cycle(&engine, &bus);
        RegressionChannelWindow channel(&engine, &bus);
        bus.setSymbol(sine);
        EXPECT_TRUE(cycle.statusText().contains(QString::fromUtf8(c.cycle))) << cycle.statusText().toStdString();
        bus.setSymbol(up);
        EXPECT_TRUE(channel.statusText().contains(QString::fromUtf8(c.rising))) << channel.statusText().toStdString();
        bus.setSymbol(flat);
        EXPECT_TRUE(channel.statusText().contains(QString::fromUtf8(c.flat))) << channel.statusText().toStdString();
    }
}

TEST_F(BarPanelTest, RegressionPanelNeedsOneBarMoreThanTheLookback)
{
    std::vector<double> closes;
    for (int i = 0; i < 240; ++i)
        closes.push_back(100.0 + 0.5 * i + (i % 2 ? 1.0 : -1.0));
    RegressionChannelWindow panel(&engine, &bus);
    panel.resize(640, 440);
    bus.setSymbol(feed(closes));
    ASSERT_EQ(panel.closes().size(), 100u);
    EXPECT_EQ(panel.directionText(), QStringLiteral("UP"));
    // The ±1 zigzag moves the slope over 100 bars by 50 / 83325, about 0.0006, well inside the
    // tolerance.
    EXPECT_NEAR(panel.fit().slope, 0.5, 0.01);
    EXPECT_TRUE(panel.statusText().endsWith(QStringLiteral("· 100 bars")));

    const double slope = panel.fit().slope;
    panel.findChildren<QDoubleSpinBox*>().front()->setValue(3.0);
    EXPECT_EQ(panel.fit().slope, slope) << "k widens the channel only";

    panel.findChild<QSpinBox*>()->setValue(240);
    EXPECT_TRUE(panel.closes().empty()) << "240 bars cannot fit a lookback of 240";
    EXPECT_TRUE(panel.statusText().endsWith(QStringLiteral(" · —")));

    // The lookback returns to 100 before rendering, because an empty window leaves no channel to
    // draw.
    panel.findChild<QSpinBox*>()->setValue(100);
    const QImage image = render(panel);
    // The channel band tints the plot fill with magenta somewhere along the middle row.
    int tinted = 0;
    for (int x = 20; x < 560; ++x) {
        const QColor c = image.pixelColor(x, 240);
        // Magenta lifts red and blue above green. Comparing channels instead of one exact colour
        // allows for a translucent fill.
        tinted += c.red() > 15 && c.blue() > 15 && c.green() < c.red();
    }
    EXPECT_GT(tinted, 10);
}

} // namespace
} // namespace veltrane
