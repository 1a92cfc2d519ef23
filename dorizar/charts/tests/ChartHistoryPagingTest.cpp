/*
 * Checks when a chart asks for more history: the regular poll, the stale refresh, the older pages
 * and the jump to a date. The paging decides from the times passed in and holds the state between
 * calls: the page in flight, the page last asked for, a failed page, whether history is exhausted,
 * and the jump with its remaining attempts. followOlder and nextJumpStep hand out a page and mark
 * it in flight; noteOlderResult, settle or endOlderWait then report how it went. Bar times and the
 * clock are in milliseconds, page bounds in seconds, so 1'000'000 and 1000 name the same bound.
 */
#include "charts/ChartHistoryPaging.h"

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

constexpr int64_t kPagingMinuteMs = 60'000;
// This moment is 20 seconds past a full minute, so it is not itself a bar's opening, and it
// divides evenly by 1000, so turning it into a page bound loses nothing.
constexpr int64_t kPagingT0 = 1'700'000'000'000;
// The paging calls take the timeframe in seconds, while takePoll takes it in milliseconds.
constexpr int64_t kPagingMinuteSec = 60;
using Step = ChartHistoryPaging::JumpStep;

TEST(ChartHistoryPagingTest, APollIsTakenOnceWhenDueAndTheStaleRequestOnceEvery30Seconds)
{
    ChartHistoryPaging paging;
    EXPECT_TRUE(paging.takePoll(kPagingT0, kPagingMinuteMs, 0)) << "the first poll is always due";
    EXPECT_FALSE(paging.takePoll(kPagingT0 + 1, kPagingMinuteMs, 5)) << "taken: not due again at once";
    // The bar that opens 1.5 s after the next minute.
    const int64_t nextBar = ((kPagingT0 - 1500) / kPagingMinuteMs + 1) * kPagingMinuteMs + 1500;
    // The division rounds down to the running minute, and one is added for the next. kPagingT0 is
    // 20 s into its minute, so the next minute is 40 s away and nextBar is kPagingT0 + 41'500. The
    // poll is due exactly then, not a millisecond before.
    EXPECT_FALSE(paging.takePoll(nextBar - 1, kPagingMinuteMs, 0));
    EXPECT_TRUE(paging.takePoll(nextBar, kPagingMinuteMs, 0));
    EXPECT_FALSE(paging.takePoll(nextBar + 1000, kPagingMinuteMs, 0));

    // A timeframe of length 0 has no next bar to wait for, so the poll falls back to a fixed gap
    // of 2000 ms, due at the gap itself.
    ChartHistoryPaging tickBars;
    EXPECT_TRUE(tickBars.takePoll(kPagingT0, 0, 0));
    EXPECT_FALSE(tickBars.takePoll(kPagingT0 + 1999, 0, 0));
    EXPECT_TRUE(tickBars.takePoll(kPagingT0 + 2000, 0, 0));

    ChartHistoryPaging stale;
    EXPECT_TRUE(stale.takeStaleRefresh(kPagingT0, {}));
    // Unlike the poll, this gap must be exceeded: 30'000 ms is still too soon and 30'001 is
    // enough. The refresh taken then starts a new wait.
    EXPECT_FALSE(stale.takeStaleRefresh(kPagingT0 + 30'000, {}));
    EXPECT_TRUE(stale.takeStaleRefresh(kPagingT0 + 30'001, {}));
    EXPECT_FALSE(stale.takeStaleRefresh(kPagingT0 + 30'002, {}));
}

TEST(ChartHistoryPagingTest, OnlyAChartTheHistorySourceFeedsAsksForAStaleRefresh)
{
    using State = ChartHistoryPaging::StaleState;
    struct Case {
        const char* name;
        State state;
        bool asks;
    };
    // The last flag must be true and the other three false for a refresh; a state made with no
    // values asks, so those are its defaults. Each refused case turns one flag the wrong way.
    const std::vector<Case> cases = {
        {"closed bars of a symbol", State{}, true},
        {"live bars", State{true, false, false, true}, false},
        {"still loading", State{false, true, false, true}, false},
        {"a replay", State{false, false, true, true}, false},
        {"no symbol", State{false, false, false, false}, false},
    };
    for (const Case& k : cases) {
        ChartHistoryPaging paging;
        EXPECT_EQ(paging.takeStaleRefresh(kPagingT0, k.state), k.asks) << k.name;
        // 30'000 ms is still within the gap of a refresh that was taken, so the second call is
        // refused exactly when the first was granted. After a refused first call no time is on
        // record, and the second one asks.
        EXPECT_EQ(paging.takeStaleRefresh(kPagingT0 + 30'000, {}), !k.asks)
            << k.name << ": a refresh refused is not noted";
    }
}

TEST(ChartHistoryPagingTest, OneOlderPageIsInFlightUntilOlderBarsArriveOrTheWaitEnds)
{
    ChartHistoryPaging paging;
    ASSERT_TRUE(paging.olderAllowed(1000, kPagingT0, kPagingMinuteSec));
    EXPECT_FALSE(paging.olderAllowed(1000, kPagingT0, 0)) << "a timeframe without a length pages nothing";
    paging.noteOlderRequested(1000);
    EXPECT_TRUE(paging.isOlderInFlight());
    // Page 900 was never asked for, so only the page in flight can be the reason for the refusal.
    EXPECT_FALSE(paging.olderAllowed(900, kPagingT0, kPagingMinuteSec)) << "one page at a time";

    // The page was bounded at 1000 s, which is 1'000'000 ms. A first bar at that very time was
    // already loaded, so only a smaller time, from 999'999 down, counts as older.
    paging.settle(1'000'000);
    EXPECT_TRUE(paging.isOlderInFlight()) << "bars from the page's own bound are not older";
    paging.settle(999'999);
    EXPECT_FALSE(paging.isOlderInFlight());
    EXPECT_FALSE(paging.olderAllowed(1000, kPagingT0, kPagingMinuteSec)) << "the same page is not asked for twice";
    EXPECT_TRUE(paging.olderAllowed(900, kPagingT0, kPagingMinuteSec));

    paging.noteOlderRequested(900);
    // A positive result only tells how many bars were added. The wait goes on until settle sees an
    // older first bar or endOlderWait is called.
    paging.noteOlderResult(25, kPagingT0);
    EXPECT_TRUE(paging.isOlderInFlight()) << "added bars end the wait only once they are seen";
    paging.endOlderWait();
    EXPECT_FALSE(paging.isOlderInFlight());
}

TEST(ChartHistoryPagingTest, AFailedPageWaitsTheRetryGapAndAnEmptyOneEndsThePaging)
{
    ChartHistoryPaging paging;
    paging.noteOlderRequested(1000);
    // A negative result means the page failed. It ends the wait and clears the last page asked
    // for, since otherwise the rule against asking for the same page twice would block the retry
    // for good.
    paging.noteOlderResult(-1, kPagingT0);
    EXPECT_FALSE(paging.isOlderInFlight());
    EXPECT_EQ(paging.lastOlderSec(), 0);
    // The gap is 2000 ms from the failure and holds back only the page that failed; a page with
    // another bound may go at once.
    struct Case {
        const char* name;
        qint64 beforeSec;
        int64_t at;
        bool allowed;
    } cases[] = {
        {"same page at once", 1000, kPagingT0, false},
        {"same page within the gap", 1000, kPagingT0 + 1999, false},
        {"same page after the gap", 1000, kPagingT0 + 2000, true},
        {"another page at once", 900, kPagingT0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(paging.olderAllowed(c.beforeSec, c.at, kPagingMinuteSec), c.allowed) << c.name;
        // waitsForRetry must name the retry gap as the reason and nothing else: true for page 1000
        // while it is refused, false once the gap is over and for page 900.
        EXPECT_EQ(paging.waitsForRetry(c.beforeSec, c.at), c.beforeSec == 1000 && !c.allowed) << c.name;
    }
    // The delay is the failure time plus 2000 ms less the present time. After 500 ms it is 1500;
    // after 9000 ms the sum would be -7000 and is raised to 1.
    EXPECT_EQ(paging.retryDelayMs(kPagingT0), 2000);
    EXPECT_EQ(paging.retryDelayMs(kPagingT0 + 500), 1500);
    EXPECT_EQ(paging.retryDelayMs(kPagingT0 + 9000), 1) << "never 0, never negative";

    paging.noteOlderRequested(800);
    paging.noteOlderResult(0, kPagingT0);
    EXPECT_TRUE(paging.isExhausted());
    // Another page, ten seconds on, so neither the same-page rule nor the retry gap applies: an
    // empty page has ended the paging.
    EXPECT_FALSE(paging.olderAllowed(700, kPagingT0 + 10'000, kPagingMinuteSec));
    paging.resetPaging();
    EXPECT_FALSE(paging.isExhausted());
    EXPECT_TRUE(paging.olderAllowed(1000, kPagingT0, kPagingMinuteSec)) << "a new start forgets the failed page";
}

TEST(ChartHistoryPagingTest, AJumpNeedsAStartAfterTheEpochAndAnEndNotBeforeIt)
{
    // A refused jump leaves no jump and no attempts behind. A start of exactly 0 is refused, an
    // end equal to the start is accepted, and negative attempts are raised to 0 without refusing
    // the jump.
    struct Case {
        const char* name;
        int64_t start, end;
        int attempts;
        bool taken;
        int expectAttempts;
    } cases[] = {
        {"a day", kPagingT0, kPagingT0 + 86'399'999, 8, true, 8},
        {"one instant", kPagingT0, kPagingT0, 8, true, 8},
        {"end before start", kPagingT0, kPagingT0 - 1, 8, false, 0},
        {"at the epoch", 0, kPagingT0, 8, false, 0},
        {"before the epoch", -5, kPagingT0, 8, false, 0},
        {"negative attempts", kPagingT0, kPagingT0 + 1, -3, true, 0},
    };
    for (const Case& c : cases) {
        ChartHistoryPaging paging;
        EXPECT_EQ(paging.startJump(c.start, c.end, c.attempts), c.taken) << c.name;
        EXPECT_EQ(paging.hasJump(), c.taken) << c.name;
        EXPECT_EQ(paging.jumpAttemptsLeft(), c.expectAttempts) << c.name;
    }
    ChartHistoryPaging paging;
    paging.startJump(kPagingT0, kPagingT0 + 1000, 8);
    // The end shown is the earlier of the jump's end and the newest bar, so the view does not run
    // past the data. A newest bar of 0 stands for no bars and must not win that comparison.
    EXPECT_EQ(paging.jumpShowEndMs(kPagingT0 + 500), kPagingT0 + 500) << "the newest bar comes first";
    EXPECT_EQ(paging.jumpShowEndMs(kPagingT0 + 5000), kPagingT0 + 1000);
    EXPECT_EQ(paging.jumpShowEndMs(0), kPagingT0 + 1000) << "no bars";
}

TEST(ChartHistoryPagingTest, AJumpOutsideTheLoadedBarsFailsWaitsRetriesOrPagesOlder)
{
    // The loaded bars run from kPagingT0 to kPagingT0 + 1 day; the jump is to a day before them.
    constexpr int64_t kFirst = kPagingT0;
    constexpr int64_t kLast = kPagingT0 + 86'400'000;
    constexpr int64_t kJump = kPagingT0 - 5 * 86'400'000;
    // Only RequestOlder spends an attempt, taking 3 to 2. Both failures drop the jump but leave
    // the attempts as they were; Wait and RetryLater keep the jump for a later call.
    struct Case {
        const char* name;
        // The setups capture nothing, so they convert to a plain function pointer. They can still
        // read kFirst because it is constexpr.
        void (*setUp)(ChartHistoryPaging&);
        int64_t jump;
        int64_t timeframeSec;
        Step expected;
        bool keepsJump;
        int attemptsAfter;
    } cases[] = {
        {"newer than the last bar", [](ChartHistoryPaging&) {}, kLast + 1, kPagingMinuteSec, Step::FailNewer, false, 3},
        {"pages older", [](ChartHistoryPaging&) {}, kJump, kPagingMinuteSec, Step::RequestOlder, true, 2},
        {"history exhausted", [](ChartHistoryPaging& p) { p.noteOlderResult(0, kPagingT0); }, kJump, kPagingMinuteSec,
         Step::FailPast, false, 3},
        {"timeframe without a length", [](ChartHistoryPaging&) {}, kJump, 0, Step::FailPast, false, 3},
        {"a page in flight", [](ChartHistoryPaging& p) { p.noteOlderRequested(1); }, kJump, kPagingMinuteSec, Step::Wait,
         true, 3},
        {"that page asked for last", [](ChartHistoryPaging& p) { p.noteOlderRequested(kFirst / 1000); p.endOlderWait(); },
         kJump, kPagingMinuteSec, Step::Wait, true, 3},
        {"that page failed just now",
         [](ChartHistoryPaging& p) {
             p.noteOlderRequested(kFirst / 1000);
             p.noteOlderResult(-1, kPagingT0);
         },
         kJump, kPagingMinuteSec, Step::RetryLater, true, 3},
    };
    for (const Case& c : cases) {
        ChartHistoryPaging paging;
        // The setup comes before startJump, so these cases also rely on startJump keeping the page
        // in flight, the failed page and the exhausted mark.
        c.setUp(paging);
        ASSERT_TRUE(paging.startJump(c.jump, c.jump + 86'399'999, 3)) << c.name;
        // 100 ms after kPagingT0 is still inside the 2000 ms gap of the page that failed then,
        // hence RetryLater.
        EXPECT_EQ(paging.nextJumpStep(kFirst, kLast, c.timeframeSec, kPagingT0 + 100), c.expected) << c.name;
        EXPECT_EQ(paging.hasJump(), c.keepsJump) << c.name;
        EXPECT_EQ(paging.jumpAttemptsLeft(), c.attemptsAfter) << c.name;
    }

    ChartHistoryPaging spent;
    spent.startJump(kJump, kJump + 1, 1);
    EXPECT_EQ(spent.nextJumpStep(kFirst, kLast, kPagingMinuteSec, kPagingT0), Step::RequestOlder);
    spent.noteOlderRequested(kFirst / 1000);
    spent.noteOlderResult(25, kPagingT0);
    spent.endOlderWait();
    // The first bar has moved back by a minute, so the next page would be a new one. With the old
    // bound the answer could be Wait, because that page was asked for last; now only the spent
    // attempt is left as a reason to fail.
    EXPECT_EQ(spent.nextJumpStep(kFirst - kPagingMinuteMs, kLast, kPagingMinuteSec, kPagingT0), Step::FailPast)
        << "the last attempt is spent";
    EXPECT_EQ(spent.jumpAttemptsLeft(), 0);
}

TEST(ChartHistoryPagingTest, AnIngestRebuildsTheCompareOrTheChartOnlyForItsSymbolAndTimeframe)
{
    // An ES chart kept under "5m", comparing NQ unless the case says none.
    struct Case {
        const char* name;
        const char* symbol;
        const char* timeframeKey;
        const char* compareSymbol;
        bool compare;
        bool own;
    };
    const Case cases[] = {
        {"the chart's own symbol", "ES", "5m", "NQ", false, true},
        {"its own symbol in another case", "es", "5m", "NQ", false, true},
        {"the compare symbol", "nq", "5m", "NQ", true, false},
        {"another timeframe", "ES", "1m", "NQ", false, false},
        {"the compare symbol at another timeframe", "NQ", "15m", "NQ", false, false},
        {"a symbol the chart does not show", "CL", "5m", "NQ", false, false},
        {"no compare symbol: an empty symbol is no match", "", "5m", "", false, false},
    };
    for (const Case& k : cases) {
        const ChartHistoryPaging::Arrival arrival = ChartHistoryPaging::arrival(
            QString::fromLatin1(k.symbol), QString::fromLatin1(k.timeframeKey), QStringLiteral("ES"),
            QStringLiteral("5m"), QString::fromLatin1(k.compareSymbol));
        EXPECT_EQ(arrival.compare, k.compare) << k.name;
        EXPECT_EQ(arrival.own, k.own) << k.name;
    }
}

TEST(ChartHistoryPagingTest, AJumpDateStartsAtMidnightInTheDisplayZone)
{
    // Exchange time: Eastern standard time is UTC-5, daylight time UTC-4.
    struct Case {
        const char* name;
        QDate date;
        int64_t startSec;
    };
    const Case cases[] = {
        {"standard time", QDate(2026, 3, 3), 1772514000},
        {"the Sunday clocks go forward", QDate(2026, 3, 8), 1772946000},
        {"daylight time", QDate(2026, 3, 9), 1773028800},
        {"the Sunday clocks go back", QDate(2026, 11, 1), 1793505600},
        {"standard time again", QDate(2026, 11, 2), 1793595600},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChartHistoryPaging::displayMidnightSec(c.date), c.startSec) << c.name;
}

TEST(ChartHistoryPagingTest, TheLayoutAsksForTheOlderPageOnlyFromAMovedViewAtTheOldestBar)
{
    constexpr int64_t kFirstMs = 1'000'000;
    // followOlder returns the bound of the page to ask for in seconds, or 0 for none. Each refused
    // case changes one condition of the first.
    struct Case {
        const char* name;
        uint64_t viewFirstBar;
        bool userView;
        bool ownerFed;
        qint64 asked;
    } const cases[] = {
        {"a moved view at bar 0", 0, true, false, kFirstMs / 1000},
        {"the automatic first layout", 0, false, false, 0},
        {"a moved view past bar 0", 1, true, false, 0},
        {"bars the owner feeds", 0, true, true, 0},
    };
    for (const Case& k : cases) {
        ChartHistoryPaging paging;
        paging.setOwnerFed(k.ownerFed);
        EXPECT_EQ(paging.followOlder(kFirstMs, k.viewFirstBar, k.userView, kPagingT0, kPagingMinuteSec), k.asked)
            << k.name;
        // The oldest bar is noted whether or not a page is asked for.
        EXPECT_EQ(paging.oldestLoadedMs(), kFirstMs) << k.name;
    }
    ChartHistoryPaging none;
    EXPECT_EQ(none.followOlder(0, 0, true, kPagingT0, kPagingMinuteSec), 0) << "no bars, no page";
    EXPECT_EQ(none.oldestLoadedMs(), 0);
}

TEST(ChartHistoryPagingTest, ThePageInFlightEndsOnceOlderBarsComeOrTheViewLeavesTheOldestBars)
{
    constexpr int64_t kFirstMs = 1'000'000;
    ChartHistoryPaging paging;
    ASSERT_EQ(paging.followOlder(kFirstMs, 0, true, kPagingT0, kPagingMinuteSec), kFirstMs / 1000);
    paging.noteOlderRequested(kFirstMs / 1000);
    EXPECT_EQ(paging.followOlder(kFirstMs, 0, true, kPagingT0, kPagingMinuteSec), 0) << "one page at a time";
    // A page is asked for only at bar 0, but the wait is not given up until the view is
    // kLeftOldestBars away. The margin keeps a small move from dropping a page that is still on
    // its way.
    EXPECT_EQ(paging.followOlder(kFirstMs, ChartHistoryPaging::kLeftOldestBars - 1, true, kPagingT0,
                                 kPagingMinuteSec), 0);
    EXPECT_TRUE(paging.isOlderInFlight()) << "still near the oldest bars";
    // The first bar is unchanged, so it is the view's position alone that ends the wait.
    paging.followOlder(kFirstMs, ChartHistoryPaging::kLeftOldestBars, true, kPagingT0, kPagingMinuteSec);
    EXPECT_FALSE(paging.isOlderInFlight()) << "the view left the oldest bars";

    paging.noteOlderRequested(900);
    // The page was bounded at 900'000 ms, so a first bar at 899'999 is just older. The view stands
    // at bar 5 because at bar 0 the same call could put the next page in flight and hide that this
    // one had ended.
    paging.followOlder(899'999, 5, true, kPagingT0, kPagingMinuteSec);
    EXPECT_FALSE(paging.isOlderInFlight()) << "older bars came";
    EXPECT_EQ(paging.oldestLoadedMs(), 899'999);
}

TEST(ChartHistoryPagingTest, APageThePagingAsksForIsInFlightFromThatMoment)
{
    constexpr int64_t kFirstMs = 1'000'000;
    ChartHistoryPaging layout;
    ASSERT_EQ(layout.followOlder(kFirstMs, 0, true, kPagingT0, kPagingMinuteSec), kFirstMs / 1000);
    // noteOlderRequested is not called here: followOlder has marked the page itself, so a second
    // layout before the request goes out cannot ask again.
    EXPECT_TRUE(layout.isOlderInFlight());
    EXPECT_EQ(layout.lastOlderSec(), kFirstMs / 1000);
    EXPECT_EQ(layout.followOlder(kFirstMs, 0, true, kPagingT0, kPagingMinuteSec), 0) << "one page at a time";

    constexpr int64_t kFirst = kPagingT0;
    constexpr int64_t kJump = kPagingT0 - 5 * 86'400'000;
    ChartHistoryPaging jump;
    ASSERT_TRUE(jump.startJump(kJump, kJump + 1, 3));
    // The same holds for a jump: the step that returns RequestOlder marks the page and spends the
    // attempt, 3 to 2, and the repeated call only waits.
    ASSERT_EQ(jump.nextJumpStep(kFirst, kFirst + 86'400'000, kPagingMinuteSec, kPagingT0), Step::RequestOlder);
    EXPECT_TRUE(jump.isOlderInFlight());
    EXPECT_EQ(jump.lastOlderSec(), kFirst / 1000);
    EXPECT_EQ(jump.nextJumpStep(kFirst, kFirst + 86'400'000, kPagingMinuteSec, kPagingT0), Step::Wait);
    EXPECT_EQ(jump.jumpAttemptsLeft(), 2) << "waiting for the page spends no attempt";
}

TEST(ChartHistoryPagingTest, AResetDropsTheScheduledJumpRetry)
{
    ChartHistoryPaging paging;
    int retries = 0;
    paging.noteOlderRequested(1000);
    paging.noteOlderResult(-1, kPagingT0);
    // The page failed at kPagingT0, so 1500 ms of its retry gap remain at this moment. The
    // callback holds a reference to the local counter and must not run after the test has
    // returned.
    paging.scheduleJumpRetry(kPagingT0 + 500, [&retries] { ++retries; });
    EXPECT_TRUE(paging.isJumpRetryScheduled());
    paging.resetPaging();
    EXPECT_FALSE(paging.isJumpRetryScheduled());
    EXPECT_EQ(retries, 0);
}

} // namespace
} // namespace veltrane
