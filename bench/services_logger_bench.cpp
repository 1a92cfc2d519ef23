// Logging on the hot paths: redaction of one ring slot's worth of text, ring pushes
// from several threads, and a log call whose level is filtered out, which must cost
// no more than twice an empty call.
#include "services/LogRing.h"
#include "services/Logger.h"
#include "services/Redaction.h"

#include "BenchBudget.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using veltrane::LogLevel;

// 176 bytes touching every rule: a key word, a JWT, a long blob and plain words.
const std::string& slotSizedMessage()
{
    static const std::string message = [] {
        std::string m = "WsStreamClient: auth ok token=abc123 sub=eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln "
                        "id=aB3dE5fG7hJ9kL1mN3pQ5rS7 depth:ES trades:ES quiet gated market closed ";
        m.resize(veltrane::kLogRingTextBytes, 'x');
        return m;
    }();
    return message;
}

void BM_RedactInto176Bytes(benchmark::State& state)
{
    const std::string& message = slotSizedMessage();
    char out[veltrane::kLogRingTextBytes];
    for (auto _ : state) {
        benchmark::DoNotOptimize(veltrane::redactInto(out, sizeof out, message));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * message.size()));
}
BENCHMARK(BM_RedactInto176Bytes);

// Budget: at least 1 M pushes a second across the four threads.
constexpr double kRingPushesPerSecondBudget = 1'000'000.0;

void BM_LogRingPush(benchmark::State& state)
{
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state)
        veltrane::logRingPush("WsStreamClient: connected (2 symbols)");
    clock.stop();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    // Every thread runs as many pushes in about the same wall time; the first reports them
    // all, since the counters are summed over the threads.
    if (state.thread_index() == 0)
        veltrane::bench::reportRateBudget(state, "budget_pushes_per_s",
                                          clock.rate(double(state.iterations()) * state.threads()),
                                          kRingPushesPerSecondBudget);
}
BENCHMARK(BM_LogRingPush)->Threads(4)->UseRealTime();

[[gnu::noinline]] void emptyCall(LogLevel level, const char* format, int count, double price)
{
    benchmark::DoNotOptimize(level);
    benchmark::DoNotOptimize(format);
    benchmark::DoNotOptimize(count);
    benchmark::DoNotOptimize(price);
}

void BM_EmptyCall(benchmark::State& state)
{
    for (auto _ : state)
        emptyCall(LogLevel::Debug, "WsStreamClient: frame {} at {:.2f}", 7, 5000.25);
}
BENCHMARK(BM_EmptyCall);

constexpr double kFilteredOverEmptyCallBudget = 2.0;

// The logger is never opened here and DEBUG is below the default minimum.
void BM_LogFormatFilteredOut(benchmark::State& state)
{
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state)
        veltrane::logFormat(LogLevel::Debug, "WsStreamClient: frame {} at {:.2f}", 7, 5000.25);
    clock.stop();
    // As many empty calls after the timed loop, for the ratio.
    const double emptyMs = veltrane::bench::meanMsOf(int64_t(state.iterations()), [] {
        emptyCall(LogLevel::Debug, "WsStreamClient: frame {} at {:.2f}", 7, 5000.25);
    });
    const double ratio = clock.meanMs(double(state.iterations())) / emptyMs;
    state.counters["empty_call_ratio"] = ratio;
    veltrane::bench::reportBudgetRatio(state, ratio, kFilteredOverEmptyCallBudget);
}
BENCHMARK(BM_LogFormatFilteredOut);

} // namespace
