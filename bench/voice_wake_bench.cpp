// The wake word's energy gate on one 100 ms chunk, over a cycle of quiet room and short
// phrases so that bursts start, end and become candidates.
#include "voice/WakeWord.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace veltrane {
namespace {

QByteArray wakeBenchChunk(float level)
{
    std::vector<float> samples(1600);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = (i % 2 ? level : -level);
    return QByteArray(reinterpret_cast<const char*>(samples.data()), qsizetype(samples.size() * sizeof(float)));
}

void BM_WakeGateChunk(benchmark::State& state)
{
    const QByteArray quiet = wakeBenchChunk(0.002f);
    const QByteArray voiced = wakeBenchChunk(0.1f);
    // One second of quiet, a 600 ms phrase, then its tail: 19 chunks a cycle.
    std::vector<const QByteArray*> cycle(10, &quiet);
    cycle.insert(cycle.end(), 6, &voiced);
    cycle.insert(cycle.end(), 3, &quiet);
    WakeWordGate gate;
    std::size_t at = 0;
    int candidates = 0;
    for (auto _ : state) {
        candidates += gate.feed(*cycle[at]);
        at = (at + 1) % cycle.size();
    }
    benchmark::DoNotOptimize(candidates);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WakeGateChunk)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace veltrane
