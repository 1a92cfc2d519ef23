// The tape lane's detector, print by print: what groups into one window, what a window
// becomes, and when a held price is called an absorption.
#include "voice/TapeLane.h"

#include "TestNumbers.h"

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

// Prints are fed around this base in milliseconds, while onPrint() takes the print's own time in
// microseconds. A direct call therefore has to multiply by 1000, as TapeFeed::print() does.
constexpr int64_t kTapeT0 = 1'700'000'000'000; // lane time in ms

struct TapePrint {
    double price;
    double size;
    bool isBuy;
    int64_t atMs; // 0: the print carries no time of its own
};

// Starts from the built-in record of the root, so the lot counts in these tests depend on it: for
// ES a block needs 150 lots at no more than 2 prices, a sweep 100 lots over at least 4 prices.
TapeThresholds tapeRootThresholds(const char* root)
{
    TapeThresholds t;
    // A value-returning function can't use ASSERT_TRUE, which returns without a value. An unknown
    // root is recorded as a failure here and the test goes on with the record as it stands.
    EXPECT_TRUE(tapeLaneDefaults(QLatin1String(root), &t)) << root;
    return t;
}

// A lane with its event list, fed the way the owner feeds it.
class TapeFeed {
public:
    // The thresholds go in before reset(), so the lane starts its first window with the values
    // under test.
    explicit TapeFeed(const TapeThresholds& t) { lane.thresholds = t; lane.reset(); }
    void print(const TapePrint& p, int64_t wallMs = kTapeT0)
    {
        // A print with atMs 0 is passed on with time 0, which makes the lane fall back on wallMs.
        // A timed print has its milliseconds turned into microseconds here.
        lane.onPrint(p.price, p.size, p.isBuy, p.atMs > 0 ? p.atMs * 1000 : 0, &events, wallMs);
    }
    void prints(const std::vector<TapePrint>& batch)
    {
        for (const TapePrint& p : batch)
            print(p);
    }
    TapeLane lane;
    QList<TapeEvent> events;
};

// Each burst shares one millisecond, so it forms one window whose result is known only once that
// window closes. The expected record reads: kind, side, lots, reported price, starting price,
// number of prices, ticks covered, time. The first sweep is 40 + 20 + 20 + 20 = 100 lots from
// 5000.00 to 5000.75, which is 4 prices and 3 ticks of 0.25.
TEST(TapeLaneTest, OneTimedBurstBecomesASweepABlockOrNothing)
{
    struct Case {
        const char* name;
        std::vector<TapePrint> burst; // all at kTapeT0
        bool expectEvent;
        TapeEvent expected;
    };
    const auto at = [](double price, double size, bool isBuy) { return TapePrint{price, size, isBuy, kTapeT0}; };
    // The two silent cases sit on either side of the block rule. 60 + 40 + 40 = 140 lots miss the
    // 150 minimum, and 60 + 50 + 40 = 150 lots reach it but at 3 prices, one more than a block may
    // have and one fewer than a sweep needs. In the 170-lot block, 5000.00 gathers 100 + 10 = 110
    // lots against 60 and so gives the price. A block has the same reported and starting price and
    // 0 ticks, even when it traded at two prices.
    const Case cases[] = {
        {"buy sweep over four prices",
         {at(5000.00, 40, true), at(5000.25, 20, true), at(5000.50, 20, true), at(5000.75, 20, true)},
         true,
         {TapeEvent::Sweep, true, 100, 5000.75, 5000.00, 4, 3, kTapeT0}},
        {"sell sweep runs from the high down",
         {at(5000.75, 30, false), at(5000.50, 30, false), at(5000.25, 20, false), at(5000.00, 30, false)},
         true,
         {TapeEvent::Sweep, false, 110, 5000.00, 5000.75, 4, 3, kTapeT0}},
        {"three prices under the block size",
         {at(5000.00, 60, true), at(5000.25, 40, true), at(5000.50, 40, true)},
         false,
         {}},
        {"three prices at the block size span too many prices",
         {at(5000.00, 60, true), at(5000.25, 50, true), at(5000.50, 40, true)},
         false,
         {}},
        {"block at two prices takes the heavier one",
         {at(5000.00, 100, false), at(5000.25, 60, false), at(5000.00, 10, false)},
         true,
         {TapeEvent::Block, false, 170, 5000.00, 5000.00, 2, 0, kTapeT0}},
        {"equal buy lots: the higher price",
         {at(5000.00, 75, true), at(5000.25, 75, true)},
         true,
         {TapeEvent::Block, true, 150, 5000.25, 5000.25, 2, 0, kTapeT0}},
        {"equal sell lots: the lower price",
         {at(5000.25, 75, false), at(5000.00, 75, false)},
         true,
         {TapeEvent::Block, false, 150, 5000.00, 5000.00, 2, 0, kTapeT0}},
    };
    for (const Case& c : cases) {
        // A new lane for each case keeps one burst's window and time out of the next.
        TapeFeed feed(tapeRootThresholds("ES"));
        feed.prints(c.burst);
        EXPECT_TRUE(feed.events.isEmpty()) << c.name << ": the window is still open";
        // A print only 1 ms later closes the burst's window, without the wait of over 100 ms that
        // advance() needs. Its single lot is far below both minimums, so it can't add an event of
        // its own to the count.
        feed.print(TapePrint{5001.00, 1, !c.burst.front().isBuy, kTapeT0 + 1}); // a later print of the other side
        if (!c.expectEvent) {
            EXPECT_TRUE(feed.events.isEmpty()) << c.name;
            continue;
        }
        // front() on an empty list is undefined, so the size has to be asserted before the event
        // is read.
        ASSERT_EQ(feed.events.size(), 1) << c.name;
        EXPECT_EQ(feed.events.front(), c.expected) << c.name << ": kind " << feed.events.front().kind << " lots "
                                                   << feed.events.front().lots << " price "
                                                   << feed.events.front().price;
    }
}

