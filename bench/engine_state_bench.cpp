// The largest workspace document through its setter (one UTF-8 check and one
// copy) against a bare memcpy of the same bytes; budget: at most 3x.
#include "BenchBudget.h"

#include <veltrane/state.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

constexpr std::size_t kDocumentBytes = 32'000'000;
constexpr double kSetterOverMemcpyBudget = 3.0;
constexpr int kMemcpyReferenceCopies = 10;

// JSON-shaped text, mostly ASCII with a multi-byte title in every 16th
// panel, as the desktop's workspace documents are.
const std::string& workspaceDocument()
{
    static const std::string document = [] {
        const std::string panel = "{\"id\":12345,\"kind\":\"chart\",\"symbol\":\"ES\",\"title\":\"Series one\"},";
        const std::string accented = "{\"id\":12346,\"kind\":\"chart\",\"symbol\":\"ES\",\"title\":\"S\xC3\xA9rie \xE2\x82\xAC\"},";
        std::string d = "{\"panels\":[";
        for (std::size_t i = 0; d.size() + accented.size() <= kDocumentBytes - 2; ++i)
            d += i % 16 == 15 ? accented : panel;
        d.resize(kDocumentBytes - 2, ' ');
        return d + "]}";
    }();
    return document;
}

void BM_SetWorkspaceJson32MB(benchmark::State& state)
{
    const std::string& doc = workspaceDocument();
    const auto* bytes = reinterpret_cast<const uint8_t*>(doc.data());
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state)
        benchmark::DoNotOptimize(veltrane_set_workspace_json(bytes, doc.size()));
    clock.stop();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
    // The reference copies run after the timed loop, on the same bytes.
    std::string target(doc.size(), '\0');
    const double memcpyMs = veltrane::bench::meanMsOf(kMemcpyReferenceCopies, [&] {
        std::memcpy(target.data(), doc.data(), doc.size());
        benchmark::ClobberMemory();
    });
    const double ratio = clock.meanMs(double(state.iterations())) / memcpyMs;
    state.counters["memcpy_ratio"] = ratio;
    veltrane::bench::reportBudgetRatio(state, ratio, kSetterOverMemcpyBudget);
}
BENCHMARK(BM_SetWorkspaceJson32MB)->Unit(benchmark::kMillisecond);

void BM_Memcpy32MB(benchmark::State& state)
{
    const std::string& doc = workspaceDocument();
    std::string target(doc.size(), '\0');
    for (auto _ : state) {
        std::memcpy(target.data(), doc.data(), doc.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_Memcpy32MB)->Unit(benchmark::kMillisecond);

} // namespace
