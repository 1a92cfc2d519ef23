// TPO build of eight New York sessions of one-minute bars with 30 footprint
// levels each, reading included: budget 30 ms. Volume rows of a session whose
// levels all sit at different prices.
#include "BenchBudget.h"

#include <veltrane/tpo_v2.h>

#include "ChartJsonFixture.h"
#include "veltrane/core/tpo_v2/SessionProfile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using veltrane::testing::ChartFixtureOptions;
using veltrane::testing::FixtureBar;

constexpr int kSessions = 8;
constexpr std::size_t kBarsPerSession = 390;  // 09:30 to 16:00
constexpr int64_t kFirstOpen = 1'719'840'600; // 2024-07-01 13:30 UTC, 09:30 New York
constexpr int64_t kDay = 86'400;
constexpr double kTpoComputeBudgetMs = 30.0;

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
    veltrane::bench::BudgetClock clock;
    clock.start();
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
    clock.stop();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.size()));
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kTpoComputeBudgetMs);
}
BENCHMARK(BM_TpoV2Compute)->Unit(benchmark::kMillisecond);

} // namespace

// Volume rows of one session whose levels all sit at different prices, in
// scattered order: the worst case for building the rows.
namespace {

namespace tpo = veltrane::core::tpo_v2;

constexpr std::size_t kLevelsPerCandle = 64;

struct DistinctPriceSession {
    std::vector<tpo::Candle> candles;
    std::vector<std::vector<tpo::CandleLevel>> levels;
};

DistinctPriceSession distinctPriceSession(std::size_t levelCount)
{
    std::vector<int64_t> rows(levelCount);
    std::iota(rows.begin(), rows.end(), int64_t{20'000});
    std::shuffle(rows.begin(), rows.end(), std::mt19937_64(17));
    DistinctPriceSession s;
    for (std::size_t i = 0; i < levelCount; i += kLevelsPerCandle) {
        // A flat candle keeps the TPO side to one row.
        s.candles.push_back({kFirstOpen + static_cast<int64_t>(s.candles.size()) * 60, 5000, 5000, 5000, 5000});
        auto& list = s.levels.emplace_back();
        for (std::size_t j = i; j < std::min(levelCount, i + kLevelsPerCandle); ++j)
            list.push_back({rows[j], 3.0, 2.0, 4});
    }
    return s;
}

void BM_SessionProfileDistinctPrices(benchmark::State& state)
{
    const DistinctPriceSession s = distinctPriceSession(static_cast<std::size_t>(state.range(0)));
    const tpo::SessionWindow window{kFirstOpen / kDay, 0, s.candles.size(), tpo::kLabelRegular};
    for (auto _ : state) {
        auto profile = tpo::build_session_profile(s.candles, s.levels, window, 0.25, 1800);
        if (!profile || profile->volume_rows.size() != static_cast<std::size_t>(state.range(0))) {
            state.SkipWithError("expected one volume row per level");
            break;
        }
        benchmark::DoNotOptimize(profile);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SessionProfileDistinctPrices)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

} // namespace
