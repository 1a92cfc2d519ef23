// The session VWAP seed: the session start of a moment, the walk back to it in 15-minute
// windows, the one-at-a-time seed slot, its endings and the restart at the session boundary.
#include "DomTestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTest>
#include <QTimeZone>

namespace veltrane::testing_support {
namespace {

// Requests walk backwards in spans of this length, and the oldest is cut at the session start.
// With now 1,800,000 ms into the session and the 2000 ms overlap taken off, the first covers
// 898,000 to 1,798,000 and the second 0 to 898,000.
constexpr int64_t kSeedWindowMs = 900'000;
// The seed's newest edge lies this far before now. Prints later than that edge belong to the live
// feed, so folding them from history too would count them twice.
constexpr int64_t kSeedOverlapMs = 2000;

// The named zone applies the offset of the date itself: 18:00 is 22:00 UTC on 10 March 2026 but
// 23:00 UTC in January. A fixed offset would put one of them an hour out.
int64_t seedNewYorkMs(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone(QByteArrayLiteral("America/New_York")))
        .toMSecsSinceEpoch();
}

// 30 minutes into the session of 10 March 2026 (New York already on summer time).
const int64_t kSeedSessionStart = seedNewYorkMs(2026, 3, 10, 18, 0);
// Half an hour gives exactly two requests, which the tests below rely on when they answer twice to
// finish a seed.
const int64_t kSeedNow = kSeedSessionStart + 30 * 60'000;

class DomSessionSeedTest : public DomFixture {
protected:
    void SetUp() override
    {
        // The base set-up runs first, so that a clock pinned during it cannot outlast the reset to
        // 0 that follows.
        DomFixture::SetUp();
        // A pinned depth clock is the harness's: the seed stays off under it.
        setDepthClockMs(0);
    }

    // A ladder loaded on "NQ" (not its default symbol) with fake fetchers for the backfill and the seed, its seed clock at now.
    std::unique_ptr<DomV2Window> seedingLadder(FakeTickFetcher*& seed, int64_t now = kSeedNow,
                                               const char* symbol = "NQ")
    {
        auto window = makeWindow(true);
        window->setHistoricalTickFetcher(new FakeTickFetcher);
        seed = new FakeTickFetcher;
        window->setSeedTickFetcher(seed);
        // The fetchers and the clock go in before the symbol, because setting the symbol is what
        // starts the seed: callers expect a request as soon as this helper returns. The clock
        // holds its own copy of now, so it does not depend on this call's parameter.
        window->setSeedClock([now] { return now; });
        window->setSymbol(QString::fromLatin1(symbol));
        return window;
    }

