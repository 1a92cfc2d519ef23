/*
 * Checks how a stored chart history is summed up by historyStatus. Each case ingests a body built
 * by chartBody into the shared store, then reads the status back under a symbol and a timeframe.
 * The delayed flag decides live, stale_source decides stale, and the newest bar gives the update
 * time in seconds.
 */
#include "ChartTestSupport.h"

#include "marketdata/SnapshotStore.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using test::BarSpec;
using test::chartBody;

// The store is one instance for the whole process, so it is cleared on both sides of a test to
// keep histories from leaking into the next one.
class SnapshotStoreStatusTest : public test::QtFixture {
protected:
    SnapshotStoreStatusTest() { store.clear(); }
    ~SnapshotStoreStatusTest() override { store.clear(); }

    SnapshotStore& store = SnapshotStore::instance();
};

TEST_F(SnapshotStoreStatusTest, MapsTheReplyFlagsAndNewestBarOntoTheStatus)
{
    // The update time is that of the last bar: 3 bars from 1'700'000'000 at step 60 end at
    // 1'700'000'000 + 2 * 60 = 1'700'000'120. Millisecond times are divided down, so
    // 1'700'000'060'000 becomes 1'700'000'060.
    const struct {
        const char* name;
        BarSpec bars;
        QJsonObject top;
        bool live;
        int32_t lastUpdateSec;
        bool stale;
    } cases[] = {
        {"plain reply is live", {.count = 3, .firstTime = 1'700'000'000, .step = 60}, {}, true, 1'700'000'120, false},
        {"delayed reply is not live", {.count = 2, .firstTime = 1'700'000'000, .step = 300}, {{"delayed", true}},
         false, 1'700'000'300, false},
        {"stale source", {.count = 1, .firstTime = 1'700'000'000}, {{"stale_source", true}}, true, 1'700'000'000,
         true},
        {"millisecond bar times", {.count = 2, .firstTime = 1'700'000'000'000, .step = 60'000}, {}, true,
         1'700'000'060, false},
        {"delayed and stale", {.count = 1, .firstTime = 1'700'000'000}, {{"delayed", true}, {"stale_source", true}},
         false, 1'700'000'000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.clear();
        ASSERT_TRUE(store.ingestHistory("nq", "1m", chartBody(c.bars, c.top)));
        SnapshotStore::HistoryStatus status;
        ASSERT_TRUE(store.historyStatus("NQ", "1m", status));
        EXPECT_EQ(status.live, c.live);
        EXPECT_EQ(status.lastUpdateSec, c.lastUpdateSec);
        EXPECT_EQ(status.stale, c.stale);
    }
}

// A newest bar past 2038 must not wrap into the past.
TEST_F(SnapshotStoreStatusTest, FarFutureBarTimeSaturates)
{
    // This millisecond time is 4'000'000'000 seconds, above the int32_t maximum of 2'147'483'647,
    // so the status must hold that maximum.
    ASSERT_TRUE(store.ingestHistory("ES", "1D", chartBody(BarSpec{.count = 1, .firstTime = 4'000'000'000'000})));
    SnapshotStore::HistoryStatus status;
    ASSERT_TRUE(store.historyStatus("ES", "1D", status));
    EXPECT_EQ(status.lastUpdateSec, std::numeric_limits<int32_t>::max());
}

TEST_F(SnapshotStoreStatusTest, LeavesTheStatusUntouchedWhenNothingIsStored)
{
    ASSERT_TRUE(store.ingestHistory("ES", "5m", chartBody(BarSpec{.count = 2})));
    const struct {
        const char* name;
        const char* symbol;
        const char* timeframe;
    } cases[] = {
        {"other symbol", "NQ", "5m"},
        {"timeframe compared exactly", "ES", "5M"},
        {"other timeframe", "ES", "1m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fields start with values unlike the defaults, so a lookup that fails but still
        // writes to the status is noticed.
        SnapshotStore::HistoryStatus status{.live = true, .lastUpdateSec = 77, .stale = true};
        EXPECT_FALSE(store.historyStatus(c.symbol, c.timeframe, status));
        EXPECT_TRUE(status.live);
        EXPECT_EQ(status.lastUpdateSec, 77);
        EXPECT_TRUE(status.stale);
    }
}

} // namespace
} // namespace veltrane
