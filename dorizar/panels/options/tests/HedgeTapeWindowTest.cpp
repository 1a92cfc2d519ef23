// The hedge tape keeps one row a minute, for the last 240 minutes, and charges every move
// of the prints with the dealers' hedge read off the gamma grid.
#include "panels/options/HedgeTapeWindow.h"

#include <QImage>
#include <QPainter>
#include <QTimeZone>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Divisible by 60,000, so +59,999 is still the first minute and +60,000 starts the second.
constexpr qint64 kTapeStartMs = 1'790'000'040'000;  // a whole minute
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// Net gamma of perPoint x spot² at every spot: a flat curve of perPoint units per point.
GexProjection flatProjection(QList<double> spots, double perPoint, double flip = 0.0)
{
    GexProjection p;
    p.present = true;
    p.spotAxis = spots;
    p.horizonsMin = {0, 30};
    // Dividing a value by spot² gives perPoint back: 100,000 units per point are 2,000 contracts
    // at the 50 per point of ES.
    QList<double> row;
    for (double x : spots)
        row.append(perPoint * x * x);
    p.netGex = {row, row};
    p.flip = {flip, 0.0};
    return p;
}

// Builds the stamps in UTC, and the row texts are expected to show the same hour and minute.
qint64 at(int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2026, 12, 28), QTime(hour, minute, second), QTimeZone::utc()).toMSecsSinceEpoch();
}