    // Lives as long as the fixture, so each test here starts signed in. Without a token the seed
    // would stay idle and no request would be made.
    ScopedSessionToken token_{QStringLiteral("token")};
};

TEST_F(DomSessionSeedTest, SessionStartsAtSixInTheEveningNewYorkTime)
{
    struct Case {
        const char* name;
        int64_t at;
        int64_t start;
    };
    // The spring change of 2026 falls on 8 March at 02:00. From 18:00 on the 7th to noon on the
    // 8th is therefore 17 real hours, and counting back 18 would land on 17:00.
    const Case cases[] = {
        {"a minute before six: the day before", seedNewYorkMs(2026, 3, 10, 17, 59), seedNewYorkMs(2026, 3, 9, 18, 0)},
        {"six sharp: the same day", seedNewYorkMs(2026, 3, 10, 18, 0), seedNewYorkMs(2026, 3, 10, 18, 0)},
        {"after midnight: the evening before", seedNewYorkMs(2026, 3, 11, 2, 30), seedNewYorkMs(2026, 3, 10, 18, 0)},
        {"winter time", seedNewYorkMs(2026, 1, 15, 9, 30), seedNewYorkMs(2026, 1, 14, 18, 0)},
        {"across the spring change", seedNewYorkMs(2026, 3, 8, 12, 0), seedNewYorkMs(2026, 3, 7, 18, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DomSessionSeed::sessionStartFor(c.at), c.start) << c.name;
}

// Two ticks of size 2 survive the filters, one from each window, so the VWAP is (5000 × 2 + 5010 ×
// 2) / 4 = 5005. The rejected ticks have a time outside the seed span, a price of zero or a
// negative size; any of them folded in would show in the average or as a third price in the
// profile.
TEST_F(DomSessionSeedTest, WalksBackInWindowsToTheSessionStartAndFoldsOnlyTheSeedSpan)
{
    FakeTickFetcher* seed = nullptr;
    auto window = seedingLadder(seed);
    const int64_t end = kSeedNow - kSeedOverlapMs;
    ASSERT_EQ(seed->requests.size(), 1u);
    EXPECT_EQ(seed->requests[0].fromMs, end - kSeedWindowMs);
    EXPECT_EQ(seed->requests[0].toMs, end);
    // State 1 is a seed under way, 2 one that reached the session start with data, 3 one that
    // ended with part of the session, 4 one that found nothing and 0 an idle one.
    EXPECT_EQ(window->parts().sessionSeed.state(), 1);
    EXPECT_TRUE(window->parts().sessionSeed.holdsSlot());

    seed->answer({{end - 1000, 5000.0, 2, true},
                  // Inside the live prints' span: not the seed's.
                  {kSeedNow - 1000, 9000.0, 50, true},
                  {end - 5000, 0.0, 3, true},
                  {end - 6000, 5002.0, -1, false}});
    ASSERT_EQ(seed->requests.size(), 2u);
    // A full window would begin 2000 ms before the session, so the lower edge is clamped to the
    // session start. The upper edge is the previous window's lower edge, which leaves no gap.
    EXPECT_EQ(seed->requests[1].fromMs, kSeedSessionStart);
    EXPECT_EQ(seed->requests[1].toMs, end - kSeedWindowMs);

    seed->answer({{kSeedSessionStart + 10, 5010.0, 2, false},
                  // Before the session: yesterday's.
                  {kSeedSessionStart - 10, 1.0, 100, false}});
    EXPECT_EQ(window->parts().sessionSeed.state(), 2);
    // The slot is given up on finishing; a seed that kept it would block the other ladders waiting
    // for it.
    EXPECT_FALSE(window->parts().sessionSeed.holdsSlot());
    EXPECT_EQ(window->parts().sessionSeed.coveredFromMs(), kSeedSessionStart);
    EXPECT_DOUBLE_EQ(window->parts().prints.sessionVwap(), 5005.0);
    const QMap<int64_t, DomBuySell> profile = window->deltaView();
    ASSERT_EQ(profile.size(), 2);
    EXPECT_DOUBLE_EQ(profile.value(ladderPriceKey(5000.0)).buy, 2);
    EXPECT_DOUBLE_EQ(profile.value(ladderPriceKey(5010.0)).sell, 2);
}

// Shut, the seed reads up to the end of the ladder's own market's last session: a future's
// Friday close at a weekend, Frankfurt's 22:00 for the DAX future; a perpetual trades on.
TEST_F(DomSessionSeedTest, TheSeedEndsWhereTheLaddersOwnMarketLastTraded)
{
    // All dates are in January 2027, where the 8th is a Friday, the 9th a Saturday and the 5th a
    // Tuesday. At noon on Saturday the NQ seed therefore ends 19 hours back, at Friday 17:00, less
    // the overlap.
    const auto in = [](const char* zone, int day, int hour, int minute) {
        return QDateTime(QDate(2027, 1, day), QTime(hour, minute), QTimeZone(zone)).toMSecsSinceEpoch();
    };
    struct Case {
        const char* symbol;
        int64_t now;
        int64_t end;
    };
    const Case cases[] = {
        {"NQ", in("America/New_York", 9, 12, 0), in("America/New_York", 8, 17, 0)},
        {"BTC-PERP", in("America/New_York", 9, 12, 0), in("America/New_York", 9, 12, 0)},
        {"FDAX", in("Europe/Berlin", 5, 23, 0), in("Europe/Berlin", 5, 22, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        FakeTickFetcher* seed = nullptr;
        auto window = seedingLadder(seed, c.now, c.symbol);
        ASSERT_EQ(seed->requests.size(), 1u);
        EXPECT_EQ(seed->requests[0].toMs, c.end - kSeedOverlapMs);
    }
}

TEST_F(DomSessionSeedTest, EndingsOfTheSeed)
{
    // This one tick is given to every window that is answered with data, although its time, one
    // minute into the session, falls in the oldest window. It lies within the seed span, so it is
    // enough to end the run of empty windows.
    const QList<HistoricalTick> someTicks = {{kSeedSessionStart + 60'000, 5000.0, 1, true}};
    struct Case {
        const char* name;
        int64_t now;
        int emptyWindowsFirst;
        bool truncatedAtLast;
        int state;
    };
    // Eight empty windows in a row before any data end the seed early, at half of the sixteen.
    // With seven, the eighth answer brings a tick and the remaining nine windows run to the
    // session start.
    const Case cases[] = {
        // Four hours of session: sixteen windows back to the start.
        {"eight empty windows before any data: none", kSeedSessionStart + 4 * 3'600'000, 8, false, 4},
        {"seven empty windows then data: it goes on", kSeedSessionStart + 4 * 3'600'000, 7, false, 2},
        {"truncated at the session start: partial", kSeedNow, 1, true, 3},
    };
    for (const Case& c : cases) {
        FakeTickFetcher* seed = nullptr;
        auto window = seedingLadder(seed, c.now);
        // The state check stops the answers once the seed has ended. In the first case the eighth
        // empty answer ends it and the loop below never runs.
        for (int i = 0; i < c.emptyWindowsFirst && window->parts().sessionSeed.state() == 1; ++i)
            seed->answer({});
        while (window->parts().sessionSeed.state() == 1) {
            // The window that starts at the session start is the last one. Only there is the
            // answer marked truncated, so the seed has reached the start and still counts as
            // partial.
            const bool last = seed->requests.back().fromMs == DomSessionSeed::sessionStartFor(c.now);
            seed->answer(someTicks, c.truncatedAtLast && last);
        }
        EXPECT_EQ(window->parts().sessionSeed.state(), c.state) << c.name;
        EXPECT_FALSE(window->parts().sessionSeed.holdsSlot()) << c.name;
    }
}

TEST_F(DomSessionSeedTest, AFailedWindowStopsTheSeedWithTheCoveredSpan)
{
    FakeTickFetcher* seed = nullptr;
    // An hour of session needs four windows. The first is answered and the second fails, so the
    // log reports the one covered window, 15 minutes.
    auto window = seedingLadder(seed, kSeedSessionStart + 3'600'000);
    seed->answer({{kSeedSessionStart + 3'000'000, 5000.0, 1, true}});
    const FakeTickFetcher::Request last = seed->requests.back();
    // The failure names the same symbol and span as the pending request, as a real fetcher's
    // answer to it would.
    emit seed->windowFailed(last.symbol, last.fromMs, last.toMs, 503, QStringLiteral("Service Unavailable"));
    EXPECT_EQ(window->parts().sessionSeed.state(), 3);
    EXPECT_TRUE(logged("DomV2Window: session VWAP seed stopped (NQ: http 503 - Service Unavailable), covered 15 min "
                       "of session"));
}

// Ladders take the slot in the order they asked for it. It passes on both when a seed finishes and
// when the ladder holding it is destroyed halfway through.
TEST_F(DomSessionSeedTest, LaddersSeedOneAtATimeAndAClosedLadderHandsTheSlotOn)
{
    FakeTickFetcher* firstSeed = nullptr;
    FakeTickFetcher* secondSeed = nullptr;
    FakeTickFetcher* thirdSeed = nullptr;
    auto first = seedingLadder(firstSeed);
    auto second = seedingLadder(secondSeed);
    auto third = seedingLadder(thirdSeed);
    // Waiting for the slot is also state 1, so the state alone does not tell a queued seed from a
    // loading one; holding the slot or having sent a request does.
    EXPECT_EQ(second->parts().sessionSeed.state(), 1) << "queued";
    EXPECT_TRUE(secondSeed->requests.empty());
    EXPECT_TRUE(thirdSeed->requests.empty());

    // Two empty answers reach the session start, well short of the eight that end a seed early. A
    // whole session without data ends in state 4 as well.
    firstSeed->answer({});
    firstSeed->answer({});
    EXPECT_EQ(first->parts().sessionSeed.state(), 4);
    ASSERT_EQ(secondSeed->requests.size(), 1u) << "the second starts once the first finished";
    EXPECT_TRUE(thirdSeed->requests.empty());

    // The second ladder still has a window pending here, so its destruction has to release the
    // slot. Its fetcher is not touched after this line.
    second.reset();
    ASSERT_EQ(thirdSeed->requests.size(), 1u) << "closing a seeding ladder lets the next one start";
    EXPECT_TRUE(third->parts().sessionSeed.holdsSlot());
}

TEST_F(DomSessionSeedTest, ANewSessionClearsTheSumsAndSeedsAgain)
{
    FakeTickFetcher* seed = nullptr;
    int64_t now = kSeedNow;
    auto window = seedingLadder(seed);
    // This clock reads the local variable by reference, so the test can move time later. The
    // variable is declared before the window and so outlives it.
    window->setSeedClock([&now] { return now; });
    seed->answer({{kSeedNow - 600'000, 5000.0, 4, true}});
    // An empty window after data does not spoil the seed: it still ends in state 2.
    seed->answer({});
    ASSERT_EQ(window->parts().sessionSeed.state(), 2);
    ASSERT_GT(window->parts().prints.sessionVwap(), 0);

    // One minute into the next session, 18:01 on 11 March. No clock change falls between the two
    // evenings, so 24 hours is exact.
    now = kSeedSessionStart + 24 * 3'600'000 + 60'000;
    window->startNewSession();
    EXPECT_EQ(window->parts().prints.sessionVwap(), 0);
    EXPECT_TRUE(window->deltaView().isEmpty());
    // The new seed is anchored at the moment of the restart, not at the session start, and its
    // request again ends 2000 ms before that moment.
    EXPECT_EQ(window->parts().sessionSeed.anchorMs(), now);
    EXPECT_EQ(window->parts().sessionSeed.state(), 1);
    EXPECT_EQ(window->parts().sessionSeed.sessionStartMs(), kSeedSessionStart + 24 * 3'600'000);
    EXPECT_EQ(seed->requests.back().toMs, now - kSeedOverlapMs);
}

TEST_F(DomSessionSeedTest, NoSeedUnderTheHarnessClockOrWithoutASession)
{
    {
        setDepthClockMs(kDomNowMs);
        FakeTickFetcher* seed = nullptr;
        auto window = seedingLadder(seed);
        EXPECT_TRUE(seed->requests.empty());
        EXPECT_EQ(window->parts().sessionSeed.state(), 0);
        // Unpinned before the next block, so that there the missing token alone keeps the seed
        // idle.
        setDepthClockMs(0);
    }
    {
        // Overrides the fixture's token for this block only.
        ScopedSessionToken signedOut{QString()};
        FakeTickFetcher* seed = nullptr;
        auto window = seedingLadder(seed);
        EXPECT_TRUE(seed->requests.empty());
        EXPECT_EQ(window->parts().sessionSeed.state(), 0);
    }
}

// A seed's windows, and the recent ticks' before them, come back a few ms apart while the
// ladder paints at its paced rate: the next paced frame shows each, not a frame of its own.
TEST_F(DomSessionSeedTest, AHistoryWindowIsShownByTheNextPacedFrame)
{
    auto window = makeWindow(true);
    auto* recent = new FakeTickFetcher;
    auto* seed = new FakeTickFetcher;
    window->setHistoricalTickFetcher(recent);
    window->setSeedTickFetcher(seed);
    // As in the helper above, the clock has to be in place before the symbol starts the seed. The
    // window is built by hand here because the test needs both fetchers.
    window->setSeedClock([] { return kSeedNow; });
    window->resize(700, 600);
    window->show();
    window->setSymbol(QStringLiteral("NQ"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->parts().surface.painted; }, 5000));

    const int64_t seedEnd = kSeedNow - kSeedOverlapMs;
    struct Case {
        const char* name;
        FakeTickFetcher* fetcher;
        HistoricalTick tick;
    };
    const Case cases[] = {
        {"recent ticks", recent, {kSeedNow - 60'000, 5000.0, 1, true}},
        {"a seed window, not its last", seed, {seedEnd - 1000, 5000.0, 2, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.fetcher->requests.empty());
        // Flushes whatever was posted earlier, so that a leftover paint is not counted as caused
        // by the answer.
        QCoreApplication::sendPostedEvents();
        const uint64_t before = window->parts().frames.paints;
        c.fetcher->answer({c.tick});
        // Posted events alone: a frame asked for at once paints here, a paced one waits for the pacing timer.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(window->parts().frames.paints, before);
        // A paint count that has not moved could also mean that the answer was ignored; this flag
        // shows that a paced repaint is pending.
        EXPECT_TRUE(window->parts().frames.repaintSoon);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->parts().frames.paints > before; }, 2000));
    }
    // Only the first of the seed's two windows was answered, so the seed is still running and the
    // frame did not come from its ending.
    EXPECT_EQ(window->parts().sessionSeed.state(), 1);
}

} // namespace
} // namespace veltrane::testing_support
