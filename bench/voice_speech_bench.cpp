// The neural voice's effect on one PCM block as the helper sends it (2048 samples at
// 22050 Hz), with no allocation in the loop, and the branded voice's resolution of a
// fill line into clip keys.
#include "voice/ConcatTtsVoice.h"
#include "voice/NeuralVoiceFx.h"

#include "BenchAllocations.h"
#include "BenchQtApp.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace veltrane {
namespace {

void BM_NeuralVoiceFxBlock(benchmark::State& state)
{
    std::vector<float> block(2048);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = 0.3f * float(std::sin(double(i) * 0.07));
    NeuralVoiceFx fx(22050, 1);
    const long before = bench::heapAllocations();
    for (auto _ : state) {
        fx.process(block.data(), int(block.size()));
        benchmark::DoNotOptimize(block.data());
    }
    state.counters["allocations"] = double(bench::heapAllocations() - before);
    state.SetItemsProcessed(state.iterations() * std::int64_t(block.size()));
}
BENCHMARK(BM_NeuralVoiceFxBlock);

void BM_ClipLineResolution(benchmark::State& state)
{
    bench::ensureCoreApp();
    ConcatTtsVoice voice;
    const QString line = QStringLiteral("Clean fill. The S and P, two at seventy-two forty-eight point two five.");
    QList<QStringList> sentences;
    for (auto _ : state) {
        benchmark::DoNotOptimize(voice.resolveClips(line, &sentences, nullptr));
    }
}
BENCHMARK(BM_ClipLineResolution);

} // namespace
} // namespace veltrane