// The changed values let 100 + 30 + 20 = 150 lots at 3 prices satisfy the block rule (100 lots, up
// to 4 prices) and the sweep rule (100 lots, at least 3 prices) together. One window gives one
// event, and the sweep wins.
TEST(TapeLaneTest, AWindowThatPassesBothTestsIsASweep)
{
    TapeThresholds t = tapeRootThresholds("ES");
    t.block_min = 100;
    t.block_max_prices = 4;
    t.sweep_min_prices = 3;
    TapeFeed feed(t);
    feed.prints({{5000.00, 100, true, kTapeT0}, {5000.25, 30, true, kTapeT0}, {5000.50, 20, true, kTapeT0}});
    feed.lane.advance(kTapeT0 + 101, &feed.events);
    ASSERT_EQ(feed.events.size(), 1);
    EXPECT_EQ(feed.events.front(), (TapeEvent{TapeEvent::Sweep, true, 150, 5000.50, 5000.00, 3, 2, kTapeT0}));
}

// Without a time of their own, prints can't be known to belong together. Gathered, the first four
// would be 400 lots over 4 prices and a clear sweep; alone, each 100-lot print stays under the
// 150-lot block minimum.
TEST(TapeLaneTest, UntimedPrintsAreJudgedOneByOne)
{
    TapeFeed feed(tapeRootThresholds("ES"));
    const int64_t wall = kTapeT0 + 500;
    for (const double price : {5000.00, 5000.25, 5000.50, 5000.75})
        feed.print(TapePrint{price, 100, true, 0}, wall);
    EXPECT_TRUE(feed.events.isEmpty()) << "untimed prints never gather into a sweep";

    // No advance() or later print is needed here: an untimed print is decided inside its own
    // onPrint() call, and the event takes the wall clock as its time.
    feed.print(TapePrint{5001.00, 150, true, 0}, wall);
    ASSERT_EQ(feed.events.size(), 1) << "a big untimed print is a block at once";
    EXPECT_EQ(feed.events.front(), (TapeEvent{TapeEvent::Block, true, 150, 5001.00, 5001.00, 1, 0, wall}));
    // This one has its own time, so the count stays at the four small untimed prints plus the
    // block. reset() then takes the count back to 0.
    feed.print(TapePrint{5001.00, 1, true, kTapeT0 + 1000});
    EXPECT_EQ(feed.lane.untimedPrints(), 5) << "only prints without a time of their own are counted";
    feed.lane.reset();
    EXPECT_EQ(feed.lane.untimedPrints(), 0);
}

