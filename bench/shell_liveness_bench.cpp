// The FEED strip's drain handler, which runs after every coalescer drain (up to 60 times a
// second): constant work, one label text and one chip colour a call.
#include "shell/MainShellWindow.h"

#include "BenchQtApp.h"

#include "BenchShell.h"

#include <benchmark/benchmark.h>
#include "shell/ShellStatusStripState.h"
#include "shell/ShellFeedHelpers.h"

namespace veltrane {
namespace {

void BM_ShellFeedDrainHandler(benchmark::State& state)
{
    bench::ensureCoreApp();
    auto shell = veltrane::bench::makeBenchShell();
    int micros = 0;
    for (auto _ : state) {
        onCoalescerBatchDrained(shell.get(), 60, 100 + micros);
        micros = (micros + 1) % 900;
    }
    benchmark::DoNotOptimize(shell->stripState->smoothedFeedRate);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShellFeedDrainHandler)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace veltrane
