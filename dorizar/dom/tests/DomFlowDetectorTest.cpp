/*
 * Feeds hand-built order books and trades to the flow detector on a simulated clock, then checks
 * which marks it raises, how they change state and when they go. FlowSim holds the book, the clock
 * and the detector: a test edits the price maps, sends trades, and calls book or bookAt to have
 * the detector judge the result. Trades go in before the book that shows the size they took, since
 * the detector compares a level's loss with what was printed there. The stop-run fixture builds on
 * the same simulator, and the last tests check how a config is clamped.
 */
#include "dom/DomFlowDetector.h"
#include "dom/LadderPriceKey.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace veltrane {
namespace {

int64_t keyOf(double price)
{
    return ladderPriceKey(price);
}

// Feeds the detector whole books the way the ladder does, from two price → size maps.
class FlowSim {
public:
    // setConfig sanitizes its argument, so the detector runs on the clamped values rather than the
    // ones passed in.
    explicit FlowSim(DomFlowConfig config = {}) { detector.setConfig(config); }

    // Sends one whole book in the order the detector is driven here: beginBook, the levels of both
    // sides from the best price outward, then onBook with the best prices. A level erased from the
    // maps is simply not sent, and that absence is how the detector learns that it emptied.
    void book()
    {
        detector.beginBook();
        for (auto it = bids.rbegin(); it != bids.rend(); ++it)
            detector.onLevel(keyOf(it->first), true, it->second, now);
        for (const auto& [price, size] : asks)
            detector.onLevel(keyOf(price), false, size, now);
        // An empty side reports a best price of 0.
        const double bestBid = bids.empty() ? 0 : bids.rbegin()->first;
        const double bestAsk = asks.empty() ? 0 : asks.begin()->first;
        detector.onBook(bestBid, bestAsk, tick, now);
    }
    void bookAt(int64_t t)
    {
        now = t;
        book();
    }
    // The flag names the aggressor: a sell counts against the bid level at its price, a buy
    // against the ask level.
    void sell(double price, double size) { detector.onTrade(keyOf(price), size, false, now); }
    void buy(double price, double size) { detector.onTrade(keyOf(price), size, true, now); }

    // Size 100 at the bid level drops to 10 with `printed` sold into it, then comes back.
    void icebergCycle(double price, double printed, int64_t refillAfterMs = 100)
    {
        // The print is sent while the level still shows its full size, so it is on record when the
        // next book shows 10. A cycle takes 100 ms plus refillAfterMs and ends on the refill book,
        // so `now` is then the time of the refill.
        sell(price, printed);
        now += 100;
        bids[price] = 10;
        book();
        now += refillAfterMs;
        bids[price] = 100;
        book();
    }

