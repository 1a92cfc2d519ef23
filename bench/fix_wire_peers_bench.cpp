// The FIX wire against QuickFIX 1.15 on the same inputs, interleaved in one loop so both
// see the same machine: a NewOrderSingle built and serialised with its times given as text
// (at least 10x QuickFIX's speed), an ExecutionReport parsed and its ClOrdID read (at least
// 8x; QuickFIX parses without validating, as the session's parse runs after its own check of
// BodyLength and CheckSum). Each benchmark prints the ratio itself.
#include "BenchBudget.h"
#include "QuickFixWire.h"
#include "fix/FixWire.h"
#include "veltrane/fix.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using veltrane::bench_peers::QuickFixOrder;

constexpr int kPeerBatch = 64;
constexpr const char* kSendingTime = "20260807-12:00:00.000";
constexpr const char* kTransactTime = "20260807-12:00:00.000";

constexpr double kNewOrderSingleTarget = 10.0;
constexpr double kExecutionReportTarget = 8.0;

void reportRatio(benchmark::State& state, double oursNs, double theirsNs, double target)
{
    const double count = static_cast<double>(state.iterations()) * kPeerBatch;
    state.counters["ours_ns"] = oursNs / count;
    state.counters["quickfix_ns"] = theirsNs / count;
    veltrane::bench::reportTarget(state, "ratio", oursNs > 0 ? theirsNs / oursNs : 0.0, target);
}

double nanosSince(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double, std::nano>(end - start).count();
}

void BM_FixNewOrderSingleAgainstQuickFix(benchmark::State& state)
{
    uint64_t seqNum = 1000;
    double ours = 0;
    double theirs = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kPeerBatch; ++i) {
            uint8_t* message = nullptr;
            size_t length = 0;
            fix_encode_new_order_single("VELTRANE", "BROKER", ++seqNum, kSendingTime, "veltrane-001042", "ESZ6", '1',
                                        2, '2', 5000.25, 0.0, '0', kTransactTime, &message, &length);
            benchmark::DoNotOptimize(message);
            fix_free_buffer(message, length);
        }
        const Clock::time_point middle = Clock::now();
        for (int i = 0; i < kPeerBatch; ++i) {
            const QuickFixOrder order{"VELTRANE", "BROKER", ++seqNum, kSendingTime, "veltrane-001042", "ESZ6", '1',
                                      2,          '2',      "5000.25", '0',        kTransactTime};
            const std::string frame = veltrane::bench_peers::quickFixNewOrderSingle(order);
            benchmark::DoNotOptimize(frame.data());
        }
        const Clock::time_point end = Clock::now();
        ours += nanosSince(start, middle);
        theirs += nanosSince(middle, end);
    }
    reportRatio(state, ours, theirs, kNewOrderSingleTarget);
}
BENCHMARK(BM_FixNewOrderSingleAgainstQuickFix);

// A fill as a broker sends it, 16 body fields.
QByteArray brokerFill()
{
    return veltrane::buildFixFrame(
        "8", {{49, "BROKER"}, {56, "VELTRANE"}, {34, "1042"}, {52, "20260807-12:00:00.123"}, {37, "ord-77"},
              {11, "veltrane-001042"}, {17, "exec-9001"}, {150, "F"}, {39, "2"}, {55, "ESZ6"}, {54, "1"},
              {38, "2"}, {32, "2"}, {31, "5000.25"}, {14, "2"}, {6, "5000.25"}});
}

void BM_FixExecutionReportAgainstQuickFix(benchmark::State& state)
{
    const QByteArray frame = brokerFill();
    const std::string raw = frame.toStdString();
    double ours = 0;
    double theirs = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kPeerBatch; ++i) {
            const veltrane::FixFields fields = veltrane::parseFixFields(frame);
            benchmark::DoNotOptimize(fields.view(11).size());
        }
        const Clock::time_point middle = Clock::now();
        for (int i = 0; i < kPeerBatch; ++i) {
            benchmark::DoNotOptimize(veltrane::bench_peers::quickFixClOrdIdLength(raw));
        }
        const Clock::time_point end = Clock::now();
        ours += nanosSince(start, middle);
        theirs += nanosSince(middle, end);
    }
    reportRatio(state, ours, theirs, kExecutionReportTarget);
}
BENCHMARK(BM_FixExecutionReportAgainstQuickFix);

} // namespace
