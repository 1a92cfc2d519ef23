// The volatility cone from the engine's bars: realised volatility per look-back against its
// own rolling history.
#include "panels/options/VolConeWindow.h"

#include "engine/EngineHandle.h"
#include "marketdata/SymbolBus.h"
#include "ui/Fnv1a64.h"
#include "ui/PaintedTexts.h"
#include "ui/Translate.h"

#include <QImage>
#include <QScopeGuard>

#include <cmath>
#include <random>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Checks the volatility arithmetic on hand-made price lists, then the window that reads bars from
// the engine and draws them. The arithmetic tests pass closes straight to realizedVol and
// coneRows. The window tests store bars under the hash of a symbol name, then move a SymbolBus to
// that symbol so the window rebuilds its rows. Bars must therefore be ingested before the bus
// changes. The painting tests read pixels or recorded texts, and the last one also switches the
// language, which outlives a test unless it is put back.
constexpr std::array<int, 5> kLookbacks{5, 10, 20, 40, 60};

// A random walk whose step size swings slowly, so every window has its own volatility.
std::vector<double> walk(int n, unsigned seed = 7)
{
    // A fixed seed makes the walk repeatable, so the row counts expected below do not vary from
    // run to run.
    std::mt19937 rng(seed);
    std::normal_distribution<double> step(0.0, 1.0);
    std::vector<double> closes{100.0};
    // The sine factor runs between 0.5 and 1.5, so the step sigma swings between 0.005 and 0.015.
    // Multiplying by an exponential keeps every close positive, which leaves each log return
    // usable.
    for (int i = 1; i < n; ++i)
        closes.push_back(closes.back() * std::exp(0.01 * (1.0 + 0.5 * std::sin(i / 9.0)) * step(rng)));
    return closes;
}

