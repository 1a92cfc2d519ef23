/*
 * Tests the volatility forecast from bar spacing up to the painted panel. Closes become log
 * returns and a running sigma for each, the last sigma is scaled by the square root of time over
 * ten steps, and the median bar spacing decides the units and the yearly factor. Tests store bars
 * in the fixture's engine, build a panel and then set the symbol on the bus, after which the
 * results can be read without waiting. The closes are chosen so that sigma is known beforehand.
 * The language is put back to English by the test that changes it.
 */
#include "panels/statistics/VolForecastWindow.h"

#include "BarPanelFixture.h"
#include "ui/Translate.h"

#include <QScopeGuard>
#include <QSpinBox>

#include <cmath>

namespace veltrane {
namespace {

using VolProbe = testing_support::PaintProbe<VolForecastWindow>;
using VolForecastWindowTest = testing_support::BarPanelFixture;

// Closes that alternate ±1 %, with bars `stepSeconds` apart.
std::vector<EngineBar> zigzagBars(int count, int64_t stepSeconds)
{
    std::vector<double> closes;
    for (int i = 0; i < count; ++i)
        closes.push_back(i % 2 ? 101.0 : 100.0);
    std::vector<EngineBar> bars = testing_support::barsFromCloses(closes);
    // The bar builder spaces bars a day apart, so the times are overwritten here; prices stay the
    // same for every spacing.
    for (int i = 0; i < count; ++i)
        bars[i].time = testing_support::kFirstBarTime + i * stepSeconds;
    return bars;
}

TEST(BarSpacingTest, TheMedianStepDecidesTheBarsOfAYear)
{
    const struct {
        const char* name;
        int64_t step;
        bool daily;
        double barsPerYear;
    } cases[] = {{"daily", 86400, true, 252},
                 {"hourly, 24 a day", 3600, false, 252 * 24},
                 {"weekly", 7 * 86400, false, 365.25 / 7}};
    // Daily bars count 252 trading days, hourly ones 252 × 24 = 6048, and weekly ones follow the
    // calendar at about 52.18 a year.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BarSpacing spacing = barSpacingOf(zigzagBars(120, c.step));
        EXPECT_EQ(spacing.medianStepSeconds, c.step);
        EXPECT_EQ(spacing.daily, c.daily);
        EXPECT_NEAR(spacing.barsPerYear, c.barsPerYear, 1e-9);
    }
    // Weekends leave the median of a trading calendar at one day.
    std::vector<EngineBar> trading = zigzagBars(100, 86400);
    // Five bars on consecutive days, then two days skipped: bar 4 is on day 4 and bar 5 on day 7.
    // Of the 99 steps 19 are three days long and 80 are one day, so the median is one day where a
    // mean would be longer.
    for (size_t i = 0; i < trading.size(); ++i)
        trading[i].time = testing_support::kFirstBarTime + (i / 5 * 7 + i % 5) * 86400;
    EXPECT_TRUE(barSpacingOf(trading).daily);
}

TEST_F(VolForecastWindowTest, ThirtyBarsGiveTwentyNineSigmasAndTheSquareRootForecast)
{
    const QString symbol = feed(std::vector<double>{100, 101, 100, 101, 100, 101, 100, 101, 100, 101, 100, 101, 100, 101,
                                                    100, 101, 100, 101, 100, 101, 100, 101, 100, 101, 100, 101, 100, 101,
                                                    100, 101});
    VolProbe panel(&engine, &bus);
    bus.setSymbol(symbol);
    // Thirty closes have 29 returns between them, and each return gets one sigma.
    ASSERT_EQ(panel.sigmaHistory().size(), 29u);
    // |r| is ln(1.01) every bar, so the seed and every step hold σ near it.
    const double r = std::log(1.01);
    EXPECT_NEAR(panel.sigmaHistory().back(), r, r * 0.01);
    ASSERT_EQ(panel.forecast().size(), 10u);
    // Index 3 is four steps ahead, and the square root of 4 is 2.
    EXPECT_DOUBLE_EQ(panel.forecast()[3], panel.sigmaHistory().back() * 2);
    EXPECT_TRUE(panel.statusText().contains(QStringLiteral("%/d"))) << panel.statusText().toStdString();
}

TEST_F(VolForecastWindowTest, TwentyNineBarsAwaitAndFlatClosesReadMagenta)
{
    // Twenty-nine closes are one short of the minimum, so there is no sigma at all and the status
    // shows a dash in place of figures.
    const QString few = feed(std::vector<double>(29, 50.0), "F");
    VolProbe waiting(&engine, &bus);
    waiting.resize(620, 460);
    bus.setSymbol(few);
    EXPECT_TRUE(waiting.sigmaHistory().empty());
    EXPECT_EQ(waiting.statusText(), few + QStringLiteral(" · —"));
    EXPECT_TRUE(waiting.paintedText().contains(QStringLiteral("Awaiting ≥ 30 bars for %1…").arg(few)));

    const QString flat = feed(std::vector<double>(60, 50.0), "Z");
    // The first panel is still alive on the same bus, so both get the next symbol; only this one
    // is checked from here on.
    VolProbe panel(&engine, &bus);
    bus.setSymbol(flat);
    ASSERT_EQ(panel.sigmaHistory().size(), 59u);
    // Equal closes give log returns of exactly 0, so sigma is exactly 0 and can be compared
    // without a tolerance. A history with no spread must still yield a colour.
    EXPECT_EQ(panel.sigmaHistory().back(), 0.0);
    EXPECT_EQ(panel.statusColour(), analysisColour(AnalysisRole::Magenta));
}

TEST_F(VolForecastWindowTest, IntradayBarsAreQuotedPerBarAndAnnualisedByTheirOwnCount)
{
    const QString symbol = QStringLiteral("VF-HOURLY");
    // The test of the units stores the same 200 hourly bars under this name. Keep the two alike or
    // rename one, as the bar cache holds reads for a while.
    engine.ingestBars(fnv1a64(symbol), zigzagBars(200, 3600));
    VolProbe panel(&engine, &bus);
    bus.setSymbol(symbol);
    ASSERT_FALSE(panel.sigmaHistory().empty());
    const double sigma = panel.sigmaHistory().back();
    const QString status = panel.statusText();
    EXPECT_TRUE(status.contains(QStringLiteral("%/bar"))) << status.toStdString();
    EXPECT_FALSE(status.contains(QStringLiteral("%/d")));
    EXPECT_TRUE(status.contains(QStringLiteral("10 bars→")));
    // The yearly figure is sigma times the square root of 6048, about 77.8. With sigma near
    // 0.00995 that is roughly 77 %, where the daily factor of 252 would give only about 16 %.
    const QString yearly = QString::number(sigma * std::sqrt(252.0 * 24) * 100, 'f', 1) + QStringLiteral("%/yr");
    EXPECT_TRUE(status.contains(yearly)) << status.toStdString() << " wants " << yearly.toStdString();
}

// The per-bar, per-day and per-year units and the horizon read in the language shown.
TEST_F(VolForecastWindowTest, TheUnitsReadInTheLanguageShown)
{
    // Also runs when a test leaves early, so the language does not leak into tests that compare
    // English text.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const QString daily = QStringLiteral("VF-DAILY");
    engine.ingestBars(fnv1a64(daily), zigzagBars(200, 86400));
    const QString hourly = QStringLiteral("VF-HOURLY");
    engine.ingestBars(fnv1a64(hourly), zigzagBars(200, 3600));
    struct Case {
        const char* code;
        std::vector<const char*> daily;
        std::vector<const char*> hourly;
    };
    const Case cases[] = {
        {"de", {"%/Tag", "%/Jahr", " · 10 T→"}, {"%/Bar", "%/Jahr", " · 10 Bars→"}},
        {"ja", {"%/日", "%/年", " · 10日→"}, {"%/本", "%/年", " · 10 本→"}},
        {"ar", {"%/يوم", "%/سنة", " · 10 ي→"}, {"%/شمعة", "%/سنة", " · 10 شموع→"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        // A new panel is made for each pair, after the language is set, so its status is written
        // in that language from the start. Daily and hourly alternate, so each setSymbol names a
        // symbol other than the one the bus holds.
        for (const auto& [symbol, parts] : {std::pair{daily, c.daily}, std::pair{hourly, c.hourly}}) {
            VolProbe panel(&engine, &bus);
            bus.setSymbol(symbol);
            const QString status = panel.statusText();
            for (const char* part : parts)
                EXPECT_TRUE(status.contains(QString::fromUtf8(part))) << status.toStdString() << " wants " << part;
            // The English unit must be gone, not just joined by the translated one.
            EXPECT_FALSE(status.contains(QStringLiteral("/yr")));
        }
    }
}

TEST_F(VolForecastWindowTest, TheRenderShowsHistoryForecastAndPercentiles)
{
    std::vector<double> closes{100};
    // Moves go through down, flat and up, and the integer i / 50 makes them grow from 1 % to 4 %
    // in four stages. Sigma therefore varies over time, which gives the percentiles a real spread.
    for (int i = 1; i < 200; ++i)
        closes.push_back(closes.back() * (1 + (i % 3 - 1) * 0.01 * (1 + (i / 50))));
    const QString symbol = feed(closes);
    VolProbe panel(&engine, &bus);
    panel.resize(620, 460);
    bus.setSymbol(symbol);
    const QString text = panel.paintedText();
    EXPECT_TRUE(text.contains(QStringLiteral("FORECAST √t")));
    EXPECT_TRUE(text.contains(QStringLiteral("CALM p25")));
    const QImage image = panel.picture();
    const QColor magenta = analysisColour(AnalysisRole::Magenta);
    int forecastPixels = 0;
    // The scan covers x from 384 to 609 of the 620 px and starts at y 60, below the header, so
    // magenta text up there is not counted.
    for (int y = 60; y < image.height(); ++y)
        for (int x = int(image.width() * 0.62); x < image.width() - 10; ++x) {
            // Red and blue may be off by less than 30 because smoothed line edges blend with the
            // background. The limit on green keeps out white and grey, which can have similar red
            // and blue.
            const QColor c = image.pixelColor(x, y);
            forecastPixels += qAbs(c.red() - magenta.red()) < 30 && qAbs(c.blue() - magenta.blue()) < 30 &&
                              c.green() < 120;
        }
    EXPECT_GT(forecastPixels, 20) << "the dashed magenta forecast right of the divider";
}

} // namespace
} // namespace veltrane
