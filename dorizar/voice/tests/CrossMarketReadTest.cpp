/*
 * Feeds hand-made one-minute price series to the code that compares a focus market with its
 * partners, and checks whether the verdict is Leader, Decoupled or None. The building blocks are
 * tested first, percentMoveOver for moves and the two correlation functions for tracking, then
 * computeCrossMarketRead on whole series. By default the series start at the same kStart, so
 * minute i of one lines up with minute i of another. The builders take moves as fractions while
 * the results are in percent: 0.003 in gives about 0.3 out.
 */
#include "voice/CrossMarketRead.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace veltrane {
namespace {

constexpr int64_t kStart = 1'780'000'020;  // a minute start

// `minutes` one-minute points ending at kStart + 60 * (minutes - 1), price(i) for minute i.
MinuteSeries seriesOf(int minutes, const std::function<double(int)>& price, int64_t start = kStart)
{
    MinuteSeries series;
    for (int i = 0; i < minutes; ++i)
        series.insert(start + 60 * int64_t(i), price(i));
    return series;
}

// A wiggle shared by correlated series, so returns are not flat.
double wiggle(int i)
{
    // At most 0.06% either way and fixed by i alone, so runs are repeatable and the noise stays
    // small beside the 0.3% moves under test.
    return std::sin(i * 1.7) * 0.0006;
}

PartnerSeries partner(const char* symbol, const MinuteSeries& series)
{
    // The series is copied into shared ownership, so callers may pass a temporary.
    return PartnerSeries{QLatin1String(symbol), std::make_shared<const MinuteSeries>(series)};
}

TEST(CrossMarketReadTest, PercentMoveNeedsAReferenceInsideTwiceTheWindow)
{
    // Starts true so that the first call has to clear it. With a 30-minute window the reference
    // point must lie 30 to 60 minutes back: 3 hours is too old, 40 minutes works, and 20 minutes
    // is too recent.
    bool valid = true;
    MinuteSeries gap;
    gap.insert(kStart, 100);
    gap.insert(kStart + 3 * 3600, 101);
    EXPECT_EQ(percentMoveOver(gap, 30, &valid), 0.0);
    EXPECT_FALSE(valid);
    MinuteSeries near;
    near.insert(kStart, 100);
    near.insert(kStart + 40 * 60, 101);
    EXPECT_NEAR(percentMoveOver(near, 30, &valid), 1.0, 1e-9);
    EXPECT_TRUE(valid);
    EXPECT_EQ(percentMoveOver(near, 0, &valid), 0.0);
    EXPECT_FALSE(valid);
    MinuteSeries young;
    young.insert(kStart, 100);
    young.insert(kStart + 20 * 60, 101);
    percentMoveOver(young, 30, &valid);
    EXPECT_FALSE(valid) << "no point 30 minutes back";
}

TEST(CrossMarketReadTest, PearsonAndReturnCorrelation)
{
    // The lists differ in length on purpose: only the common four pairs count, so the trailing 100
    // does not spoil the perfect correlation.
    EXPECT_NEAR(pearsonCorrelation({1, 2, 3, 4}, {2, 4, 6, 8, 100}), 1.0, 1e-12);
    EXPECT_NEAR(pearsonCorrelation({1, 2, 3}, {3, 2, 1}), -1.0, 1e-12);
    EXPECT_EQ(pearsonCorrelation({1}, {1}), 0.0);
    // A constant list has zero variance, and the result must be 0 rather than a division by zero.
    EXPECT_EQ(pearsonCorrelation({1, 1, 1}, {1, 2, 3}), 0.0);

    const MinuteSeries a = seriesOf(40, [](int i) { return 100 * (1 + wiggle(i)); });
    const MinuteSeries b = seriesOf(40, [](int i) { return 50 * (1 + 2 * wiggle(i)); });
    const auto [corr, count] = returnCorrelation(&a, &b, 30, 24);
    EXPECT_GT(corr, 0.99);
    EXPECT_EQ(count, 30);
    const MinuteSeries flat = seriesOf(40, [](int) { return 7.0; });
    // A flat series yields no usable correlation, and the count drops to 0 as well, although the
    // two series share 40 minutes.
    EXPECT_EQ(returnCorrelation(&a, &flat, 30, 24), (std::pair<double, int64_t>{0.0, 0}));
    const MinuteSeries short24 = seriesOf(24, [](int i) { return 100 * (1 + wiggle(i)); });
    EXPECT_EQ(returnCorrelation(&short24, &short24, 30, 24).second, 0) << "24 common minutes give 23 returns";
    EXPECT_EQ(returnCorrelation(&a, nullptr, 30, 24).second, 0);
}

// Focus up 0.3% over the half hour with the shared wiggle.
MinuteSeries risingFocus(int minutes = 130, double riseLast30 = 0.003)
{
    return seriesOf(minutes, [=](int i) {
        // With 130 minutes the ramp starts at minute 99 (fromEnd 30, trend 1.0), reaches 1.0015 at
        // minute 114 and 1.003 at minute 129. The wiggle adds about 0.02% between the two ends,
        // which is why the tests allow 0.05 around 0.3.
        const int fromEnd = minutes - 1 - i;
        const double trend = fromEnd >= 30 ? 1.0 : 1.0 + riseLast30 * (30 - fromEnd) / 30.0;
        return 100 * trend * (1 + wiggle(i));
    });
}

// Same ramp and wiggle as risingFocus at another price level, so returns correlate whatever the
// size of the move. Fewer minutes make the series end earlier, not start later: 125 leaves it five
// minutes behind the focus.
MinuteSeries partnerMoving(double riseLast30, int minutes = 130, double wiggleScale = 1.0)
{
    return seriesOf(minutes, [=](int i) {
        const int fromEnd = minutes - 1 - i;
        const double trend = fromEnd >= 30 ? 1.0 : 1.0 + riseLast30 * (30 - fromEnd) / 30.0;
        return 200 * trend * (1 + wiggleScale * wiggle(i));
    });
}

TEST(CrossMarketReadTest, APartnerThatMovedFartherLeads)
{
    const MinuteSeries focus = risingFocus();
    const CrossMarketRead read =
        computeCrossMarketRead(&focus, {partner("ES", partnerMoving(0.002)), partner("RTY", partnerMoving(0.008))});
    EXPECT_EQ(read.kind, CrossMarketRead::Leader);
    EXPECT_EQ(read.partner, QStringLiteral("RTY"));
    EXPECT_NEAR(read.focusMove, 0.3, 0.05);
    EXPECT_NEAR(read.partnerMove, 0.8, 0.05);
    EXPECT_GT(read.corr30, 0.6);
}

TEST(CrossMarketReadTest, NoLeaderInABroadMoveATieAnAgainstMoveOrALowCorrelation)
{
    const MinuteSeries focus = risingFocus();
    const struct {
        const char* name;
        QList<PartnerSeries> partners;
    } cases[] = {
        {"a broad move", {partner("ES", partnerMoving(0.0031)), partner("RTY", partnerMoving(0.0032))}},
        {"a tie for first", {partner("ES", partnerMoving(0.008)), partner("RTY", partnerMoving(0.008))}},
        {"a move against the focus", {partner("ES", partnerMoving(-0.005))}},
        {"a partner that does not track",
         {partner("ES", seriesOf(130, [](int i) { return 200 * (1 + 0.008 * std::max(0, i - 99) / 30.0)
                                                              * (1 + std::cos(i * 2.9) * 0.0009); }))}},
        {"a stale partner", {partner("ES", partnerMoving(0.008, 125))}},
    };
    for (const auto& c : cases) {
        const CrossMarketRead read = computeCrossMarketRead(&focus, c.partners);
        // Only Leader is ruled out here, and the focus move must still be reported when no partner
        // qualifies.
        EXPECT_NE(read.kind, CrossMarketRead::Leader) << c.name;
        EXPECT_NEAR(read.focusMove, 0.3, 0.05) << c.name;
    }
}

TEST(CrossMarketReadTest, AFocusComingOffAPartnerItTracksIsDecoupled)
{
    // Two hours of tracking, then the focus rises 0.3% while the partner goes its own way.
    const int minutes = 130;
    // The first 100 minutes share one wiggle and the last 30 use unrelated waves. The long
    // correlation therefore stays at 0.7 or more while the 30-minute one falls to 0.3 or less, and
    // both are needed for Decoupled.
    const MinuteSeries focus = seriesOf(minutes, [&](int i) {
        const int fromEnd = minutes - 1 - i;
        const double trend = fromEnd >= 30 ? 1.0 : 1.0 + 0.003 * (30 - fromEnd) / 30.0;
        return 100 * trend * (1 + (fromEnd >= 30 ? wiggle(i) : std::sin(i * 0.9) * 0.0004));
    });
    const MinuteSeries other = seriesOf(minutes, [&](int i) {
        const int fromEnd = minutes - 1 - i;
        return 200 * (1 + (fromEnd >= 30 ? wiggle(i) : std::cos(i * 2.3) * 0.0004));
    });
    const CrossMarketRead read = computeCrossMarketRead(&focus, {partner("GC", other)});
    EXPECT_EQ(read.kind, CrossMarketRead::Decoupled) << read.corr30 << " " << read.corr120;
    EXPECT_EQ(read.partner, QStringLiteral("GC"));
    EXPECT_GE(read.corr120, 0.7);
    EXPECT_LE(read.corr30, 0.3);
}

TEST(CrossMarketReadTest, NoFocusMoveOrNoPartnersGiveNone)
{
    // The last minute reuses the wiggle of minute 99, exactly 30 minutes earlier, so the focus
    // move is exactly 0 and not merely small.
    const MinuteSeries still = seriesOf(130, [](int i) { return 100 * (1 + wiggle(i == 129 ? 99 : i)); });
    const CrossMarketRead flat = computeCrossMarketRead(&still, {partner("ES", partnerMoving(0.008))});
    EXPECT_EQ(flat.kind, CrossMarketRead::None);
    EXPECT_EQ(flat.focusMove, 0.0);
    const MinuteSeries focus = risingFocus();
    EXPECT_EQ(computeCrossMarketRead(&focus, {}).focusMove, 0.0) << "no partners, an empty read";
    EXPECT_EQ(computeCrossMarketRead(nullptr, {partner("ES", partnerMoving(0.008))}).kind, CrossMarketRead::None);
    // A partner without a series differs from having no partners: the focus move is still
    // measured, whereas the empty list above leaves it at 0.
    const CrossMarketRead missing = computeCrossMarketRead(&focus, {PartnerSeries{QStringLiteral("ES"), nullptr}});
    EXPECT_EQ(missing.kind, CrossMarketRead::None);
    EXPECT_NEAR(missing.focusMove, 0.3, 0.05);
}

} // namespace
} // namespace veltrane
