// The seed on its own: which ticks it folds, the line of seeds for the one fetch slot, and the
// windows it takes no more once it has moved on.
#include "dom/DomSessionSeed.h"

#include "DomTestSupport.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace veltrane {
namespace {

// Walks a seed through its fetches by hand: the fake fetcher collects requests, the test answers
// them, and the sink records folded ticks, folded windows and endings. Windows are 15 minutes long
// and are requested from the newest backwards, ending 2 seconds before now. Several rigs share one
// fetch slot although each has its own fetcher, so a seed started while the slot is taken waits
// its turn. Answers that do not belong to the running fetch must leave all of the recorded state
// alone.
constexpr int64_t kSeedMachineWindowMs = 900'000;
constexpr int64_t kSeedMachineOverlapMs = 2000;

// 30 minutes into the session of 10 March 2026.
const int64_t kSeedMachineSessionStart =
    QDateTime(QDate(2026, 3, 10), QTime(18, 0), QTimeZone(QByteArrayLiteral("America/New_York"))).toMSecsSinceEpoch();
// Now is 18:30, so reading ends at 18:29:58 and the first window starts at 18:14:58. Less than 15
// minutes of session remain before that, so the second window is the last. The value depends on
// the session start being defined above it.
const int64_t kSeedMachineNow = kSeedMachineSessionStart + 30 * 60'000;

using testing_support::FakeTickFetcher;

// A seed on its own fetcher and clock, recording what it hands its ladder.
struct SeedMachineRig {
    SeedMachineRig()
    {
        DomSessionSeed::Sink sink;
        // The callbacks hold this rig's address, so a rig must stay where it was built and must
        // not be copied or moved.
        sink.foldTick = [this](const HistoricalTick& tick) { folded.push_back(tick.tsMs); };
        sink.ticksFolded = [this] { ++foldedWindows; };
        sink.ended = [this] { ++endings; };
        seed.setSink(std::move(sink));
        seed.setClock([] { return kSeedMachineNow; });
        seed.setFetcher(&fetcher);
        // Sink, clock and fetcher are in place before the seed is restarted, so nothing it does
        // from here on misses them.
        seed.restart(kSeedMachineNow);
    }
    // Answers the newest request.
    void answer(const QList<HistoricalTick>& ticks, bool truncated = false)
    {
        // Taken as a copy, because windowReady() can send the next request and so grow the list
        // this one came from. At least one request must have been made.
        const FakeTickFetcher::Request last = fetcher.requests.back();
        seed.windowReady(last.symbol, last.fromMs, ticks, truncated, false);
    }