void ingest(const QString& symbol, const std::vector<double>& closes)
{
    std::vector<EngineBar> bars;
    // Open, high, low and close are all the same price and the bars are 60 seconds apart, so only
    // the sequence of closes shapes the result.
    for (size_t i = 0; i < closes.size(); ++i)
        bars.push_back(EngineBar{int64_t(1'700'000'000 + 60 * int64_t(i)), closes[i], closes[i], closes[i], closes[i], 1, 0, 0});
    // The bars go in through a temporary handle and are later read through another one, so the
    // handles have to reach the same engine data. A failed ASSERT here leaves only this helper;
    // the calling test carries on.
    ASSERT_EQ(EngineHandle().ingestBars(fnv1a64(symbol), bars), 0);
}

TEST(VolConeTest, RealizedVolIsTheAnnualisedSampleSigmaOfTheUsableReturns)
{
    // The zero at index 4 spoils two returns, the one into it and the one out of it. A window of
    // three starting at return 4 covers 102 to 0, 0 to 103 and 103 to 104, so one usable return
    // remains.
    const std::vector<double> closes{100, 101, 100, 102, 0, 103, 104};
    // Returns 1..3: ln(101/100), ln(100/101), ln(102/100).
    const double r[] = {std::log(1.01), std::log(100.0 / 101.0), std::log(1.02)};
    const double mean = (r[0] + r[1] + r[2]) / 3;
    double var = 0;
    for (double x : r)
        var += (x - mean) * (x - mean);
    // Three returns give a sample variance with divisor 2, and 252 periods scale it to a year
    // before the root is taken.
    EXPECT_DOUBLE_EQ(realizedVol(closes, 1, 3), std::sqrt(var / 2 * 252));
    // Over the zero close only ln(104/103) is left: one return is no volatility.
    EXPECT_EQ(realizedVol(closes, 4, 3), 0.0);
    EXPECT_EQ(realizedVol(closes, 0, 3), 0.0) << "start 0 has no previous close";
    EXPECT_EQ(realizedVol(closes, 5, 3), 0.0) << "past the end";
    // Here there are enough returns, but they are all zero, so the deviation is zero as well.
    EXPECT_EQ(realizedVol({100, 100, 100, 100}, 1, 3), 0.0);
}

TEST(VolConeTest, LookbacksNeedThirtyMoreBarsAndTenHistoryWindows)
{
    // A look-back needs its own length plus 30 bars. With 40 closes, 10 just fits and 20 would
    // need 50; with 29, even 5 falls short of 35. The constant series is long enough for all five,
    // but its windows have no volatility and so give no row.
    const struct {
        const char* name;
        std::vector<double> closes;
        std::vector<int> lookbacks;
    } cases[] = {
        {"29 bars", walk(29), {}},
        {"40 bars", walk(40), {5, 10}},
        {"240 bars", walk(240), {5, 10, 20, 40, 60}},
        {"constant price", std::vector<double>(240, 100.0), {}},
    };
    for (const auto& c : cases) {
        std::vector<int> got;
        for (const ConeRow& row : coneRows(c.closes, kLookbacks)) {
            got.push_back(row.lookback);
            EXPECT_LE(row.min, row.p25) << c.name;
            EXPECT_LE(row.p25, row.p50) << c.name;
            EXPECT_LE(row.p50, row.p75) << c.name;
            EXPECT_LE(row.p75, row.max) << c.name;
            EXPECT_GE(row.rank, 0.0) << c.name;
            EXPECT_LE(row.rank, 1.0) << c.name;
        }
        // The comparison also fixes the order: rows follow the order of the look-backs passed in.
        EXPECT_EQ(got, c.lookbacks) << c.name;
    }
}

TEST(VolConeTest, PercentilesInterpolateAndRankCountsStrictlyBelow)
{
    // Alternating moves of growing size: the 5-bar history rises window by window, so the
    // latest window (largest) ranks above the whole history.
    std::vector<double> closes{100.0};
    for (int i = 1; i < 60; ++i)
        closes.push_back(closes.back() * (i % 2 ? 1.0 + 0.001 * i : 1.0 / (1.0 + 0.001 * i)));
    // With 60 closes a look-back of 1000 can never be met, so these entries drop out and leave the
    // one row under test.
    const QList<ConeRow> rows = coneRows(closes, {5, 1000, 1000, 1000, 1000});
    ASSERT_EQ(rows.size(), 1);
    // A rank of exactly 1 shows that the latest window is not part of its own history: counted in,
    // it could not be strictly below itself, and the share would stop at 50 of 51.
    EXPECT_EQ(rows[0].rank, 1.0);
    std::vector<double> history;
    // Starts run from 5 to 54, which makes 50 windows. The window starting at 55 holds the last
    // five returns and is the current value, so it stays out.
    for (int h = 5; h + 5 < 60; ++h)
        history.push_back(realizedVol(closes, h, 5));
    std::sort(history.begin(), history.end());
    ASSERT_EQ(history.size(), 50u);
    // The quarter point of 50 sorted values lies at 12.25, so p25 is three quarters of entry 12
    // plus one quarter of entry 13.
    const double position = 0.25 * 49;
    EXPECT_DOUBLE_EQ(rows[0].p25, (1 - (position - 12)) * history[12] + (position - 12) * history[13]);
    EXPECT_DOUBLE_EQ(rows[0].min, history.front());
    EXPECT_DOUBLE_EQ(rows[0].max, history.back());
}

TEST(VolConeTest, ReadsTheBusSymbolsEngineBarsAndIgnoresAnEmptySymbol)
{
    EngineHandle engine;
    ingest(QStringLiteral("VOLCONE.A"), walk(240));
    ingest(QStringLiteral("VOLCONE.B"), walk(40, 3));
    SymbolBus bus;
    VolConeWindow cone(&engine, &bus);
    EXPECT_EQ(cone.symbol(), QStringLiteral("ES")) << "an empty bus starts on ES";
    // The window is not touched directly here: the change of the bus alone has to update its
    // series and its rows.
    bus.setSymbol(QStringLiteral("VOLCONE.A"));
    EXPECT_EQ(cone.seriesId(), fnv1a64(QStringLiteral("VOLCONE.A")));
    EXPECT_EQ(cone.rows().size(), 5);
    // An empty name must leave the current symbol in place instead of clearing the window.
    cone.onSymbolChanged(QString());
    EXPECT_EQ(cone.symbol(), QStringLiteral("VOLCONE.A"));
    // This series has 40 bars, enough for look-backs 5 and 10 only. The unknown symbol after it
    // must not keep these two rows.
    bus.setSymbol(QStringLiteral("VOLCONE.B"));
    EXPECT_EQ(cone.rows().size(), 2);
    bus.setSymbol(QStringLiteral("VOLCONE.NONE"));
    EXPECT_TRUE(cone.rows().isEmpty());

    // The window must accept a null engine and a null bus, and then simply has no rows.
    VolConeWindow noEngine(nullptr, nullptr);
    EXPECT_TRUE(noEngine.rows().isEmpty());
}

TEST(VolConeTest, PaintsAConePerRowAndTheAwaitingNotice)
{
    EngineHandle engine;
    ingest(QStringLiteral("VOLCONE.P"), walk(240, 11));
    SymbolBus bus;
    bus.setSymbol(QStringLiteral("VOLCONE.P"));
    VolConeWindow cone(&engine, &bus);
    cone.resize(600, 300);
    QImage image(cone.size(), QImage::Format_ARGB32_Premultiplied);
    cone.render(&image);
    // Each row's centre line carries the magenta cone between p25 and p75.
    const int rowHeight = std::clamp((300 - 50) / 5, 20, 38);
    for (int i = 0; i < 5; ++i) {
        // At height 300 the row height is clamped from 50 to 38, so the scanned lines are y = 54,
        // 92, 130, 168 and 206. These numbers mirror the window's layout and have to change with
        // it.
        const int yc = 30 + i * rowHeight + rowHeight / 2 + 5;
        int magenta = 0;
        for (int x = 80; x < 600 - 76; ++x) {
            const QColor c = image.pixelColor(x, yc);
            // A pixel counts when red is clearly above green and blue is above green too, which
            // leaves out greys. The comparison adds 0 or 1, and a row needs at least four such
            // pixels.
            magenta += c.red() > 40 && c.red() > 2 * c.green() && c.blue() > c.green();
        }
        EXPECT_GT(magenta, 3) << "row " << i;
    }

    bus.setSymbol(QStringLiteral("VOLCONE.EMPTY"));
    QImage empty(cone.size(), QImage::Format_ARGB32_Premultiplied);
    cone.render(&empty);
    EXPECT_NE(empty, image);
}

// The header's status names the band of the highest-ranked look-back and counts the look-backs
// in the language shown: a walk that ends calm, one whose swings stay the same, one that ends wild.
TEST(VolConeTest, TheStatusReadsInTheLanguageShown)
{
    // The guard also runs when an ASSERT ends the test early, so a foreign language cannot leak
    // into later tests.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        std::array<const char*, 3> bands; // compressed, mid-band, stretched
        const char* count;
    } cases[] = {
        {"de", {"GESTAUCHT", "MITTELBAND", "ÜBERDEHNT"}, "5 Zeiträume"},
        {"ja", {"収縮", "中位帯", "過熱"}, "期間 5"},
        {"ar", {"منضغطة", "النطاق الأوسط", "ممتدة"}, "فترات"},
    };
    // Step sizes of the last 70 bars against the first 170: a tenth, the same, ten times.
    const double endScales[] = {0.1, 1.0, 10.0};
    EngineHandle engine;
    SymbolBus bus;
    VolConeWindow cone(&engine, &bus);
    cone.resize(1600, 300);
    for (int band = 0; band < 3; ++band) {
        // Reseeding per band gives the three walks the same random draws, so they differ only in
        // the scale of the tail.
        std::mt19937 rng(5);
        std::normal_distribution<double> step(0.0, 0.01);
        std::vector<double> closes{100.0};
        // The tail covers returns 170 to 239, so even the latest 60-bar window lies wholly inside
        // it.
        for (int i = 1; i < 240; ++i)
            closes.push_back(closes.back() * std::exp((i >= 170 ? endScales[band] : 1.0) * step(rng)));
        const QString symbol = QStringLiteral("VOLCONE.L%1").arg(band);
        ingest(symbol, closes);
        bus.setSymbol(symbol);
        ASSERT_EQ(cone.rows().size(), 5);
        // The highest rank decides the band, so the calm walk passes only if all five look-backs
        // rank at 0.25 or lower, while one look-back at 0.75 is enough for the stretched band.
        double rank = 0;
        for (const ConeRow& row : cone.rows())
            rank = std::max(rank, row.rank);
        ASSERT_EQ(rank >= 0.75 ? 2 : rank <= 0.25 ? 0 : 1, band) << "the walk lands in its band";
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.code) + " band " + std::to_string(band));
            // The same window is painted again after the switch, so its texts must be translated
            // while painting and not kept from an earlier language.
            setLanguage(QString::fromLatin1(c.code));
            const QString painted = paintedTexts(cone).join(QString());
            EXPECT_TRUE(painted.contains(QString::fromUtf8(c.bands[std::size_t(band)]))) << painted.toStdString();
            EXPECT_TRUE(painted.contains(QString::fromUtf8(c.count)));
            EXPECT_FALSE(painted.contains(QStringLiteral("lookbacks")));
        }
        setLanguage(QStringLiteral("en"));
    }
}

} // namespace
} // namespace veltrane
