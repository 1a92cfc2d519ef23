/*
 * Pins down the rules behind a trailing stop without a window or a feed. A table drives the gate,
 * which takes a filled-in record and answers with the reason a stop may not move, or with an empty
 * text when it may. Further tests cover rounding to the tick, symbol matching, the trail series of
 * five methods, the number of bars they need and the level read from a series. Gate records come
 * from a passing long or short reference or from an untouched record, and series from a generated
 * wave, so results depend only on numbers set here.
 */
#include "panels/planning/TrailStopRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace veltrane {
namespace {

// Milliseconds, handed to the gate as its current time. Ages in the cases are exact differences
// from this value, so no result depends on the machine's clock.
constexpr int64_t kRulesNow = 1'800'000'000'000;

// A record the gate lets through: the target of 4990 is 5 points, or 20 ticks, above the working
// stop and 10 points under the mark, and trail, bar and mark carry the current time. A new gate
// condition needs its passing value here, or the rows that expect an empty reason fail.
TrailGateInput referenceLong()
{
    TrailGateInput in;
    in.armed = true;
    in.killSwitch = false;
    in.riskLockout = false;
    in.zorevavArmed = true;
    in.hasPosition = true;
    in.positionQty = 1;
    in.hasMark = true;
    in.mark = 5000.0;
    in.markMs = kRulesNow;
    in.bookKnown = true;
    in.protectiveStops = 1;
    in.isLong = true;
    in.hasBars = true;
    in.trailValid = true;
    in.trailComputedMs = kRulesNow;
    in.newestBarMs = kRulesNow;
    in.barIntervalMs = 60000;
    in.hasTarget = true;
    in.target = 4990.0;
    in.workingStop = 4985.0;
    in.tick = 0.25;
    in.nowMs = kRulesNow;
    return in;
}

TrailGateInput referenceShort()
{
    // Quantity and isLong have to change together, or the side mismatch would be reported in place
    // of what a case wants to test. For a short the stop rests above the mark, and improving means
    // going down, here from 5015 to 5010.
    TrailGateInput in = referenceLong();
    in.positionQty = -1;
    in.isLong = false;
    in.workingStop = 5015.0;
    in.target = 5010.0;
    return in;
}

TEST(TrailGateTest, EachStepRefusesWithItsOwnText)
{
    struct Case {
        const char* name;
        std::function<TrailGateInput()> make;
        const char* expected;
    };
    // Captures by value because the returned maker runs later, in the loop, when the arguments of
    // this call are gone. Each run starts from a new reference record, so one case cannot change
    // another.
    auto from = [](std::function<void(TrailGateInput&)> change, bool shortSide = false) {
        return [change, shortSide] {
            TrailGateInput in = shortSide ? referenceShort() : referenceLong();
            change(in);
            return in;
        };
    };
    // Some rows break several rules at once to fix which reason wins: the kill switch before the
    // lockout, the lockout before the ladder. A target equal to the stop is also less than a tick
    // away, yet it has to read as not improved. The untouched record is refused, and with only
    // armed set the kill switch still counts as engaged, so a record nobody filled in cannot move
    // a stop.
    const Case cases[] = {
        {"untouched record", [] { return TrailGateInput(); }, "off - trailing is opt-in"},
        {"only armed", [] { TrailGateInput in; in.armed = true; return in; }, "kill switch engaged"},
        {"reference long", from([](TrailGateInput&) {}), ""},
        {"reference short", from([](TrailGateInput&) {}, true), ""},
        {"off with a reason", from([](TrailGateInput& in) { in.armed = false; in.offReason = "position closed"; }),
         "off - position closed"},
        {"kill switch over lockout and SAFE ladder",
         from([](TrailGateInput& in) { in.killSwitch = true; in.riskLockout = true; in.zorevavArmed = false; }),
         "kill switch engaged"},
        {"lockout over SAFE ladder", from([](TrailGateInput& in) { in.riskLockout = true; in.zorevavArmed = false; }),
         "risk lockout - nothing leaves the terminal"},
        {"ladder SAFE", from([](TrailGateInput& in) { in.zorevavArmed = false; }), "zorevav is SAFE - arm the ladder first"},
        {"flat", from([](TrailGateInput& in) { in.positionQty = 0; }), "flat - nothing to protect"},
        {"no position record", from([](TrailGateInput& in) { in.hasPosition = false; }), "flat - nothing to protect"},
        {"book unknown", from([](TrailGateInput& in) { in.bookKnown = false; }), "waiting for the working book"},
        {"no stop", from([](TrailGateInput& in) { in.protectiveStops = 0; }), "no protective stop working on this position"},
        {"two stops", from([](TrailGateInput& in) { in.protectiveStops = 2; }),
         "2 protective stops working - trailing needs exactly one"},
        {"unclassified", from([](TrailGateInput& in) { in.unclassifiedStops = 1; }),
         "cannot tell this resting stop from a stop-entry order"},
        {"in flight", from([](TrailGateInput& in) { in.inFlightOrderId = 7; }), "modify in flight - waiting for the answer"},
        {"side mismatch", from([](TrailGateInput& in) { in.isLong = false; }), "side does not match the open position"},
        {"no valid trail", from([](TrailGateInput& in) { in.trailValid = false; }), "no trail level computed yet"},
        {"never computed", from([](TrailGateInput& in) { in.trailComputedMs = 0; }), "no trail level computed yet"},
        {"trail 25 s old", from([](TrailGateInput& in) { in.trailComputedMs = kRulesNow - 25000; }),
         "trail is 25s old - too stale to move a stop on"},
        {"trail 20 s old", from([](TrailGateInput& in) { in.trailComputedMs = kRulesNow - 20000; }), ""},
        {"bar 240 s old", from([](TrailGateInput& in) { in.newestBarMs = kRulesNow - 240000; }),
         "newest bar is 240s old - the feed is behind"},
        {"bar 180 s old", from([](TrailGateInput& in) { in.newestBarMs = kRulesNow - 180000; }), ""},
        {"no bar period", from([](TrailGateInput& in) { in.newestBarMs = kRulesNow - 600000; in.barIntervalMs = 0; }), ""},
        {"no mark", from([](TrailGateInput& in) { in.hasMark = false; }), "no mark - cannot test the level against the market"},
        {"mark 35 s old", from([](TrailGateInput& in) { in.markMs = kRulesNow - 35000; }),
         "mark is 35s old - cannot test the level against it"},
        {"mark 30 s old", from([](TrailGateInput& in) { in.markMs = kRulesNow - 30000; }), ""},
        {"no target", from([](TrailGateInput& in) { in.hasTarget = false; }), "no usable level for this side"},
        {"target below stop", from([](TrailGateInput& in) { in.target = 4980.0; }), "trail has not improved on the working stop"},
        {"target at stop", from([](TrailGateInput& in) { in.target = 4985.0; }), "trail has not improved on the working stop"},
        {"NaN target", from([](TrailGateInput& in) { in.target = std::numeric_limits<double>::quiet_NaN(); }),
         "trail has not improved on the working stop"},
        {"short target above stop", from([](TrailGateInput& in) { in.target = 5020.0; }, true),
         "trail has not improved on the working stop"},
        {"short target at stop", from([](TrailGateInput& in) { in.target = 5015.0; }, true),
         "trail has not improved on the working stop"},
        {"under one tick", from([](TrailGateInput& in) { in.target = 4985.1; }), "move is under one tick"},
        {"exactly one tick", from([](TrailGateInput& in) { in.target = 4985.25; }), ""},
        {"through the market", from([](TrailGateInput& in) { in.target = 4999.9; }),
         "level is at or through the market - it would fire on arrival"},
        {"one tick under the market", from([](TrailGateInput& in) { in.target = 4999.75; }), ""},
        {"short through the market", from([](TrailGateInput& in) { in.target = 5000.1; }, true),
         "level is at or through the market - it would fire on arrival"},
        {"short one tick over the market", from([](TrailGateInput& in) { in.target = 5000.25; }, true), ""},
        {"cooling down", from([](TrailGateInput& in) { in.lastMoveMs = kRulesNow - 500; }), "cooling down after the last move"},
        {"cooled down", from([](TrailGateInput& in) { in.lastMoveMs = kRulesNow - 2000; }), ""},
    };
    // The limits are tested from both sides: a trail of 20 s passes and one of 25 s does not, a
    // mark of 30 s passes and one of 35 s does not. A bar may be three intervals old, 180 s for
    // one-minute bars, and an interval of 0 leaves that test out. The level must stay a whole tick
    // off the mark: 5000 - 4999.9 = 0.1 is refused, 0.25 passes. NaN compares false with
    // everything, so the gate has to demand a better target, not merely reject a worse one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trailGateReason(c.make()), QString::fromUtf8(c.expected));
    }
}

