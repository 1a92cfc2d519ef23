// The ladder's repaint cadence as rules on their own: each state's interval, a stale
// book's blink, an idle ladder's silence, and the rebuild gap while the view moves.
#include "dom/DomFramePacing.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// A fixed clock: the cases give ages as offsets from it, so no result depends on when the test
// runs.
constexpr int64_t kPacingNowMs = 1'750'000'000'000;

// A ladder with nothing to repaint for, whose interval is 0. Each case starts from it and sets
// only what it is about, so a changed interval can be put down to that.
DomFramePacing::State pacingIdle()
{
    DomFramePacing::State s;
    s.nowMs = kPacingNowMs;
    s.rowHeight = 12;
    return s;
}

TEST(DomFramePacingTest, EachStateHasItsInterval)
{
    struct Case {
        const char* name;
        void (*set)(DomFramePacing::State&);
        int interval;
    };
    // The interval grows as things age: a print 1 s old asks for 33 ms, one 10 s old for 100, one
    // 30 s old for nothing. A book goes the other way: fresh it asks for nothing, at 6 s it asks
    // for 500 and at 40 s for 1000.
    const Case cases[] = {
        {"idle", [](DomFramePacing::State&) {}, 0},
        {"owed soon, settled", [](DomFramePacing::State& s) { s.repaintSoon = true; }, 16},
        {"owed soon while scrolling", [](DomFramePacing::State& s) { s.repaintSoon = true; s.scrollFrac = 0.5; }, 33},
        {"owed soon on the GPU", [](DomFramePacing::State& s) { s.repaintSoon = true; s.scrollFrac = 0.5; s.gpuCanvas = true; }, 16},
        {"fresh print", [](DomFramePacing::State& s) { s.lastTradeMs = s.nowMs - 1000; }, 33},
        {"recent print", [](DomFramePacing::State& s) { s.lastTradeMs = s.nowMs - 10000; }, 100},
        {"old print", [](DomFramePacing::State& s) { s.lastTradeMs = s.nowMs - 30000; }, 0},
        {"click flash", [](DomFramePacing::State& s) { s.clickFlashMs = s.nowMs - 1000; }, 33},
        {"refusal banner", [](DomFramePacing::State& s) { s.refusedAtMs = s.nowMs - 1700; }, 33},
        {"basket animating", [](DomFramePacing::State& s) { s.animateUntilMs = s.nowMs + 1; }, 33},
        {"profile changed", [](DomFramePacing::State& s) { s.profileChangedSinceSnapshot = true; }, 100},
        {"stale book", [](DomFramePacing::State& s) { s.hasBook = true; s.lastBookMs = s.nowMs - 6000; }, 500},
        {"very stale book", [](DomFramePacing::State& s) { s.hasBook = true; s.lastBookMs = s.nowMs - 40000; }, 1000},
        {"fresh book", [](DomFramePacing::State& s) { s.hasBook = true; s.lastBookMs = s.nowMs - 1000; }, 0},
    };
    for (const Case& c : cases) {
        DomFramePacing::State s = pacingIdle();
        c.set(s);
        EXPECT_EQ(DomFramePacing::intervalMs(s), c.interval) << c.name;
    }
}

TEST(DomFramePacingTest, RebuildsWhileMovingAreBoundedByTheirCost)
{
    struct Case {
        const char* name;
        bool dragging;
        bool recentScroll;
        bool unscrolled;
        int64_t lastCostMs;
        int64_t gap;
    };
    // A cheap rebuild of 5 ms leaves the gap to the kind of movement: 50, 80 or 200. A rebuild of
    // 40 ms lifts the scroll's 50 to 120, three times its cost, so slow rebuilds cannot take up
    // all the time while the view moves.
    const Case cases[] = {
        {"scroll animating", false, false, false, 5, 50},   {"drag", true, false, false, 5, 80},
        {"recent wheel", false, true, true, 5, 80},         {"active at rest", false, false, true, 5, 200},
        {"an expensive rebuild", false, false, false, 40, 120},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DomFramePacing::rebuildGapMs(c.dragging, c.recentScroll, c.unscrolled, c.lastCostMs), c.gap)
            << c.name;
}

} // namespace
} // namespace veltrane
