#include "app/AllocatorSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <latch>
#include <string_view>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace veltrane {
namespace {

#if defined(__GLIBC__)
// The malloc arenas the process has, from malloc_info's report: one <heap> each.
int mallocArenaCount()
{
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    if (out == nullptr)
        return -1;
    malloc_info(0, out);
    std::fclose(out);
    int count = 0;
    for (std::string_view rest(text, size); rest.find("<heap nr=") != std::string_view::npos; ++count)
        rest.remove_prefix(rest.find("<heap nr=") + 1);
    std::free(text);
    return count;
}

// Threads that allocate while all of them are alive: each new thread takes an arena of its
// own while the cap allows. The arena count with them all still holding their blocks.
int arenasWithThreadsAllocating(int threads)
{
    std::latch allocated(threads);
    std::latch release(1);
    int seen = 0;
    std::vector<std::thread> running;
    for (int i = 0; i < threads; ++i) {
        running.emplace_back([&] {
            void* block = std::malloc(4096);
            allocated.count_down();
            release.wait();
            std::free(block);
        });
    }
    allocated.wait();
    seen = mallocArenaCount();
    release.count_down();
    for (std::thread& thread : running)
        thread.join();
    return seen;
}

// The cap holds only for arenas made after it, so each case runs in a fresh process.
TEST(AllocatorSettingsTest, ThreadsShareTheCappedArenasUnlessTunablesSetTheirOwn)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr int kThreads = 2 * kMallocArenas + 4;
    // Uncapped, glibc makes up to eight arenas a core: a small machine's own limit may be lower.
    const int uncappedFloor = std::min(kThreads, 8 * int(std::max(1u, std::thread::hardware_concurrency())));
    struct Case {
        const char* name;
        const char* tunables; // null: unset
        bool capped;
    };
    const Case cases[] = {{"no tunables", nullptr, true},
                          {"other tunables", "glibc.malloc.tcache_count=0", true},
                          {"arena_max tunable", "glibc.malloc.arena_max=64", false}};
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                if (c.tunables)
                    setenv("GLIBC_TUNABLES", c.tunables, 1);
                else
                    unsetenv("GLIBC_TUNABLES");
                const int before = mallocArenaCount();
                limitMallocArenas();
                const int during = arenasWithThreadsAllocating(kThreads);
                std::fprintf(stderr, "arenas before=%d during=%d\n", before, during);
                const int bound = std::max(before, kMallocArenas);
                const bool ok = before > 0 && (c.capped ? during <= bound : during >= uncappedFloor);
                std::_Exit(ok ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << c.name;
    }
}
#endif

} // namespace
} // namespace veltrane
