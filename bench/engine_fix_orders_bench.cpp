// The engine's order road and session encoders: budget 2 µs per submit plus free.
#include "veltrane/fix.h"
#include "veltrane/orders.h"

#include "BenchBudget.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

constexpr const char* kTime = "20260807-12:00:00.000";
constexpr const char* kCurrentOrders =
    R"({"orders":[{"id":"veltrane-000041","status":"Filled"},{"id":"veltrane-000042","status":"Working"},)"
    R"({"id":"veltrane-000043","status":"Working"},{"id":"veltrane-000044","status":"Cancelled"}]})";
constexpr double kSubmitBudgetUs = 2.0;

void BM_FixSubmitLimitOrder(benchmark::State& state) {
    uint64_t seq = 1;
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        SubmitResultRecord* record =
            veltrane_submit_order("ESZ6", 0, 2.0, 5000.25, 0.0, 1, 0, seq++, "VELTRANE", "BROKER", kTime, kTime);
        benchmark::DoNotOptimize(record->message);
        veltrane_free_submit_result(record);
    }
    clock.stop();
    veltrane::bench::reportBudgetUs(state, clock.meanUs(double(state.iterations())), kSubmitBudgetUs);
}
BENCHMARK(BM_FixSubmitLimitOrder);

void BM_FixSubmitStopLimitOrder(benchmark::State& state) {
    uint64_t seq = 1;
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        SubmitResultRecord* record =
            veltrane_submit_order("NQZ6", 1, 3.0, 21000.5, 21001.0, 3, 1, seq++, "VELTRANE", "BROKER", kTime, kTime);
        benchmark::DoNotOptimize(record->message);
        veltrane_free_submit_result(record);
    }
    clock.stop();
    veltrane::bench::reportBudgetUs(state, clock.meanUs(double(state.iterations())), kSubmitBudgetUs);
}
BENCHMARK(BM_FixSubmitStopLimitOrder);

// The snapshot lookup is the extra cost of modify and cancel.
void BM_FixCancelWithSnapshot(benchmark::State& state) {
    uint64_t seq = 100;
    for (auto _ : state) {
        CommandResultRecord* record = veltrane_cancel_order("veltrane-000043", "ESZ6", 0, 2.0, seq++, "VELTRANE",
                                                            "BROKER", kTime, kTime, kCurrentOrders);
        benchmark::DoNotOptimize(record->message);
        veltrane_free_command_result(record);
    }
}
BENCHMARK(BM_FixCancelWithSnapshot);

void BM_FixModifyWithSnapshot(benchmark::State& state) {
    uint64_t seq = 100;
    for (auto _ : state) {
        CommandResultRecord* record = veltrane_modify_order("veltrane-000043", "ESZ6", 0, 2.0, 5001.0, 0.0, 1, seq++,
                                                            "VELTRANE", "BROKER", kTime, kTime, kCurrentOrders);
        benchmark::DoNotOptimize(record->message);
        veltrane_free_command_result(record);
    }
}
BENCHMARK(BM_FixModifyWithSnapshot);

void BM_FixEncodeHeartbeatWithTestReqId(benchmark::State& state) {
    uint64_t seq = 1;
    for (auto _ : state) {
        uint8_t* frame = nullptr;
        size_t length = 0;
        fix_encode_heartbeat_with_test_req_id("VELTRANE", "BROKER", seq++, kTime, "tr-1", &frame, &length);
        benchmark::DoNotOptimize(frame);
        fix_free_buffer(frame, length);
    }
}
BENCHMARK(BM_FixEncodeHeartbeatWithTestReqId);

}  // namespace