TEST(TrailRulesTest, StopsRoundAwayFromTheMarket)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double price, tick;
        bool isLong;
        double expected;
    };
    // A long's stop goes down and a short's goes up: 4990.3 becomes 4990.25, 5010.3 becomes
    // 5010.5. The row with 1e-12 added is already on the tick apart from floating point noise; a
    // plain round-up would push it a full tick to 4990.5. A tick of zero or less and an infinite
    // price give the price back unchanged.
    const Case cases[] = {
        {4990.3, 0.25, true, 4990.25},
        {5010.3, 0.25, false, 5010.5},
        {4990.25, 0.25, true, 4990.25},
        {4990.25 + 1e-12, 0.25, false, 4990.25},
        {4990.3, 0.0, true, 4990.3},
        {4990.3, -0.25, false, 4990.3},
        {inf, 0.25, true, inf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.price);
        EXPECT_DOUBLE_EQ(roundStopToTick(c.price, c.tick, c.isLong), c.expected);
    }
    // NaN is not equal to itself, so it cannot be a row of the table above.
    EXPECT_TRUE(std::isnan(roundStopToTick(std::numeric_limits<double>::quiet_NaN(), 0.25, true)));
}

// The window's match: a root takes its dated contracts and a crypto base its canonical
// suffix, but never a bare prefix or another quote ("BTC" is not "BTC-EUR").
TEST(TrailRulesTest, TrailSymbolsMatchIsTheWindowsSymbolMatch)
{
    struct Case {
        const char *a, *b;
        bool expected;
    };
    // A dated contract is the root plus a month letter and one or two year digits, as in ESM6 and
    // ESZ25. "MSFT" begins with "MS", but "FT" has no year digit. Blanks and case do not count in
    // the first name, and an empty second name matches nothing.
    const Case cases[] = {
        {"ES", "ESM6", true},    {"ES", "ESZ25", true},   {"BTC", "BTC-PERP", true}, {"MS", "MSFT", false},
        {"ES", "NQ", false},     {"ES", "", false},       {" es ", "ESM6", true},    {"BTC", "BTC-EUR", false},
        {"ESM6", "ESM6", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + "/" + c.b);
        EXPECT_EQ(trailSymbolsMatch(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.expected);
    }
}

// Parallel lists: the same index is the same bar in all three, and they have to stay equally long.
struct TrailBars {
    std::vector<double> closes, highs, lows;
};

// A wave that rises and falls, so ratchets and running extremes both get tested.
TrailBars trailWave(int n)
{
    TrailBars b;
    for (int i = 0; i < n; ++i) {
        // One swing takes about 25 bars (8 pi), so 60 bars hold more than two. The high stays 0.5
        // to 1.5 above the close and the low 0.7 to 1.3 below it, which keeps each bar in order
        // and its range above zero.
        const double close = 100.0 + 10.0 * std::sin(i / 4.0) + 0.2 * i;
        b.closes.push_back(close);
        b.highs.push_back(close + 1.0 + 0.5 * std::cos(i));
        b.lows.push_back(close - 1.0 - 0.3 * std::sin(i));
    }
    return b;
}

TEST(TrailRulesTest, SeriesStartAfterTheLookbackAndKeepTheirDirection)
{
    const TrailBars b = trailWave(60);
    const int lookback = 14;
    for (int method = 0; method < 5; ++method) {
        for (bool isLong : {true, false}) {
            SCOPED_TRACE(testing::Message() << "method " << method << (isLong ? " long" : " short"));
            std::vector<double> atr;
            const std::vector<double> trail = computeTrailSeries(b.closes, b.highs, b.lows, atr, method, 3.0, lookback, isLong);
            ASSERT_EQ(trail.size(), b.closes.size());
            // With a lookback of 14 the entries 0 to 15 are undefined and 16 is the first with a
            // value, the same for the five methods and both sides.
            for (int i = 0; i < lookback + 2; ++i)
                EXPECT_TRUE(std::isnan(trail[std::size_t(i)])) << i;
            for (std::size_t i = lookback + 2; i < trail.size(); ++i)
                EXPECT_TRUE(std::isfinite(trail[i])) << i;
            // The average range fills in earlier than the trail: zero up to index 13, positive
            // from index 14.
            EXPECT_DOUBLE_EQ(atr[lookback - 1], 0.0);
            EXPECT_GT(atr[lookback], 0.0);
            // Only method 0 is held to moving one way here. The loop starts one past the first
            // defined entry because that entry's neighbour is NaN, and any comparison with NaN
            // would fail.
            if (method == 0)
                for (std::size_t i = lookback + 3; i < trail.size(); ++i) {
                    if (isLong)
                        EXPECT_GE(trail[i], trail[i - 1]) << i;
                    else
                        EXPECT_LE(trail[i], trail[i - 1]) << i;
                }
        }
    }
}

TEST(TrailRulesTest, StartBarsOfRetraceAndParabolic)
{
    TrailBars b = trailWave(40);
    const int lookback = 14;
    const std::size_t s = lookback + 2;
    std::vector<double> atr;
    const std::vector<double> retrace = computeTrailSeries(b.closes, b.highs, b.lows, atr, 4, 3.0, lookback, true);
    // The factor 3.0 is read as percent by this method: the first value is 97 % of the higher of
    // close and high, which in this wave is the high.
    EXPECT_DOUBLE_EQ(retrace[s], 0.97 * std::max(b.closes[s], b.highs[s]));

    const std::vector<double> sar = computeTrailSeries(b.closes, b.highs, b.lows, atr, 2, 3.0, lookback, true);
    EXPECT_DOUBLE_EQ(sar[s], b.lows[s] - 0.01);

    // A bar without range: the first step stays on the low, not inside the bar.
    b.highs[s] = b.lows[s] = b.closes[s];
    const std::vector<double> flat = computeTrailSeries(b.closes, b.highs, b.lows, atr, 2, 3.0, lookback, true);
    EXPECT_DOUBLE_EQ(flat[s], b.lows[s]);
}

TEST(TrailRulesTest, TooFewBarsComputeNothing)
{
    struct Case {
        int bars, lookback;
        bool computed;
    };
    // The rows fit two demands at once: at least 20 bars, and at least five more than the
    // lookback. With 14 the floor of 20 decides, as 19 would otherwise do; with 16 it takes 21.
    const Case cases[] = {{19, 14, false}, {20, 14, true}, {20, 16, false}, {21, 16, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bars << " bars, lookback " << c.lookback);
        const TrailBars b = trailWave(c.bars);
        std::vector<double> atr;
        const double level = trailLevelOf(computeTrailSeries(b.closes, b.highs, b.lows, atr, 0, 3.0, c.lookback, true));
        EXPECT_EQ(std::isfinite(level), c.computed);
    }
}

TEST(TrailRulesTest, LevelIsTheLastDefinedEntryAndLabelsNameTheMethods)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Gaps at the end are skipped back over, so 2.0 counts although the last entry is NaN. A
    // series without a defined entry, or an empty one, gives NaN.
    EXPECT_DOUBLE_EQ(trailLevelOf({nan, 1.0, 2.0, nan}), 2.0);
    EXPECT_TRUE(std::isnan(trailLevelOf({nan, nan})));
    EXPECT_TRUE(std::isnan(trailLevelOf({})));
    // The position in this list is the method number. Numbers outside 0 to 4 get "-", tested with
    // 5 and -1.
    const char* labels[] = {"ATR x K", "CHANDELIER", "PARABOLIC SAR", "SWING-LOW (N)", "% RETRACE", "-"};
    for (int m = 0; m < 6; ++m)
        EXPECT_EQ(trailMethodLabel(m), QString::fromLatin1(labels[m]));
    EXPECT_EQ(trailMethodLabel(-1), QStringLiteral("-"));
}

} // namespace
} // namespace veltrane
