#include "app/FreedMemoryDelay.h"

#include <QtGlobal>

#include <gtest/gtest.h>

#if !defined(VELTRANE_SANITIZED)
#include <mimalloc.h>
#include <sys/resource.h>

#include <thread>
#include <vector>

namespace veltrane {
namespace {

constexpr const char* kDelayVariables[] = {"MIMALLOC_DECOMMIT_DELAY", "MIMALLOC_SEGMENT_DECOMMIT_DELAY"};

long threadPageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// The desk's pattern: blocks the size of reply bodies made here and freed by another
// thread, over and over. Counts this thread's page faults after the first rounds.
long faultsMakingBlocksAnotherThreadFrees()
{
    constexpr int kRounds = 10;
    constexpr int kWarmRounds = 2;
    long faults = 0;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<char*> blocks;
        const long before = threadPageFaults();
        for (size_t i = 0; i < 8; ++i) {
            const size_t size = (size_t(512) << 10) + i * (size_t(64) << 10);
            auto* block = static_cast<char*>(mi_malloc(size));
            for (size_t at = 0; at < size; at += 4096)
                block[at] = char(round);
            blocks.push_back(block);
        }
        if (round >= kWarmRounds)
            faults += threadPageFaults() - before;
        std::thread([&blocks] {
            for (char* block : blocks)
                mi_free(block);
        }).join();
    }
    return faults;
}

class FreedMemoryDelayTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : kDelayVariables)
            qunsetenv(name);
    }
    void TearDown() override
    {
        for (const char* name : kDelayVariables)
            qunsetenv(name);
        delayReturningFreedMemory();
    }
};

TEST_F(FreedMemoryDelayTest, MemoryAnotherThreadFreedIsUsedAgainWithoutFaultingIn)
{
    // Returned at once, each round takes its memory from the system again.
    mi_option_set(mi_option_decommit_delay, 0);
    mi_option_set(mi_option_segment_decommit_delay, 0);
    const long returnedAtOnce = faultsMakingBlocksAnotherThreadFrees();
    ASSERT_GT(returnedAtOnce, 1000);

    delayReturningFreedMemory();
    const long held = faultsMakingBlocksAnotherThreadFrees();
    EXPECT_LT(held * 4, returnedAtOnce) << "held " << held << ", returned at once " << returnedAtOnce;
}

TEST_F(FreedMemoryDelayTest, ADelayTheEnvironmentNamesIsKept)
{
    struct Case {
        const char* variable;
        mi_option_t named;
        mi_option_t other;
    };
    const Case cases[] = {
        {"MIMALLOC_DECOMMIT_DELAY", mi_option_decommit_delay, mi_option_segment_decommit_delay},
        {"MIMALLOC_SEGMENT_DECOMMIT_DELAY", mi_option_segment_decommit_delay, mi_option_decommit_delay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        // mimalloc read the variable when the process started; the test stands in for that.
        qputenv(c.variable, "7");
        mi_option_set(c.named, 7);
        mi_option_set(c.other, 0);
        delayReturningFreedMemory();
        EXPECT_EQ(mi_option_get(c.named), 7);
        EXPECT_EQ(mi_option_get(c.other), kFreedMemoryReturnDelayMs);
        qunsetenv(c.variable);
    }
}

} // namespace
} // namespace veltrane
#endif
