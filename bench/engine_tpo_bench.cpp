// TPO build of eight New York sessions of one-minute bars with 30 footprint
// levels each, reading included: budget 30 ms.
#include <veltrane/tpo_v2.h>

#include "ChartJsonFixture.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using veltrane::testing::ChartFixtureOptions;
using veltrane::testing::FixtureBar;

constexpr int kSessions = 8;
constexpr std::size_t kBarsPerSession = 390;  // 09:30 to 16:00
constexpr int64_t kFirstOpen = 1'719'840'600; // 2024-07-01 13:30 UTC, 09:30 New York
constexpr int64_t kDay = 86'400;

const std::string& tpoDocument()
{
    static const std::string document = [] {
        std::vector<FixtureBar> bars;
        for (int day = 0; day < kSessions; ++day) {
            const auto session = veltrane::testing::generateBars(ChartFixtureOptions{
                .seed = 3000 + static_cast<uint64_t>(day),
                .barCount = kBarsPerSession,
                .levelsPerBar = 30,
                .startTime = kFirstOpen + day * kDay,
            });
            bars.insert(bars.end(), session.begin(), session.end());
        }
        return veltrane::testing::toChartJson(bars);
    }();
    return document;
}

void BM_TpoV2Compute(benchmark::State& state)
{
    const std::string& document = tpoDocument();
    for (auto _ : state) {
        TpoV2Result* result = veltrane_tpo_v2_compute("ES", document.c_str(), 0.25, kSessions, 600.0f, 8.0f,
                                                      VELTRANE_TPO_SESSION_NEW_YORK);
        if (!result || result->session_count != kSessions) {
            state.SkipWithError(result ? "expected eight sessions" : veltrane_last_error());
            veltrane_tpo_v2_free(result);
            break;
        }
        veltrane_tpo_v2_free(result);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.size()));
}
BENCHMARK(BM_TpoV2Compute)->Unit(benchmark::kMillisecond);

} // namespace
