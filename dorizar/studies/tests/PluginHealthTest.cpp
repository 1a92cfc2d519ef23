/*
 * Checks how faultWedgedStudies turns off computes that run too long, and how the process-wide
 * list of PluginHealth records behaves. The watchdog is handed both the records and the time, so
 * its limit is tested without waiting. The snapshot tests register shared records and then look at
 * which ones are still listed, and the last test lets several passes compete for the same records.
 */
#include "studies/PluginHealth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace veltrane {
namespace {

using studies::PluginHealth;

// A fixed time for each pass, so elapsed times come out exact.
constexpr int64_t kNow = 1'772'701'622'045;

// The record is not registered here; a caller that wants it in the snapshot does that itself.
std::shared_ptr<PluginHealth> busyHealth(const std::string& typeId, int64_t busySince, int32_t faulted = 0)
{
    auto health = std::make_shared<PluginHealth>(typeId);
    health->busySince = busySince;
    health->faulted = faulted;
    return health;
}

struct WatchCase {
    const char* name;
    int64_t busySince;  // 0: no compute running
    int32_t faultedBefore;
    bool disabled;
};

class PluginWatchdogTest : public ::testing::TestWithParam<WatchCase> {};

TEST_P(PluginWatchdogTest, DisablesComputesRunningLongerThanTenSecondsOnce)
{
    const WatchCase& c = GetParam();
    const auto health = busyHealth("custom.wedge", c.busySince, c.faultedBefore);

    const auto first = studies::faultWedgedStudies({health}, kNow);
    // The same record goes in twice, so the flag set by the first pass has to silence the second.
    const auto second = studies::faultWedgedStudies({health}, kNow);

    // The limit is exclusive: 10000 ms elapsed passes, 10001 ms is disabled. A study that had
    // faulted before is not announced even after 60000 ms.
    EXPECT_EQ(first, c.disabled ? std::vector<std::string>{"custom.wedge"} : std::vector<std::string>{});
    EXPECT_EQ(health->faulted.load(), c.disabled || c.faultedBefore ? 1 : 0);
    // A later pass never announces a study again.
    EXPECT_TRUE(second.empty());
}

INSTANTIATE_TEST_SUITE_P(Computes, PluginWatchdogTest,
                         ::testing::Values(WatchCase{"Idle", 0, 0, false},
                                           WatchCase{"JustStarted", kNow, 0, false},
                                           WatchCase{"ExactlyTenSeconds", kNow - 10'000, 0, false},
                                           WatchCase{"TenSecondsAndOneMs", kNow - 10'001, 0, true},
                                           WatchCase{"AlreadyFaulted", kNow - 60'000, 1, false}),
                         [](const ::testing::TestParamInfo<WatchCase>& info) { return std::string(info.param.name); });

TEST(PluginHealthSnapshotTest, HoldsLiveRecordsInCreationOrder)
{
    auto first = std::make_shared<PluginHealth>("snap.first");
    auto dropped = std::make_shared<PluginHealth>("snap.dropped");
    auto last = std::make_shared<PluginHealth>("snap.last");
    for (const auto& health : {first, dropped, last})
        studies::registerPluginHealth(health);
    // The loop's list held its own references, gone by now, so this drops the last one held here.
    // A list that owned its records would still report it.
    dropped.reset();

    std::vector<std::string> ids;
    // Other tests in the process may have registered records too, so just those starting with the
    // prefix are compared.
    for (const auto& health : studies::pluginHealthSnapshot())
        if (health->typeId.rfind("snap.", 0) == 0)
            ids.push_back(health->typeId);

    EXPECT_EQ(ids, (std::vector<std::string>{"snap.first", "snap.last"}));
}

// Watchdog passes racing on other threads still announce each wedged study once.
TEST(PluginHealthConcurrencyTest, RacingPassesReportEachStudyOnce)
{
    // Keeps all 64 records alive until the end; the snapshot lists live records only.
    std::vector<std::shared_ptr<PluginHealth>> records;
    for (int i = 0; i < 64; ++i) {
        records.push_back(busyHealth("race." + std::to_string(i), kNow - 20'000));
        studies::registerPluginHealth(records.back());
    }
    // Each thread writes to its own list, sized beforehand so the references stay valid, and no
    // lock is needed.
    std::vector<std::vector<std::string>> reported(8);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (auto& out : reported)
        threads.emplace_back([&go, &out] {
            // Holds the threads back until all have been created, so that the passes overlap.
            while (!go.load()) {
            }
            out = studies::faultWedgedStudies(studies::pluginHealthSnapshot(), kNow);
        });
    // Registration and release go on meanwhile.
    threads.emplace_back([&go] {
        while (!go.load()) {
        }
        // The owner made here is gone once the call returns, so records keep appearing and
        // expiring under the running snapshots.
        for (int i = 0; i < 200; ++i)
            studies::registerPluginHealth(std::make_shared<PluginHealth>("churn"));
    });
    go = true;
    for (auto& thread : threads)
        thread.join();

    std::vector<std::string> all;
    for (const auto& out : reported)
        all.insert(all.end(), out.begin(), out.end());
    std::sort(all.begin(), all.end());
    // The size alone would miss one study lost and another reported twice; after the sort, a
    // repeated id sits next to its twin.
    ASSERT_EQ(all.size(), records.size());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

} // namespace
} // namespace veltrane