// The limit is inclusive: at a distance of 100 ms the window still accepts prints, at 101 ms it
// closes. The event carries the time of the print that opened the window, not the time at which it
// was closed.
TEST(TapeLaneTest, AWindowStaysOpenForAHundredMillisecondsOfLaneTime)
{
    TapeFeed feed(tapeRootThresholds("ES"));
    feed.print(TapePrint{5000.00, 150, true, kTapeT0});
    feed.lane.advance(kTapeT0 + 100, &feed.events);
    EXPECT_TRUE(feed.events.isEmpty()) << "open at exactly 100 ms";
    feed.lane.advance(kTapeT0 + 101, &feed.events);
    ASSERT_EQ(feed.events.size(), 1);
    EXPECT_EQ(feed.events.front().kind, TapeEvent::Block);
    EXPECT_EQ(feed.events.front().timeMs, kTapeT0);
}

// Alternating sides at one time must not close each other's window. The sells add up to 90 + 90 =
// 180 lots and the buys to 80 + 80 = 160; split into single prints, none would reach 150. The sell
// event is expected first although a buy print came first, so the order of the list is part of
// what is fixed here.
TEST(TapeLaneTest, BothSidesOfOneTimeGatherInTwoWindows)
{
    TapeFeed feed(tapeRootThresholds("ES"));
    feed.prints({{5000.00, 80, true, kTapeT0},
                 {4999.75, 90, false, kTapeT0},
                 {5000.00, 80, true, kTapeT0},
                 {4999.75, 90, false, kTapeT0}});
    feed.lane.advance(kTapeT0 + 101, &feed.events);
    ASSERT_EQ(feed.events.size(), 2);
    EXPECT_EQ(feed.events[0], (TapeEvent{TapeEvent::Block, false, 180, 4999.75, 4999.75, 1, 0, kTapeT0}));
    EXPECT_EQ(feed.events[1], (TapeEvent{TapeEvent::Block, true, 160, 5000.00, 5000.00, 1, 0, kTapeT0}));
}

// Lane time doesn't run backwards. The late 50 lots count at T0 + 5 and lift the window from 100
// to the 150 lots a block needs, so the event appears only if both prints share a window. The
// advance to T0 + 106 is 101 ms after that later time.
TEST(TapeLaneTest, APrintStampedEarlierCountsAtTheLanesLatestTime)
{
    TapeFeed feed(tapeRootThresholds("ES"));
    feed.print(TapePrint{5000.00, 100, true, kTapeT0 + 5});
    feed.print(TapePrint{5000.00, 50, true, kTapeT0}); // late: joins the window of T0 + 5
    EXPECT_EQ(feed.lane.latestMs(), kTapeT0 + 5);
    feed.lane.advance(kTapeT0 + 106, &feed.events);
    ASSERT_EQ(feed.events.size(), 1);
    EXPECT_EQ(feed.events.front(), (TapeEvent{TapeEvent::Block, true, 150, 5000.00, 5000.00, 1, 0, kTapeT0 + 5}));
}

// 70 prints of 2 lots make 140 lots, enough for a sweep and too few for a block. The last price is
// 5000.00 + 69 × 0.25 = 5017.25, so both the price count and the end price must stay right however
// many levels are kept. Multiples of 0.25 are exact in a double, which lets the whole record be
// compared for equality.
TEST(TapeLaneTest, AWindowCountsPricesPastTheLevelsItStores)
{
    TapeFeed feed(tapeRootThresholds("ES"));
    for (int i = 0; i < 70; ++i)
        feed.print(TapePrint{5000.00 + 0.25 * i, 2, true, kTapeT0});
    feed.lane.advance(kTapeT0 + 101, &feed.events);
    ASSERT_EQ(feed.events.size(), 1);
    EXPECT_EQ(feed.events.front(), (TapeEvent{TapeEvent::Sweep, true, 140, 5017.25, 5000.00, 70, 69, kTapeT0}));
}

