// When a ladder's session seed may start: only for a symbol, with history fetches on, a
// clock that runs and somebody signed in; otherwise it stays idle and asks for nothing.
#include "dom/DomSessionSeed.h"

#include "DomTestSupport.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::FakeTickFetcher;
using testing_support::ScopedSessionToken;

TEST(DomSessionSeedStartTest, StartsOnlyWhenItMay)
{
    testing_support::domTestApp();
    struct Case {
        const char* name;
        const char* symbol;
        bool historyFetch;
        bool pinnedClock;
        const char* token;
        bool starts;
    };
    const Case cases[] = {
        {"everything allowed", "ES", true, false, "token", true},
        {"history off", "ES", false, false, "token", false},
        {"pinned clock", "ES", true, true, "token", false},
        {"no symbol", "", true, false, "token", false},
        {"signed out", "ES", true, false, "", false},
    };
    for (const Case& c : cases) {
        const ScopedSessionToken token(QString::fromLatin1(c.token));
        setDepthClockMs(c.pinnedClock ? 1'750'000'000'000 : 0);
        FakeTickFetcher fetcher;
        DomSessionSeed seed;
        seed.setFetcher(&fetcher);
        seed.startIfAllowed(QString::fromLatin1(c.symbol), c.historyFetch);
        EXPECT_EQ(seed.state() != DomSessionSeed::Idle, c.starts) << c.name;
        EXPECT_EQ(!fetcher.requests.empty(), c.starts) << c.name;
        seed.stop();
        setDepthClockMs(0);
    }
}

} // namespace
} // namespace veltrane