    DomFlowDetector detector;
    int64_t now = 1'000'000;
    double tick = 0.25;
    // Both sides start one tick apart with a size of 100, the full size that icebergCycle expects
    // to find and restores.
    std::map<double, double> bids{{100.0, 100}};
    std::map<double, double> asks{{100.25, 100}};
};

TEST(DomFlowDetectorTest, StartsEmptyWithDefaults)
{
    const DomFlowDetector detector;
    EXPECT_EQ(detector.config(), DomFlowConfig{});
    EXPECT_FALSE(detector.hasMarks());
    EXPECT_EQ(detector.levelCount(), 0u);
    EXPECT_FALSE(detector.bidTracker().active);
}

TEST(DomFlowDetectorTest, IcebergRefillCycles)
{
    struct Case {
        const char* name;
        int cycles;
        double printedPerCycle;
        int64_t refillAfterMs;
        bool expectMark;
        uint8_t state;
        double ratio;
    };
    // The ratio is the total printed over the 100 shown: 3 × 90 / 100 = 2.7. Each cycle draws the
    // level down by 90, so 90 printed explains all of the loss, while 40 explains less than half
    // of it and the refill does not count. The 4000 and 4001 ms rows pin the refill gap as
    // inclusive.
    const Case cases[] = {
        {"three printed refills confirm", 3, 90, 100, true, FlowMark::Confirmed, 2.7},
        {"two refills are forming", 2, 90, 100, true, FlowMark::Forming, 1.8},
        {"refill exactly at the gap counts", 1, 90, 4000, true, FlowMark::Forming, 0.9},
        {"refill past the gap is a new order", 1, 90, 4001, false, 0, 0},
        {"mostly unprinted drawdown is a pulled quote", 1, 40, 100, false, 0, 0},
        {"no print at all is a pulled quote", 1, 0, 100, false, 0, 0},
    };
    for (const Case& c : cases) {
        FlowSim sim;
        sim.book();
        for (int i = 0; i < c.cycles; ++i)
            sim.icebergCycle(100.0, c.printedPerCycle, c.refillAfterMs);
        const auto& marks = sim.detector.marks();
        if (!c.expectMark) {
            EXPECT_TRUE(marks.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(marks.size(), 1u) << c.name;
        const FlowMark& mark = marks.front();
        EXPECT_STREQ(flowMarkCode(mark), "IB") << c.name;
        EXPECT_EQ(mark.state, c.state) << c.name;
        EXPECT_TRUE(mark.isBid) << c.name;
        EXPECT_DOUBLE_EQ(mark.price1, 100.0) << c.name;
        EXPECT_DOUBLE_EQ(mark.price2, 100.0) << c.name;
        EXPECT_EQ(mark.count, c.cycles) << c.name;
        EXPECT_NEAR(mark.ratio, c.ratio, 1e-12) << c.name;
        // A mark carries the time of its latest refill, which is the last book the simulator sent.
        EXPECT_EQ(mark.timeMs, sim.now) << c.name;
    }
}

TEST(DomFlowDetectorTest, PrintsOnlyCountAtBookLevelsOfTheirSide)
{
    FlowSim sim;
    sim.book();
    sim.sell(99.5, 500); // never in the book
    sim.buy(100.0, 500); // a buy lifts the ask at 100, which was never shown
    // A print creates no level: one at a price the book has not shown on that side leaves nothing
    // behind.
    EXPECT_EQ(sim.detector.level(keyOf(99.5), true), nullptr);
    EXPECT_EQ(sim.detector.level(keyOf(100.0), false), nullptr);
    ASSERT_NE(sim.detector.level(keyOf(100.0), true), nullptr);
    // The bid at 100 exists, yet the buy at the same price is not credited to it, because levels
    // are kept per side.
    EXPECT_EQ(sim.detector.level(keyOf(100.0), true)->tradedTotal, 0);

    // Sizes of zero and NaN are dropped. A NaN that got into the running total would make every
    // later sum NaN.
    sim.sell(100.0, 0);
    sim.sell(100.0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(sim.detector.level(keyOf(100.0), true)->tradedTotal, 0);
}

TEST(DomFlowDetectorTest, IcebergFadesAfterHoldAndClearsAfterFade)
{
    FlowSim sim;
    sim.book();
    for (int i = 0; i < 3; ++i)
        sim.icebergCycle(100.0, 90);
    const int64_t lastCycle = sim.now;
    const DomFlowConfig cfg;

    struct Step {
        int64_t after;
        bool present;
        uint8_t state;
    };
    // The hold is inclusive, so the mark is still confirmed at exactly ibHoldMs and fades from the
    // next millisecond. The fade's end is exclusive: at ibHoldMs + fadeMs the mark is gone. The
    // steps share one simulator, so their times have to rise.
    const Step steps[] = {
        {cfg.ibHoldMs, true, FlowMark::Confirmed},
        {cfg.ibHoldMs + 1, true, FlowMark::Faded},
        {cfg.ibHoldMs + cfg.fadeMs - 1, true, FlowMark::Faded},
        {cfg.ibHoldMs + cfg.fadeMs, false, 0},
    };
    for (const Step& s : steps) {
        sim.bookAt(lastCycle + s.after);
        const auto& marks = sim.detector.marks();
        ASSERT_EQ(marks.size(), s.present ? 1u : 0u) << "at +" << s.after;
        if (s.present) {
            EXPECT_EQ(marks[0].state, s.state) << "at +" << s.after;
            if (s.state == FlowMark::Faded) {
                // The fade counts from the moment the hold ran out, not from the book that noticed
                // it. That book came 1 ms later here, and with sparse books it could come much
                // later.
                EXPECT_EQ(marks[0].fadeStartMs, lastCycle + cfg.ibHoldMs);
            }
        }
    }
}

// Best bid 100 falls to 98.5 (six ticks); the bid levels 98.75..100 each had 10.
class DomFlowStopRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Nine levels from 100 down to 98. Sweeping the top six leaves 98.5, 98.25 and 98, so the
        // side never empties and the best bid lands on 98.5.
        for (int i = 0; i <= 8; ++i)
            sim.bids[100.0 - i * 0.25] = 10;
        sim.bookAt(t0);
    }

    // Prints fill `filled` of the swept levels from the top; the rest empty unprinted.
    void sweep(int filled)
    {
        // The trades fall between the two books, while the levels are still shown, so they count
        // as fills. The levels then disappear together in a single book.
        sim.now = t0 + 50;
        for (int i = 0; i < filled; ++i)
            sim.sell(100.0 - i * 0.25, 10);
        for (int i = 0; i < 6; ++i)
            sim.bids.erase(100.0 - i * 0.25);
        sim.bookAt(t0 + 100);
    }

    FlowSim sim;
    const int64_t t0 = 2'000'000;
};

TEST_F(DomFlowStopRunTest, ConfirmsOnTheThirdBookThatShowsIt)
{
    // This is the first of the three books that have to show the run; those at +200 and +300
    // repeat it unchanged.
    sweep(2);
    EXPECT_FALSE(sim.detector.hasMarks());
    EXPECT_TRUE(sim.detector.bidTracker().active);
    sim.bookAt(t0 + 200);
    EXPECT_FALSE(sim.detector.hasMarks());
    sim.bookAt(t0 + 300);

    ASSERT_EQ(sim.detector.marks().size(), 1u);
    const FlowMark& mark = sim.detector.marks().front();
    EXPECT_STREQ(flowMarkCode(mark), "SR");
    EXPECT_EQ(mark.state, FlowMark::Confirmed);
    EXPECT_TRUE(mark.isBid);
    EXPECT_DOUBLE_EQ(mark.price1, 98.5);
    EXPECT_DOUBLE_EQ(mark.price2, 100.0);
    EXPECT_EQ(mark.count, 6);
    // Two of the six emptied levels traded their full 10 and four had no print, so the pulled
    // share is 4 / 6.
    EXPECT_DOUBLE_EQ(mark.ratio, 4.0 / 6.0);
    // The mark is dated by the book that last extended the run, not by the later one that
    // confirmed it.
    EXPECT_EQ(mark.timeMs, t0 + 100);
    EXPECT_FALSE(sim.detector.askTracker().active);
}

TEST_F(DomFlowStopRunTest, OneTickBounceClearsAnUnconfirmedTracker)
{
    // The best bid drops two ticks to 99.5, which is enough to start the tracker but not to
    // confirm a run.
    sim.bids.erase(100.0);
    sim.bids.erase(99.75);
    sim.bookAt(t0 + 100);
    ASSERT_TRUE(sim.detector.bidTracker().active);
    sim.bids[99.75] = 10; // one tick under the window's high
    sim.bookAt(t0 + 200);
    EXPECT_FALSE(sim.detector.bidTracker().active);
    EXPECT_EQ(sim.detector.bidTracker().samples, 0);
}

TEST_F(DomFlowStopRunTest, ConfirmedTrackerSurvivesAOneTickBounce)
{
    sweep(2);
    sim.bookAt(t0 + 200);
    sim.bookAt(t0 + 300);
    ASSERT_TRUE(sim.detector.bidTracker().confirmed);
    // Puts back 98.75 to 99.75. The same bounce clears an unconfirmed tracker, but a confirmed one
    // lives on until its hold and fade have passed.
    for (int i = 1; i <= 5; ++i)
        sim.bids[98.5 + i * 0.25] = 10; // back to 99.75: one tick under the high
    sim.bookAt(t0 + 400);
    EXPECT_TRUE(sim.detector.bidTracker().active);
    EXPECT_TRUE(sim.detector.hasMarks());
}

TEST_F(DomFlowStopRunTest, ConfirmedFadesAfterHoldAndGoesAfterFade)
{
    sweep(2);
    sim.bookAt(t0 + 200);
    sim.bookAt(t0 + 300);
    // The later books showed no new low, so the hold still counts from the sweep at t0 + 100.
    const int64_t extended = t0 + 100;
    const DomFlowConfig cfg;

    struct Step {
        int64_t after;
        bool present;
        uint8_t state;
    };
    const Step steps[] = {
        {cfg.srHoldMs, true, FlowMark::Confirmed},
        {cfg.srHoldMs + 1, true, FlowMark::Faded},
        {cfg.srHoldMs + cfg.fadeMs - 1, true, FlowMark::Faded},
        {cfg.srHoldMs + cfg.fadeMs, false, 0},
    };
    for (const Step& s : steps) {
        sim.bookAt(extended + s.after);
        ASSERT_EQ(sim.detector.marks().size(), s.present ? 1u : 0u) << "at +" << s.after;
        if (s.present) {
            EXPECT_EQ(sim.detector.marks()[0].state, s.state) << "at +" << s.after;
            EXPECT_TRUE(sim.detector.marks()[0].isVisible(sim.now, cfg));
        }
    }
    EXPECT_FALSE(sim.detector.bidTracker().active);
}

TEST_F(DomFlowStopRunTest, FormingRunIsGoneAfterTheHold)
{
    sweep(5); // only one level emptied unprinted: 1 of 6 is under the pulled share
    sim.bookAt(t0 + 200);
    sim.bookAt(t0 + 300);
    ASSERT_EQ(sim.detector.marks().size(), 1u);
    EXPECT_EQ(sim.detector.marks()[0].state, FlowMark::Forming);
    EXPECT_EQ(sim.detector.marks()[0].count, 6);

    // A run that only reached forming has no fade: one millisecond past the hold, both the mark
    // and the tracker are gone.
    sim.bookAt(t0 + 100 + DomFlowConfig{}.srHoldMs + 1);
    EXPECT_FALSE(sim.detector.hasMarks());
    EXPECT_FALSE(sim.detector.bidTracker().active);
}

TEST(DomFlowDetectorTest, FadedVisibility)
{
    const DomFlowConfig cfg;
    FlowMark mark;
    mark.state = FlowMark::Faded;
    mark.fadeStartMs = 0;
    EXPECT_FALSE(mark.isVisible(10'000, cfg));
    mark.fadeStartMs = 10'000;
    EXPECT_TRUE(mark.isVisible(10'000 + cfg.fadeMs - 1, cfg));
    EXPECT_FALSE(mark.isVisible(10'000 + cfg.fadeMs, cfg));
    // The fade clock applies to faded marks only, so a forming mark stays visible however late it
    // is asked.
    mark.state = FlowMark::Forming;
    mark.fadeStartMs = 0;
    EXPECT_TRUE(mark.isVisible(10'000'000, cfg));
}

TEST(DomFlowDetectorTest, MarksOrderedByStateThenStrengthAndCapped)
{
    // Builds three icebergs with one, two and three refills. The levels shrink to 10 but are never
    // erased, so the best bid stays at 100 and no stop run mixes with them. The return type is
    // deduced as a value, so the caller gets a copy that outlives the local simulator.
    const auto run = [](int maxMarks) {
        DomFlowConfig cfg;
        cfg.maxMarks = maxMarks;
        FlowSim sim(cfg);
        sim.bids = {{99.5, 100}, {99.75, 100}, {100.0, 100}};
        sim.book();
        sim.icebergCycle(99.5, 90);
        for (int i = 0; i < 2; ++i)
            sim.icebergCycle(99.75, 90);
        for (int i = 0; i < 3; ++i)
            sim.icebergCycle(100.0, 90);
        return sim.detector.marks();
    };

    const auto all = run(8);
    ASSERT_EQ(all.size(), 3u);
    // Three refills confirm and come first; the two forming marks follow with the stronger one
    // ahead, two refills before one.
    EXPECT_EQ(all[0].state, FlowMark::Confirmed);
    EXPECT_DOUBLE_EQ(all[0].price1, 100.0);
    EXPECT_EQ(all[1].count, 2);
    EXPECT_EQ(all[2].count, 1);

    // The cap is applied after ordering, so the mark that drops out is the weakest, the single
    // refill at 99.5.
    const auto capped = run(2);
    ASSERT_EQ(capped.size(), 2u);
    EXPECT_DOUBLE_EQ(capped[0].price1, 100.0);
    EXPECT_DOUBLE_EQ(capped[1].price1, 99.75);
}

TEST(DomFlowDetectorTest, DisablingClearsMarksOnTheNextBook)
{
    FlowSim sim;
    sim.book();
    for (int i = 0; i < 3; ++i)
        sim.icebergCycle(100.0, 90);
    ASSERT_TRUE(sim.detector.hasMarks());

    DomFlowConfig off;
    off.enabled = false;
    sim.detector.setConfig(off);
    // Changing the config leaves the existing marks alone; they go when the next book is
    // processed.
    EXPECT_TRUE(sim.detector.hasMarks());
    sim.bookAt(sim.now + 10);
    EXPECT_FALSE(sim.detector.hasMarks());
}

TEST(DomFlowDetectorTest, LevelMapIsPrunedBackUnderItsCap)
{
    FlowSim sim;
    // 3000 distinct levels, each shown in one book only.
    for (int i = 0; i < 3000; ++i) {
        sim.bids = {{50.0 + i * 0.25, 10}};
        sim.bookAt(1'000'000 + i);
    }
    EXPECT_LE(sim.detector.levelCount(), 2048u);
    // Pruning must spare the level in the current book, here the last one added.
    EXPECT_NE(sim.detector.level(keyOf(50.0 + 2999 * 0.25), true), nullptr);
}

TEST(DomFlowConfigTest, SanitizeClampsEveryField)
{
    DomFlowConfig low;
    low.ibMinRefills = 0;
    low.ibConsumedMult = 0;
    low.ibWindowMs = 0;
    low.ibMinShow = 0;
    low.ibHoldMs = 0;
    low.ibDrawFrac = 0;
    low.ibRefillFrac = 0;
    low.ibRefillGapMs = 0;
    low.ibTradedFrac = 0;
    low.srMinLevels = 0;
    low.srWindowMs = 0;
    low.srPulledPct = 0;
    low.srFilledFrac = 0;
    low.srHoldMs = 0;
    low.fadeMs = 0;
    low.maxMarks = 0;
    low.sanitize();
    // The values are positional, so reordering the fields of DomFlowConfig would shift them
    // without an error wherever the types allow it. The refill floor is written as 0.05 + 0.1
    // because that sum is not the same double as 0.15, and it depends on the clamped draw share.
    // The enabled flag passes through unchanged, as the false in the next case also shows.
    const DomFlowConfig expectedLow{true, 2, 1.5, 2000, 1, 1000, 0.05, 0.05 + 0.1, 250, 0.1, 2, 100, 10, 0.05, 250, 250, 1};
    EXPECT_EQ(low, expectedLow);

    DomFlowConfig high{false, 99, 99, 999999, 1e9, 999999, 5, 5, 999999, 5, 999, 999999, 999, 5, 999999, 999999, 99};
    high.sanitize();
    const DomFlowConfig expectedHigh{false, 20, 20, 300000, 100000, 120000, 0.8, 1, 60000, 1, 100, 30000, 100, 1,
                                     60000, 60000, 32};
    EXPECT_EQ(high, expectedHigh);
}

TEST(DomFlowConfigTest, RefillShareStaysClearOfTheDrawShare)
{
    struct Case {
        const char* name;
        double draw;
        double refill;
        double expectedDraw;
        double expectedRefill;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The draw share is clamped first, to at most 0.8, and the refill share is then raised to at
    // least draw + 0.1 and capped at 1. With 0.95 and 0.5, draw becomes 0.8 and refill 0.9; using
    // the raw 0.95 would put the floor at 1.05, above the cap. NaN needs its own handling because
    // every ordered comparison with it is false.
    const Case cases[] = {
        {"stored 0.85 under 0.8 + 0.1", 0.8, 0.85, 0.8, 0.9},
        {"draw clamped first", 0.95, 0.5, 0.8, 0.9},
        {"refill capped at one", 0.3, 1.5, 0.3, 1.0},
        {"refill raised to draw + 0.1", 0.3, 0.2, 0.3, 0.4},
        {"already clear", 0.4, 0.8, 0.4, 0.8},
        {"unreadable values take the defaults", nan, nan, 0.4, 0.8},
    };
    for (const Case& c : cases) {
        DomFlowConfig cfg;
        cfg.ibDrawFrac = c.draw;
        cfg.ibRefillFrac = c.refill;
        cfg.sanitize();
        EXPECT_DOUBLE_EQ(cfg.ibDrawFrac, c.expectedDraw) << c.name;
        EXPECT_NEAR(cfg.ibRefillFrac, c.expectedRefill, 1e-12) << c.name;
    }
}

TEST(DomFlowConfigTest, SetConfigSanitizes)
{
    DomFlowConfig cfg;
    cfg.maxMarks = 100;
    DomFlowDetector detector;
    detector.setConfig(cfg);
    EXPECT_EQ(detector.config().maxMarks, 32);
}

} // namespace
} // namespace veltrane