// The bad prints with a time are stamped T0 + 7, so a lane that took the time before judging price
// and size would show it in latestMs(). Their 500 lots would also turn the open 100-lot window
// into a block if they were added.
TEST(TapeLaneTest, UnreadablePrintsLeaveTheLaneAsItWas)
{
    struct Case {
        const char* name;
        double price;
        double size;
        int64_t tsUs;
        int64_t wallMs;
    };
    const Case cases[] = {
        {"zero price", 0, 500, (kTapeT0 + 7) * 1000, kTapeT0},
        {"negative price", -5000, 500, (kTapeT0 + 7) * 1000, kTapeT0},
        {"zero size", 5000, 0, (kTapeT0 + 7) * 1000, kTapeT0},
        {"negative size", 5000, -500, (kTapeT0 + 7) * 1000, kTapeT0},
        {"NaN price", kNaN, 500, (kTapeT0 + 7) * 1000, kTapeT0},
        {"NaN size", 5000, kNaN, (kTapeT0 + 7) * 1000, kTapeT0},
        {"infinite price", kInf, 500, (kTapeT0 + 7) * 1000, kTapeT0},
        {"infinite size", 5000, kInf, (kTapeT0 + 7) * 1000, kTapeT0},
        {"no time and no wall clock", 5000, 500, 0, 0},
    };
    for (const Case& c : cases) {
        TapeFeed feed(tapeRootThresholds("ES"));
        feed.print(TapePrint{5000.00, 100, true, kTapeT0});
        // Called on the lane itself because the case supplies the raw microsecond time and the
        // wall clock. The last case has 0 for both, which leaves the print with no time at all.
        feed.lane.onPrint(c.price, c.size, true, c.tsUs, &feed.events, c.wallMs);
        EXPECT_EQ(feed.lane.latestMs(), kTapeT0) << c.name;
        EXPECT_TRUE(feed.events.isEmpty()) << c.name;
        feed.lane.advance(kTapeT0 + 101, &feed.events);
        EXPECT_TRUE(feed.events.isEmpty()) << c.name << ": the 100-lot window neither grew nor closed early";
    }
}

// With the NQ values a single print of 45 lots passes both the 40-lot block minimum and the 30-lot
// absorption minimum. Advancing 60 seconds afterwards would bring out either one if reset() had
// left it behind.
TEST(TapeLaneTest, ResetForgetsOpenWindowsAndCandidates)
{
    TapeFeed feed(nqTapeThresholds());
    feed.print(TapePrint{20000.00, 45, true, kTapeT0}); // an open block window and a candidate
    ASSERT_EQ(feed.lane.openCandidates(), 1);
    feed.lane.reset();
    EXPECT_EQ(feed.lane.openCandidates(), 0);
    EXPECT_EQ(feed.lane.latestMs(), 0);
    feed.lane.advance(kTapeT0 + 60000, &feed.events);
    EXPECT_TRUE(feed.events.isEmpty());
}

// NQ: 30 aggressive lots at one price within 15 s open a candidate, reported 15 s later
// unless the price goes more than two ticks through the level first.
TEST(TapeLaneTest, AHeldLevelIsAnAbsorptionUnlessThePriceGoesThrough)
{
    // Each case prints fewer than 40 lots at a time, below the NQ block size, so an event in the
    // list can only come from the held level.
    struct Case {
        const char* name;
        bool isBuy;
        int probeTicks; // how far beyond the level a later print trades
        bool reported;
    };
    const Case cases[] = {
        {"buyers held, no probe", true, 0, true},
        {"buyers, a print two ticks above still holds", true, 2, true},
        {"buyers, three ticks above goes through", true, 3, false},
        {"sellers, two ticks below still holds", false, 2, true},
        {"sellers, three ticks below goes through", false, 3, false},
    };
    for (const Case& c : cases) {
        TapeFeed feed(nqTapeThresholds());
        const double level = 20000.00;
        // Through means upward for buyers and downward for sellers. Two ticks are 20000.50 or
        // 19999.50 and still hold; three are 20000.75 or 19999.25 and drop the candidate.
        const double beyond = c.isBuy ? 0.25 : -0.25;
        feed.print(TapePrint{level, 10, c.isBuy, kTapeT0});
        feed.print(TapePrint{level, 10, c.isBuy, kTapeT0 + 4000});
        EXPECT_EQ(feed.lane.openCandidates(), 0) << c.name << ": 20 lots are not enough";
        // 10 + 10 + 10 lots within 9 seconds reach the minimum of 30, and the 15-second hold is
        // counted from this print, not from the first one.
        feed.print(TapePrint{level, 10, c.isBuy, kTapeT0 + 9000}); // opens the candidate
        EXPECT_EQ(feed.lane.openCandidates(), 1) << c.name;
        // Lots traded at the level during the hold still count, which is why the event reports 35
        // and not the 30 that opened the candidate.
        feed.print(TapePrint{level, 5, c.isBuy, kTapeT0 + 10000});
        if (c.probeTicks > 0)
            feed.print(TapePrint{level + beyond * c.probeTicks, 1, !c.isBuy, kTapeT0 + 12000});
        // One millisecond before the hold ends nothing may be reported. The next advance lands
        // exactly on the 15 seconds, T0 + 24000, and that is enough.
        feed.lane.advance(kTapeT0 + 9000 + 14999, &feed.events);
        EXPECT_TRUE(feed.events.isEmpty()) << c.name << ": not due yet";
        feed.lane.advance(kTapeT0 + 9000 + 15000, &feed.events);
        if (!c.reported) {
            EXPECT_TRUE(feed.events.isEmpty()) << c.name;
            EXPECT_EQ(feed.lane.openCandidates(), 0) << c.name;
            continue;
        }
        ASSERT_EQ(feed.events.size(), 1) << c.name;
        EXPECT_EQ(feed.events.front(),
                  (TapeEvent{TapeEvent::Absorption, c.isBuy, 35, level, level, 1, 0, kTapeT0 + 24000}))
            << c.name << ": lots " << feed.events.front().lots;
    }
}