// The second row opens at 6001, the last price of the first, not at its own first print of 6003.5,
// so the move across the minute boundary belongs to the later minute. That makes two moves there,
// 6001 to 6003.5 and on to 6002, while the very first print has nothing to move from.
TEST(HedgeTapeWindowTest, PrintsOfAMinuteShareOneRowThatStartsFromThePreviousPrice)
{
    HedgeTapeWindow tape;
    tape.onSpotPrice(6000.0, kTapeStartMs + 1'000);
    tape.onSpotPrice(6001.0, kTapeStartMs + 59'999);
    tape.onSpotPrice(6003.5, kTapeStartMs + 60'000);
    tape.onSpotPrice(6002.0, kTapeStartMs + 61'000);

    ASSERT_EQ(tape.rowCount(), 2);
    const HedgeTapeRow& first = tape.rows()[0];
    EXPECT_EQ(first.minuteMs, kTapeStartMs);
    EXPECT_EQ(first.open, 6000.0);
    EXPECT_EQ(first.last, 6001.0);
    const HedgeTapeRow& second = tape.rows()[1];
    EXPECT_EQ(second.minuteMs, kTapeStartMs + 60'000);
    EXPECT_EQ(second.open, 6001.0);
    EXPECT_EQ(second.last, 6002.0);
    EXPECT_EQ(second.offGridMoves, 2) << "without a grid every move is off grid";

    tape.onSpotPrice(6004.0, kTapeStartMs + 30'000);
    EXPECT_EQ(tape.rowCount(), 3) << "a stamp of another minute, earlier too, opens a row";
}

TEST(HedgeTapeWindowTest, KeepsTheLast240MinutesOfADayOfPrintsAndTheWholeTotal)
{
    HedgeTapeWindow tape;
    // The grid spans all prices used, 6000 to 7439, so no move is off grid and each can be
    // charged.
    tape.setProjection(flatProjection({5000, 8000}, 100'000));
    constexpr int kMinutes = 24 * 60;
    for (int minute = 0; minute < kMinutes; ++minute) {
        // Six prints share each price, so only the first of a minute moves it: 1,439 rises of one
        // point in 1,440 minutes.
        for (int second = 0; second < 60; second += 10)
            tape.onSpotPrice(6000.0 + minute, kTapeStartMs + minute * 60'000LL + second * 1'000LL);
    }
    ASSERT_EQ(tape.rowCount(), HedgeTapeWindow::kMaxMinuteRows);
    EXPECT_EQ(tape.rows().first().minuteMs, kTapeStartMs + (kMinutes - 240) * 60'000LL) << "oldest dropped";
    // The oldest kept minute is number 1,200, counted from 0; it opens at 7199, the price of
    // minute 1,199, which has already been dropped.
    EXPECT_EQ(tape.rows().first().open, 6000.0 + kMinutes - 241);
    EXPECT_EQ(tape.rows().last().last, 6000.0 + kMinutes - 1);
    // Every one-point rise sells 2,000: the total counts the dropped minutes too.
    EXPECT_DOUBLE_EQ(tape.totalHedge(), -2000.0 * (kMinutes - 1));
    EXPECT_TRUE(tape.rowText(0).endsWith(QStringLiteral("| -2000 | -2878000")));

    tape.setSymbol(QStringLiteral("NQ"));
    EXPECT_EQ(tape.rowCount(), 0) << "another market starts its own tape";
    EXPECT_EQ(tape.totalHedge(), 0.0);
    EXPECT_FALSE(tape.curve().usable());
}

// A contract code is root, month letter and one or two year digits, with an optional leading
// slash; ESZ without a year and ESZ2025 with four digits name no root. Micros take the root and
// the point value of the full-size contract.
TEST(HedgeTapeWindowTest, FollowsTheRootOfFuturesAndMicrosAndNothingElse)
{
    const struct {
        const char* symbol;
        const char* root;
        double pointValue;
    } cases[] = {
        {"/MESZ6", "ES", 50}, {"esz25", "ES", 50}, {"MES", "ES", 50}, {"NQH6", "NQ", 20}, {"MNQ", "NQ", 20},
        {"RTY", "", 0},       {"M2K", "", 0},      {"SPY", "", 0},    {"ESZ", "", 0},     {"ESZ2025", "", 0},
    };
    for (const auto& c : cases) {
        HedgeTapeWindow tape;
        tape.setSymbol(QString::fromLatin1(c.symbol));
        EXPECT_EQ(tape.rootSymbol(), QLatin1String(c.root)) << c.symbol;
        EXPECT_EQ(tape.pointValue(), c.pointValue) << c.symbol;
        EXPECT_EQ(tape.symbol(), QString::fromLatin1(c.symbol).toUpper()) << c.symbol;
        tape.onSpotPrice(100.0, kTapeStartMs);
        EXPECT_EQ(tape.rowCount(), c.pointValue > 0 ? 1 : 0) << c.symbol;
    }
}

TEST(HedgeTapeWindowTest, AContractRollKeepsTheTapeAndAnotherMarketClearsIt)
{
    int pulls = 0;
    HedgeTapeWindow tape;
    // Counts how often the tape asks for a projection: ES gets a flat grid, every other root an
    // empty projection.
    tape.projectionProvider = [&pulls](const QString& root) {
        ++pulls;
        return root == QLatin1String("ES") ? flatProjection({6000, 7000}, 100'000) : GexProjection{};
    };
    tape.setSymbol(QStringLiteral("ESZ6"));
    EXPECT_EQ(pulls, 1);
    tape.onSpotPrice(6500.0, kTapeStartMs);
    tape.onSpotPrice(6501.0, kTapeStartMs + 1000);
    // Both contracts have the root ES, so the row and its total survive, but the projection is
    // asked for again.
    tape.setSymbol(QStringLiteral("ESH7"));
    EXPECT_EQ(pulls, 2) << "a symbol change pulls the projection";
    EXPECT_EQ(tape.rowCount(), 1);
    EXPECT_DOUBLE_EQ(tape.totalHedge(), -2000.0);
    tape.setSymbol(QStringLiteral("NQH6"));
    EXPECT_EQ(tape.rowCount(), 0);
    EXPECT_FALSE(tape.curve().usable()) << "NQ has no projection";
}

// Columns are the minute, last price, move since the open, hedge of that minute and the total of
// the whole tape. 14:31 opens at 7001 and falls 0.50, which buys back 1,000, so the total is -2000
// + 1000 = -1000 and both rows show it. Index 0 is the newest row, while rows() runs oldest first.
TEST(HedgeTapeWindowTest, RowTextReadsTheMinutesNewestFirst)
{
    HedgeTapeWindow tape;
    tape.setProjection(flatProjection({6900, 7100}, 100'000));
    tape.onSpotPrice(7000.0, at(14, 30, 5));
    tape.onSpotPrice(7001.0, at(14, 30, 40));
    tape.onSpotPrice(7000.5, at(14, 31, 2));
    EXPECT_EQ(tape.rowText(0), QString::fromUtf8("14:31 | 7000.50 | −0.50 | 1000 | -1000"));
    EXPECT_EQ(tape.rowText(1), QString::fromUtf8("14:30 | 7001.00 | +1.00 | -2000 | -1000"));
    EXPECT_EQ(tape.rowText(2), QString());
    EXPECT_EQ(tape.rowText(-1), QString());

    // 7200 lies beyond the grid's 7100, so the move cannot be charged: the row says OFF GRID and
    // the total stays at -1000.
    tape.onSpotPrice(7200.0, at(14, 31, 30));
    EXPECT_EQ(tape.rowText(0), QString::fromUtf8("14:31 | 7200.00 | +199.00 | OFF GRID | -1000"));
    tape.onSpotPrice(std::numeric_limits<double>::infinity(), at(14, 31, 40));
    tape.onSpotPrice(kNan, at(14, 31, 40));
    tape.onSpotPrice(-1.0, at(14, 31, 40));
    EXPECT_EQ(tape.lastPrice(), 7200.0) << "unreadable prints are ignored";
}

// The side goes with the rounded number, hence 0.49 has none; a NaN shows as a dash rather than a
// count.
TEST(HedgeTapeWindowTest, HedgeContractsRoundHalfAwayAndGroupTheDigits)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {2000.0, "BUY 2,000"}, {-2000.4, "SELL 2,000"}, {0.49, "0"},      {-0.5, "SELL 1"},
        {0.5, "BUY 1"},        {kNan, "—"},             {1234567.5, "BUY 1,234,568"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatHedgeContracts(c.value), QString::fromUtf8(c.text)) << c.value;
}

TEST(GammaCurveTest, BuildsOnlyFromAHorizonZeroGridOfIncreasingPositiveSpots)
{
    const GexProjection good = flatProjection({6000, 6010, 6020}, 1.0, 6010);
    const GammaCurve curve = GammaCurve::fromProjection(good);
    ASSERT_TRUE(curve.usable());
    EXPECT_DOUBLE_EQ(curve.gammaPerPoint[1], 1.0);
    EXPECT_EQ(curve.flip, 6010.0);

    // Applies one change to a copy of the good projection and tells whether the curve is still
    // usable, so false means refused.
    const auto broken = [&](auto&& mend) {
        GexProjection p = good;
        mend(p);
        return GammaCurve::fromProjection(p).usable();
    };
    EXPECT_FALSE(broken([](GexProjection& p) { p.present = false; })) << "invalid";
    EXPECT_FALSE(broken([](GexProjection& p) { p.horizonsMin = {30, 0}; })) << "first horizon not 0";
    EXPECT_FALSE(broken([](GexProjection& p) { p.horizonsMin.clear(); })) << "no horizons";
    EXPECT_FALSE(broken([](GexProjection& p) { p.netGex.clear(); })) << "no rows";
    EXPECT_FALSE(broken([](GexProjection& p) { p.netGex[0].removeLast(); })) << "lengths differ";
    EXPECT_FALSE(broken([](GexProjection& p) { p.spotAxis[1] = 6000; })) << "not increasing";
    EXPECT_FALSE(broken([](GexProjection& p) { p.spotAxis[0] = 0; })) << "not positive";
    EXPECT_FALSE(broken([](GexProjection& p) { p.spotAxis[2] = kNan; })) << "not a number";
    EXPECT_FALSE(broken([](GexProjection& p) {
        p.spotAxis = {6000};
        p.netGex = {{1.0}};
    })) << "one point";
    EXPECT_TRUE(broken([](GexProjection& p) { p.flip.clear(); }));
    EXPECT_EQ(GammaCurve::fromProjection([&] {
                  GexProjection p = good;
                  p.flip.clear();
                  return p;
              }()).flip,
              0.0);
}

// The steps are uneven, so the position within the interval counts: 120 is halfway from 110 to 130
// and reads (3 - 1) / 2 = 1. Both end points belong to the grid.
TEST(GammaCurveTest, ReadsLinearlyOnTheGridAndNothingOutsideIt)
{
    const GammaCurve curve{{100, 110, 130}, {1, 3, -1}, 0};
    const struct {
        double x;
        double value;
    } cases[] = {{100, 1}, {105, 2}, {110, 3}, {120, 1}, {130, -1}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(curve.valueAt(c.x), c.value) << c.x;
    // NaN, not the nearest end value, stands for no reading; hedgeFlow gives NaN too when a move
    // leaves the grid.
    EXPECT_TRUE(std::isnan(curve.valueAt(99.99)));
    EXPECT_TRUE(std::isnan(curve.valueAt(130.01)));
    EXPECT_TRUE(std::isnan(curve.valueAt(kNan)));
    EXPECT_TRUE(std::isnan(GammaCurve{}.valueAt(100)));
}

TEST(GammaCurveTest, HedgeFlowIsMinusTheExactIntegral)
{
    const GammaCurve flat{{6900, 7100}, {100'000, 100'000}, 0};
    EXPECT_DOUBLE_EQ(flat.hedgeFlow(7000, 7001) / 50.0, -2000.0) << "a rise on long gamma sells";
    EXPECT_DOUBLE_EQ(flat.hedgeFlow(7001, 7000) / 50.0, 2000.0) << "the move back buys";
    EXPECT_EQ(flat.hedgeFlow(7000, 7000), 0.0);
    EXPECT_TRUE(std::isnan(flat.hedgeFlow(7000, 7200)));

    // Gamma crossing zero at the flip with slope 3 per point, through several grid points.
    const GammaCurve crossing{{90, 95, 100, 105, 110}, {-30, -15, 0, 15, 30}, 100};
    // The triangle from 0 to 21 over 7 points is 73.5, and the path crosses the grid point at 105.
    // From 93 the equal triangle on the other side has the opposite sign, so the two cancel.
    EXPECT_DOUBLE_EQ(crossing.hedgeFlow(100, 107), -3.0 * 7 * 7 / 2.0);
    EXPECT_NEAR(crossing.hedgeFlow(93, 107), 0.0, 1e-9) << "symmetric about the flip";
    EXPECT_DOUBLE_EQ(crossing.hedgeFlow(92, 108) + crossing.hedgeFlow(108, 92), 0.0);
}

TEST(HedgeTapeWindowTest, PaintsTheGridCurveAndTheNewestRow)
{
    HedgeTapeWindow tape;
    tape.resize(520, 420);
    tape.setProjection(flatProjection({6900, 7000, 7100}, 100'000, 6950));
    QImage waiting(tape.size(), QImage::Format_ARGB32_Premultiplied);
    tape.render(&waiting);
    tape.onSpotPrice(7000.0, at(14, 30));
    tape.onSpotPrice(7001.0, at(14, 30, 30));
    QImage image(tape.size(), QImage::Format_ARGB32_Premultiplied);
    tape.render(&image);
    EXPECT_NE(image, waiting) << "the prints show";
    // The accent curve runs flat through the plot (x 56.., y from the grid's band).
    int accent = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 60; x < 400; ++x) {
            const QColor c = image.pixelColor(x, y);
            // Counts orange-like pixels. 340 columns are scanned and the flat curve can mark each
            // of them, so 300 leaves room for gaps.
            accent += c.red() > 200 && c.green() > 80 && c.green() < 140 && c.blue() < 90;
        }
    }
    EXPECT_GT(accent, 300) << "the curve and the header's MODEL";
}

} // namespace
} // namespace veltrane
