/*
 * Table-driven checks of the functions that keep a chart's running bar: isPriceJump,
 * applyLivePrintTo and reseedLiveBarFrom. Each table row holds a starting bar, the inputs and the
 * expected result; the loop works on a copy and compares it through fieldsOf. The primary prices
 * move by a quarter of the distance a print lies from the secondary close base, while the
 * secondary prices follow the print itself. A print far from the last price leaves the bar alone
 * but becomes the price the next one is measured against. Re-seeding starts from the last loaded
 * bar, merges the remembered bar if its time matches, then extends by the last price.
 */
#include "charts/ChartLiveBar.h"
#include "TestNumbers.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <optional>
#include <tuple>
#include <vector>

namespace veltrane {
namespace {

// Flattens the bar into a tuple so that one EXPECT_EQ covers it whole. A field left out here would
// go unchecked in every table below. The comparison is exact, which works because the expected
// prices, such as 101.75 or 99.5, have exact binary values.
auto fieldsOf(const ChartLiveBar& b)
{
    return std::make_tuple(b.open, b.high, b.low, b.close, b.volume, b.buyVolume, b.sellVolume, b.flag, b.timeMs,
                           b.valid, b.primaryCloseBase, b.secondaryCloseBase, b.secondaryOpen, b.secondaryHigh,
                           b.secondaryLow, b.secondaryClose);
}

// A running bar with both close bases at 100 and the range 99..106.
ChartLiveBar runningBar()
{
    // With both bases at 100 the expected close is easy to work out: 100 + (price - 100) / 4, held
    // within low and high.
    ChartLiveBar bar;
    bar.open = 100;
    bar.high = 106;
    bar.low = 99;
    bar.close = 100;
    bar.volume = 10;
    bar.buyVolume = 6;
    bar.sellVolume = 4;
    bar.flag = 2;
    bar.timeMs = 1'700'000'000'000;
    bar.valid = true;
    bar.primaryCloseBase = 100;
    bar.secondaryCloseBase = 100;
    bar.secondaryOpen = 100;
    bar.secondaryHigh = 106;
    bar.secondaryLow = 99;
    bar.secondaryClose = 100;
    return bar;
}

// A copy of `bar` with one edit applied: each case names only what it changes.
template <typename Edit>
ChartLiveBar edited(ChartLiveBar bar, Edit edit)
{
    // The bar came in by value, so the edit never reaches the caller's bar.
    edit(bar);
    return bar;
}

// A jump has to be more than 8 % away from the reference and also many ticks away. A price,
// reference or tick size that is not above 0 gives no jump, and neither does NaN.
TEST(ChartLiveBarTest, PriceJumpNeedsBothTheShareAndTheTicks)
{
    struct Case {
        const char* name;
        double price;
        double reference;
        double tick;
        bool jump;
    };
    // The same 9 % move is 900 ticks at 0.01 but 180 at 0.05, and only the first counts. The 108
    // row pins the strict comparison: 8 % itself still passes as a normal print.
    const std::vector<Case> cases = {
        {"9 % and 900 ticks up", 109, 100, 0.01, true},
        {"9 % and 900 ticks down", 91, 100, 0.01, true},
        {"7 % is no jump", 107, 100, 0.01, false},
        {"exactly 8 % is no jump", 108, 100, 0.01, false},
        {"9 % but only 180 ticks", 109, 100, 0.05, false},
        {"no tick size never jumps", 140, 100, 0, false},
        {"negative tick size never jumps", 140, 100, -0.25, false},
        {"no reference", 109, 0, 0.01, false},
        {"no price", 0, 100, 0.01, false},
        {"NaN price", kNaN, 100, 0.01, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isPriceJump(c.price, c.reference, c.tick), c.jump) << c.name;
}

TEST(ChartLiveBarTest, PrintMovesTheBarUnlessAJumpOrNotLive)
{
    struct Case {
        const char* name;
        ChartLiveBar before;
        // The reference for the jump check, passed by reference to the call and replaced by each
        // print that is not dropped.
        double lastPrice;
        double price;
        double size;
        bool isBuy;
        double tick;
        bool live;
        ChartLiveBar after;
        double lastAfter;
        // The expected return value. It is true for a jump or a print on a bar that is not live,
        // because the last price moved even though the bar did not.
        bool changed;
    };
    const std::vector<Case> cases = {
        {"a print inside the range moves the close by a quarter", runningBar(), 100, 104, 3, true, 0.01, true,
         edited(runningBar(), [](ChartLiveBar& b) {
             // 100 + (104 - 100) / 4 = 101, while the secondary close takes 104 directly. A buy of
             // 3 raises the total and the buy side, 10 to 13 and 6 to 9.
             b.close = 101;
             b.secondaryClose = 104;
             b.volume = 13;
             b.buyVolume = 9;
         }),
         104, true},
        {"a 7 % print applies and raises the high", runningBar(), 100, 107, 1, false, 0.01, true,
         edited(runningBar(), [](ChartLiveBar& b) {
             // 107 is above the old high of 106, so both highs rise to the print itself; only the
             // primary close is damped, to 100 + 7 / 4 = 101.75.
             b.high = 107;
             b.close = 101.75;
             b.secondaryHigh = 107;
             b.secondaryClose = 107;
             b.volume = 11;
             b.sellVolume = 5;
         }),
         107, true},
        {"a jump keeps the bar but becomes the last price", runningBar(), 100, 109, 1, true, 0.01, true,
         runningBar(), 109, true},
        {"without a tick size a far print applies", runningBar(), 100, 140, 0, true, 0, true,
         edited(runningBar(), [](ChartLiveBar& b) {
             // A 40 % move passes because a tick size of 0 switches the jump check off. Size 0 is
             // valid and leaves the volumes as they were.
             b.high = 140;
             b.close = 110;
             b.secondaryHigh = 140;
             b.secondaryClose = 140;
         }),
         140, true},
        {"a low print lowers both lows", runningBar(), 100, 98, 2, false, 0, true,
         edited(runningBar(), [](ChartLiveBar& b) {
             // The close becomes 100 + (98 - 100) / 4 = 99.5. isBuy is false, so the 2 go to the
             // sell side, 4 to 6.
             b.low = 98;
             b.close = 99.5;
             b.secondaryLow = 98;
             b.secondaryClose = 98;
             b.volume = 12;
             b.sellVolume = 6;
         }),
         98, true},
        {"the close is clamped to the high", edited(runningBar(), [](ChartLiveBar& b) { b.primaryCloseBase = 105; }),
         100, 105, 0, true, 0.01, true,
         edited(runningBar(), [](ChartLiveBar& b) {
             b.primaryCloseBase = 105;
             // Unclamped this would be 105 + (105 - 100) / 4 = 106.25, above the high of 106.
             b.close = 106;
             b.secondaryClose = 105;
         }),
         105, true},
        {"the close is clamped to the low",
         edited(runningBar(), [](ChartLiveBar& b) {
             b.primaryCloseBase = 99.5;
             b.secondaryCloseBase = 104;
         }),
         100, 99.25, 0, true, 0.01, true,
         edited(runningBar(), [](ChartLiveBar& b) {
             b.primaryCloseBase = 99.5;
             b.secondaryCloseBase = 104;
             // 99.5 + (99.25 - 104) / 4 = 98.3125 falls below the low of 99 and is raised to it.
             // The print at 99.25 is itself inside the range, so the low stays.
             b.close = 99;
             b.secondaryClose = 99.25;
         }),
         99.25, true},
        {"the same price again still adds volume but asks no repaint",
         edited(runningBar(), [](ChartLiveBar& b) { b.secondaryClose = 104; }), 104, 104, 1, true, 0.01, true,
         edited(runningBar(), [](ChartLiveBar& b) {
             // The close is recomputed from its base, so it goes from 100 to 101 here, yet the
             // call reports no change because the last price was already 104.
             b.close = 101;
             b.secondaryClose = 104;
             b.volume = 11;
             b.buyVolume = 7;
         }),
         104, false},
        {"not live only the last price moves", runningBar(), 100, 104, 1, true, 0.01, false, runningBar(), 104,
         true},
        {"an invalid bar only the last price moves", ChartLiveBar{}, 100, 104, 1, true, 0.01, true, ChartLiveBar{},
         104, true},
        {"the first print is measured against no last price", runningBar(), 0, 104, 0, true, 0.01, true,
         edited(runningBar(), [](ChartLiveBar& b) {
             // A last price of 0 means there is no reference, so the first print cannot count as a
             // jump.
             b.close = 101;
             b.secondaryClose = 104;
         }),
         104, true},
        {"a zero price is dropped", runningBar(), 100, 0, 1, true, 0.01, true, runningBar(), 100, false},
        {"a negative price is dropped", runningBar(), 100, -104, 1, true, 0.01, true, runningBar(), 100, false},
        {"a NaN price is dropped", runningBar(), 100, kNaN, 1, true, 0.01, true, runningBar(), 100, false},
        {"an infinite price is dropped", runningBar(), 100, kInf, 1, true, 0.01, true, runningBar(), 100, false},
        {"a negative size is dropped", runningBar(), 100, 104, -1, true, 0.01, true, runningBar(), 100, false},
        {"a NaN size is dropped", runningBar(), 100, 104, kNaN, true, 0.01, true, runningBar(), 100, false},
    };
    for (const Case& c : cases) {
        // The call edits both the bar and the last price in place, so each row works on its own
        // copies.
        ChartLiveBar bar = c.before;
        double last = c.lastPrice;
        EXPECT_EQ(applyLivePrintTo(bar, last, c.price, c.size, c.isBuy, c.tick, c.live), c.changed) << c.name;
        EXPECT_EQ(fieldsOf(bar), fieldsOf(c.after)) << c.name;
        EXPECT_EQ(last, c.lastAfter) << c.name;
    }
}

// 109 is 9 % from 100 and leaves the bar alone, but it becomes the last price. 109.5 is then under
// 1 % away and applies. Had the reference stayed at 100, 109.5 would be a jump too and the bar
// would stay stuck after a real move.
TEST(ChartLiveBarTest, NextPrintIsMeasuredAgainstTheJumpPrice)
{
    ChartLiveBar bar = runningBar();
    double last = 100;
    applyLivePrintTo(bar, last, 109, 1, true, 0.01, true);
    applyLivePrintTo(bar, last, 109.5, 1, true, 0.01, true);
    EXPECT_EQ(bar.high, 109.5);
    EXPECT_EQ(bar.secondaryClose, 109.5);
    EXPECT_EQ(last, 109.5);
}

using Slots = std::array<double, 13>;

// time, open, high, low, close (Heikin-Ashi), plain close, open, high, low, volume, buy, sell, flag
constexpr int64_t kLastBarMs = 1'700'000'000'000;
// The Heikin-Ashi and plain prices differ from each other, so a value read from the wrong slot
// shows up in the comparison.
constexpr Slots kLastBar = {double(kLastBarMs), 100, 104, 98, 101, 102, 99, 105, 97, 50, 30, 20, 3};

// The expected result of seeding from kLastBar alone. Slot 4 fills both the close and its base
// (101), and slot 5 does the same for the secondary pair (102).
ChartLiveBar seededFromLastBar()
{
    ChartLiveBar bar;
    bar.open = 100;
    bar.high = 104;
    bar.low = 98;
    bar.close = 101;
    bar.volume = 50;
    bar.buyVolume = 30;
    bar.sellVolume = 20;
    bar.flag = 3;
    bar.timeMs = kLastBarMs;
    bar.valid = true;
    bar.primaryCloseBase = 101;
    bar.secondaryCloseBase = 102;
    bar.secondaryOpen = 99;
    bar.secondaryHigh = 105;
    bar.secondaryLow = 97;
    bar.secondaryClose = 102;
    return bar;
}

// What the prints made of the same bar before the re-seed.
ChartLiveBar grownBar(int64_t timeMs)
{
    // Both ranges are wider than the seed's and the side volumes are larger, so a row shows which
    // side won. The time decides whether the bar counts as the same one.
    ChartLiveBar bar = seededFromLastBar();
    bar.timeMs = timeMs;
    bar.high = 107;
    bar.low = 96;
    bar.secondaryHigh = 108;
    bar.secondaryLow = 95;
    bar.buyVolume = 40;
    bar.sellVolume = 25;
    return bar;
}

// The bar passed in is both the remembered bar and the output. A last price of 0 in a row turns
// the extension off, so that seeding and merging can be seen alone.
TEST(ChartLiveBarTest, ReseedTakesTheLastBarMergesTheSameBarAndExtendsByTheLastPrice)
{
    Slots noSecondary = kLastBar;
    // Slots 5 to 8 are the plain close, open, high and low; 0 stands for a missing price.
    noSecondary[5] = noSecondary[6] = noSecondary[7] = noSecondary[8] = 0;
    Slots noVolumeSplit = kLastBar;
    noVolumeSplit[10] = noVolumeSplit[11] = 0;
    Slots inSeconds = kLastBar;
    inSeconds[0] = double(kLastBarMs / 1000);

    struct Case {
        const char* name;
        ChartLiveBar before;
        // An empty optional becomes a null pointer in the call, which means the chart has no bars.
        std::optional<Slots> lastBar;
        double lastPrice;
        double tick;
        bool live;
        ChartLiveBar after;
    };
    const std::vector<Case> cases = {
        {"no bars leaves the bar cleared", grownBar(kLastBarMs), std::nullopt, 101, 0.01, true, ChartLiveBar{}},
        {"the seed takes every slot", ChartLiveBar{}, kLastBar, 0, 0.01, true, seededFromLastBar()},
        {"a time in seconds is kept in ms", ChartLiveBar{}, inSeconds, 0, 0.01, true, seededFromLastBar()},
        {"a time in seconds still matches the remembered bar", grownBar(kLastBarMs), inSeconds, 0, 0.01, true,
         edited(seededFromLastBar(), [](ChartLiveBar& b) {
             // The seconds are turned into ms before the times are compared; otherwise the
             // remembered bar would not match and its range would be lost.
             b.high = 107;
             b.low = 96;
             b.secondaryHigh = 108;
             b.secondaryLow = 95;
         })},
        {"missing plain prices fall back to the candle", ChartLiveBar{}, noSecondary, 0, 0.01, true,
         edited(seededFromLastBar(), [](ChartLiveBar& b) {
             b.secondaryCloseBase = 101;
             b.secondaryClose = 101;
             b.secondaryOpen = 100;
             b.secondaryHigh = 104;
             b.secondaryLow = 98;
         })},
        {"the same bar keeps the range the prints gave it", grownBar(kLastBarMs), kLastBar, 0, 0.01, true,
         edited(seededFromLastBar(), [](ChartLiveBar& b) {
             // Highs take the larger value and lows the smaller: 107 over 104, 96 under 98. The
             // side volumes still come from the seed, 30 and 20 rather than the remembered 40 and
             // 25.
             b.high = 107;
             b.low = 96;
             b.secondaryHigh = 108;
             b.secondaryLow = 95;
         })},
        {"the same bar keeps the side volumes when the seed has none", grownBar(kLastBarMs), noVolumeSplit, 0,
         0.01, true,
         edited(seededFromLastBar(), [](ChartLiveBar& b) {
             b.high = 107;
             b.low = 96;
             b.secondaryHigh = 108;
             b.secondaryLow = 95;
             b.buyVolume = 40;
             b.sellVolume = 25;
         })},
        {"a remembered plain range of 0 is not merged",
         edited(runningBar(), [](ChartLiveBar& b) {
             // Taking the smaller low with an unset 0 would drag the plain low to 0, so that range
             // stays at 105 and 97. The primary range still merges: the high becomes 106, and the
             // seed's 98 is already below 99.
             b.timeMs = kLastBarMs;
             b.secondaryHigh = 0;
             b.secondaryLow = 0;
         }),
         kLastBar, 0, 0.01, true, edited(seededFromLastBar(), [](ChartLiveBar& b) { b.high = 106; })},
        {"another bar's time is not merged", grownBar(kLastBarMs - 60'000), kLastBar, 0, 0.01, true,
         seededFromLastBar()},
        {"an invalid remembered bar is not merged",
         [] {
             ChartLiveBar b = grownBar(kLastBarMs);
             b.valid = false;
             return b;
         }(),
         kLastBar, 0, 0.01, true, seededFromLastBar()},
        {"the last price extends the seed without volume", ChartLiveBar{}, kLastBar, 106, 0.01, true,
         edited(seededFromLastBar(), [](ChartLiveBar& b) {
             // 106 is about 4 % from the seeded plain close of 102, so it applies: 101 + (106 -
             // 102) / 4 = 102. The volumes stay, as the re-seed adds no trade size.
             b.high = 106;
             b.close = 102;
             b.secondaryHigh = 106;
             b.secondaryClose = 106;
         })},
        {"a jump from the seeded close does not extend", ChartLiveBar{}, kLastBar, 120, 0.01, true,
         seededFromLastBar()},
        {"without a tick size the far last price extends", ChartLiveBar{}, kLastBar, 122, 0, true,
         edited(seededFromLastBar(), [](ChartLiveBar& b) {
             // 122 is nearly 20 % from 102, but with no tick size it is no jump: 101 + (122 - 102)
             // / 4 = 106.
             b.high = 122;
             b.close = 106;
             b.secondaryHigh = 122;
             b.secondaryClose = 122;
         })},
        {"not live does not extend", ChartLiveBar{}, kLastBar, 106, 0.01, false, seededFromLastBar()},
    };
    for (const Case& c : cases) {
        ChartLiveBar bar = c.before;
        reseedLiveBarFrom(bar, c.lastBar ? c.lastBar->data() : nullptr, c.lastPrice, c.tick, c.live);
        EXPECT_EQ(fieldsOf(bar), fieldsOf(c.after)) << c.name;
    }
}

} // namespace
} // namespace veltrane
