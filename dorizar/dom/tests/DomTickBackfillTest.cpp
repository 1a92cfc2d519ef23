// The recent-ticks backfill on its own: the windows it walks back through and the minute
// bars it makes of a window's ticks.
#include "dom/DomTickBackfill.h"

#include "DomTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

// Checks how DomTickBackfill asks for history and what it makes of the answers. The first test
// hands it a fake fetcher that records requested windows, then plays the answers back by calling
// followUp directly, so no real read takes place. The second needs neither fetcher nor start:
// minuteBars is static and turns a hand-made tick list into footprint bars. The two constants pin
// the end of the newest window and the length each window must have.
constexpr int64_t kTickBackfillWindowMs = 898'000;
constexpr int64_t kTickBackfillNow = 1'700'000'000'000;

using testing_support::FakeTickFetcher;

TEST(DomTickBackfill, WalksBackWholeWindowsWhileFollowUpsAreLeft)
{
    struct Case {
        const char* name;
        std::vector<bool> truncatedAnswers;
        bool stopAfterFirst;
        size_t requests;
    };
    const Case cases[] = {
        {"two follow-ups and no more", {false, false, false, false}, false, 3},
        {"a cut-short window asks for none before it", {true}, false, 1},
        {"a stopped backfill asks for nothing more", {false, false}, true, 1},
    };
    for (const Case& c : cases) {
        FakeTickFetcher fetcher;
        DomTickBackfill backfill;
        backfill.setFetcher(&fetcher);
        backfill.start(QStringLiteral("NQ"), kTickBackfillNow);
        ASSERT_EQ(fetcher.requests.size(), 1u) << c.name;
        EXPECT_EQ(fetcher.requests[0].fromMs, kTickBackfillNow - kTickBackfillWindowMs) << c.name;
        EXPECT_EQ(fetcher.requests[0].toMs, kTickBackfillNow) << c.name;
        EXPECT_EQ(backfill.symbol(), QStringLiteral("NQ")) << c.name;
        if (c.stopAfterFirst) {
            backfill.stop();
            EXPECT_EQ(fetcher.aborts, 1) << c.name;
        }
        // Each answer names the start of the latest request. The first case gives four answers but
        // expects three requests: the opening one and two follow-ups, so the last two answers must
        // ask for nothing.
        for (bool truncated : c.truncatedAnswers)
            backfill.followUp(QStringLiteral("NQ"), fetcher.requests.back().fromMs, truncated);
        ASSERT_EQ(fetcher.requests.size(), c.requests) << c.name;
        // Windows must abut, with neither gap nor overlap: the first starts 898,000 ms before now,
        // the second ends there and starts 1,796,000 ms before now.
        for (size_t i = 1; i < fetcher.requests.size(); ++i) {
            EXPECT_EQ(fetcher.requests[i].toMs, fetcher.requests[i - 1].fromMs) << c.name;
            EXPECT_EQ(fetcher.requests[i].fromMs, fetcher.requests[i - 1].fromMs - kTickBackfillWindowMs) << c.name;
        }
    }
}

TEST(DomTickBackfill, MinuteBarsGatherTheUsableTicksOfEachMinute)
{
    const int64_t minute = 28'000'000;
    // An exact minute boundary, so offsets up to 5 s stay in minute 28,000,000 and 61,000 ms falls
    // one second into the next.
    const int64_t at = minute * 60'000;
    const QList<HistoricalTick> ticks = {
        {at + 1000, 100.0, 2, true},
        {at + 2000, 100.5, 3, false},
        {at + 3000, 0.0, 5, true},        // no price
        {at + 4000, 101.0, -1, true},     // no size
        {at + 5000, qQNaN(), 1, true},    // not a number
        {at + 61'000, 99.75, 4, true},    // the next minute
    };
    std::vector<int64_t> seen;
    const std::vector<FootprintBar> bars =
        DomTickBackfill::minuteBars(ticks, 0.25, [&](const HistoricalTick& tick) { seen.push_back(tick.tsMs); });

    EXPECT_EQ(seen, (std::vector<int64_t>{at + 1000, at + 2000, at + 61'000}));
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].timeKey, minute);
    EXPECT_EQ(bars[1].timeKey, minute + 1);
    EXPECT_DOUBLE_EQ(bars[0].high, 100.5);
    EXPECT_DOUBLE_EQ(bars[0].low, 100.0);
    EXPECT_DOUBLE_EQ(bars[0].tick, 0.25);
    ASSERT_EQ(bars[0].levels.size(), 2);
    // Level keys are price over tick: 100.0 / 0.25 = 400 and 100.5 / 0.25 = 402. Key 402 is the
    // point of control because its 3 sold outweigh the 2 bought at 400.
    EXPECT_DOUBLE_EQ(bars[0].levels.value(400).buy, 2);
    EXPECT_DOUBLE_EQ(bars[0].levels.value(402).sell, 3);
    EXPECT_EQ(bars[0].pocKey, 402);
    EXPECT_DOUBLE_EQ(bars[1].levels.value(399).buy, 4);
}

} // namespace
} // namespace veltrane