// The 30 lots would normally open a candidate at once. The print 200 ms before them at 20001.00 is
// four ticks above the level, past the two that are allowed, so the level counts as broken before
// it starts.
TEST(TapeLaneTest, ALevelAlreadyTradedThroughOpensNoCandidate)
{
    TapeFeed feed(nqTapeThresholds());
    feed.print(TapePrint{20001.00, 1, true, kTapeT0});        // four ticks above, earlier in the same second
    feed.print(TapePrint{20000.00, 30, true, kTapeT0 + 200}); // buyers at 20000 after the offer already traded up
    EXPECT_EQ(feed.lane.openCandidates(), 0);
    feed.lane.advance(kTapeT0 + 60000, &feed.events);
    EXPECT_TRUE(feed.events.isEmpty());
}

// The cooldown of 180 seconds runs from the moment of the report, not from the opening of the
// candidate, and belongs to one side of the level.
TEST(TapeLaneTest, AReportedLevelStaysQuietForItsCooldown)
{
    TapeFeed feed(nqTapeThresholds());
    const double level = 20000.00;
    feed.print(TapePrint{level, 30, false, kTapeT0});
    feed.lane.advance(kTapeT0 + 15000, &feed.events);
    ASSERT_EQ(feed.events.size(), 1);
    const int64_t reported = feed.events.front().timeMs;
    ASSERT_EQ(reported, kTapeT0 + 15000);
    feed.events.clear();

    feed.print(TapePrint{level, 30, false, reported + 60000});
    feed.print(TapePrint{level, 30, false, reported + 179999});
    EXPECT_EQ(feed.lane.openCandidates(), 0) << "within the cooldown";
    feed.print(TapePrint{level, 30, true, reported + 179999});
    EXPECT_EQ(feed.lane.openCandidates(), 1) << "the other side has a cooldown of its own";
    // A single lot opens this candidate because prints keep being counted during the cooldown. The
    // 30 sell lots from one millisecond earlier are still inside the 15-second window, so the
    // total is 31.
    feed.print(TapePrint{level, 1, false, reported + 180000});
    EXPECT_EQ(feed.lane.openCandidates(), 2) << "the cooldown is over";
}

// The event list is optional, but the state behind it must move the same way. The second 30 lots
// come 5 seconds after the unseen report, when the first 30 have already left the 15-second
// window, so only the cooldown can keep them from opening a candidate.
TEST(TapeLaneTest, DetectionRunsTheSameWithoutAnEventList)
{
    TapeFeed feed(nqTapeThresholds());
    feed.lane.onPrint(20000.00, 30, true, kTapeT0 * 1000, nullptr, kTapeT0);
    feed.lane.advance(kTapeT0 + 15000, nullptr);
    EXPECT_EQ(feed.lane.openCandidates(), 0) << "reported into nowhere";
    feed.print(TapePrint{20000.00, 30, true, kTapeT0 + 20000});
    EXPECT_EQ(feed.lane.openCandidates(), 0) << "and its cooldown holds";
}

} // namespace
} // namespace veltrane