    // Declared before the seed that holds its address, so it is destroyed after it.
    FakeTickFetcher fetcher;
    DomSessionSeed seed;
    std::vector<int64_t> folded;
    int foldedWindows = 0;
    int endings = 0;
};

TEST(DomSessionSeedMachine, FoldsOnlyUsableTicksOfTheSessionBeforeTheLivePrints)
{
    SeedMachineRig rig;
    EXPECT_EQ(rig.seed.coveredMs(), 0) << "nothing read yet";
    rig.seed.start(QStringLiteral("NQ"));
    const int64_t end = kSeedMachineNow - kSeedMachineOverlapMs;
    ASSERT_EQ(rig.fetcher.requests.size(), 1u);
    EXPECT_EQ(rig.fetcher.requests[0].fromMs, end - kSeedMachineWindowMs);
    // The first tick alone passes. The others each break one rule: too recent, a price of zero, a
    // negative size, a price that is no number, an infinite size. The second is 1000 ms past the
    // end, which lies 2000 ms before now.
    rig.answer({{end - 1000, 5000.0, 2, true},
                {kSeedMachineNow - 1000, 5000.0, 2, true}, // the live prints' span
                {end - 2000, 0.0, 2, true},
                {end - 3000, 5000.0, -1, true},
                {end - 4000, qQNaN(), 2, true},
                {end - 5000, 5000.0, qInf(), true}});
    EXPECT_EQ(rig.folded, std::vector<int64_t>{end - 1000});
    EXPECT_EQ(rig.foldedWindows, 1);
    // Coverage reaches from now back to the start of the window and includes the overlap: 2000 +
    // 900,000 = 902,000 ms.
    EXPECT_EQ(rig.seed.coveredMs(), kSeedMachineNow - (end - kSeedMachineWindowMs));

    // The last window holds only yesterday's ticks: none folded, and no pass for them.
    rig.answer({{kSeedMachineSessionStart - 10, 5000.0, 2, true}});
    EXPECT_EQ(rig.folded.size(), 1u);
    EXPECT_EQ(rig.foldedWindows, 1);
    EXPECT_EQ(rig.seed.state(), DomSessionSeed::Complete);
    EXPECT_EQ(rig.endings, 1);
    EXPECT_EQ(rig.seed.windowsLeft(), 0);
}

TEST(DomSessionSeedMachine, TheSlotPassesDownTheLineOverSeedsThatLeftIt)
{
    SeedMachineRig holder;
    SeedMachineRig restarted;
    // Held by pointer so that it can be destroyed while still in the line.
    auto closed = std::make_unique<SeedMachineRig>();
    SeedMachineRig waiting;
    // The order of the starts is the order of the line: the holder gets the slot and the other
    // three queue behind it.
    for (SeedMachineRig* rig : {&holder, &restarted, closed.get(), &waiting})
        rig->seed.start(QStringLiteral("NQ"));
    EXPECT_TRUE(holder.seed.holdsSlot());
    EXPECT_EQ(waiting.seed.state(), DomSessionSeed::Seeding) << "queued";
    EXPECT_TRUE(waiting.fetcher.requests.empty());

    // The two seeds next in line leave first, one by restarting and one by being destroyed. Only
    // then does the holder give up the slot, so the handover has to pass over both to reach the
    // last seed.
    restarted.seed.restart(kSeedMachineNow);
    closed.reset();
    holder.seed.restart(kSeedMachineNow);

    EXPECT_FALSE(holder.seed.holdsSlot());
    EXPECT_EQ(holder.seed.state(), DomSessionSeed::Idle);
    EXPECT_FALSE(restarted.seed.holdsSlot());
    EXPECT_TRUE(restarted.fetcher.requests.empty());
    EXPECT_TRUE(waiting.seed.holdsSlot());
    EXPECT_EQ(waiting.fetcher.requests.size(), 1u);
}

TEST(DomSessionSeedMachine, AWindowOutOfTurnMovesNothing)
{
    struct Case {
        const char* name;
        bool stopFirst;
        const char* answeredSymbol;
        bool failed;
    };
    const Case cases[] = {
        {"a window after the seed stopped", true, "NQ", false},
        {"a failure after the seed stopped", true, "NQ", true},
        {"a window of another symbol", false, "ES", false},
        {"a failure of another symbol", false, "ES", true},
    };
    for (const Case& c : cases) {
        SeedMachineRig rig;
        rig.seed.start(QStringLiteral("NQ"));
        if (c.stopFirst)
            rig.seed.stop();
        // Read after the optional stop, so each case compares with the state the seed was really
        // in when the answer came.
        const int state = rig.seed.state();
        // The start is the one really requested and the tick below is usable, so the answer is
        // refused for its symbol or its timing and not for its contents.
        const int64_t from = rig.fetcher.requests.back().fromMs;
        const QString symbol = QString::fromLatin1(c.answeredSymbol);
        if (c.failed)
            rig.seed.windowFailed(symbol, 503, QStringLiteral("Service Unavailable"));
        else
            rig.seed.windowReady(symbol, from, {{from + 10, 5000.0, 1, true}}, false, false);
        EXPECT_EQ(rig.seed.state(), state) << c.name;
        EXPECT_TRUE(rig.folded.empty()) << c.name;
        // Still the one request from the start: a refused answer leads neither to a retry nor to
        // the next window. Stopping a seed does not count as an ending either.
        EXPECT_EQ(rig.fetcher.requests.size(), 1u) << c.name;
        EXPECT_EQ(rig.endings, 0) << c.name;
    }
}

} // namespace
} // namespace veltrane
