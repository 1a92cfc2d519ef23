// Building the option-chain payload from one snapshot answer: 17 rows of
// call and put contracts plus the underlying (35 records), indexed and
// written. Budget: at most 200 us per payload.
#include "ibkr_options/OptionChainPublisher.h"

#include "BenchBudget.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

struct ChainFixture {
    veltrane::ffi::ResolvedChain chain{"SPY", "2025-02-21", {}, 756733};
    std::string snapshot;

    ChainFixture() {
        snapshot = "[";
        auto record = [&](int64_t conid, int i) {
            if (snapshot.size() > 1) snapshot += ',';
            snapshot += "{\"conid\":" + std::to_string(conid) + ",\"conidEx\":\"" + std::to_string(conid) +
                        "\",\"31\":\"C" + std::to_string(4 + i) + ".25\",\"84\":\"" + std::to_string(4 + i) +
                        ".20\",\"85\":\"1,200\",\"86\":\"" + std::to_string(4 + i) +
                        ".30\",\"87\":\"1.2K\",\"88\":\"900\",\"7289\":\"0.253\",\"7291\":\"-0.45\",\"7292\":\"0.021\","
                        "\"7293\":\"-0.083\",\"7294\":\"0.31\",\"7311\":\"12,345\",\"_updated\":1736899200123}";
        };
        for (int i = 0; i < 17; ++i) {
            const int64_t call = 700000000 + 2 * i;
            chain.strikes.push_back({430.0 + 2.5 * i, call, call + 1});
            record(call, i);
            record(call + 1, i);
        }
        record(chain.underlying_conid, 0);
        snapshot += "]";
    }
};

constexpr double kOptionChainPayloadBudgetUs = 200.0;

void BM_BuildOptionChainPayload17Rows(benchmark::State& state) {
    const ChainFixture fixture;
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            veltrane::ffi::build_option_chain_payload(fixture.snapshot, fixture.chain, 1736899200123));
    }
    clock.stop();
    veltrane::bench::reportBudgetUs(state, clock.meanUs(double(state.iterations())), kOptionChainPayloadBudgetUs);
}
BENCHMARK(BM_BuildOptionChainPayload17Rows)->Unit(benchmark::kMicrosecond);

}  // namespace
