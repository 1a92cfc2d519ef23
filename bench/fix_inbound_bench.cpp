// The session's receiving path with a burst of frames in one read: cutting, the
// BodyLength and CheckSum checks, parsing, the sequence gate and the dispatch. Target:
// at least 200k frames/s with 1,000 frames per read, and the same rate at 10,000
// (the cutter walks the buffer once and erases once per read).
#include "fix/FixSession.h"
#include "fix/FixWire.h"

#include "BenchBudget.h"
#include "BenchQtApp.h"

#include <QByteArray>
#include <QDir>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

using veltrane::FixSession;

constexpr double kInboundFramesPerSecondBudget = 200'000.0;

std::unique_ptr<FixSession> makeSession()
{
    veltrane::bench::ensureCoreApp();
    veltrane::FixSessionConfig config;
    config.sequenceFile = QDir::tempPath() + QStringLiteral("/veltrane_fix_inbound_bench_seq.dat");
    return std::make_unique<FixSession>(config);
}

QByteArray number(uint64_t value)
{
    return QByteArray::number(static_cast<qulonglong>(value));
}

QByteArray heartbeat(uint64_t seq)
{
    return veltrane::buildFixFrame("0", {{49, "BROKER"}, {56, "VELTRANE"}, {34, number(seq)},
                                         {52, "20260807-12:00:00.123"}});
}

QByteArray fill(uint64_t seq)
{
    return veltrane::buildFixFrame(
        "8", {{49, "BROKER"}, {56, "VELTRANE"}, {34, number(seq)}, {52, "20260807-12:00:00.123"}, {37, "ord-77"},
              {11, "veltrane-000001"}, {17, "exec-" + number(seq)}, {150, "F"}, {39, "1"}, {55, "ES"}, {54, "1"},
              {38, "1000000"}, {32, "1"}, {31, "5000.25"}, {14, number(seq)}, {6, "5000.25"}});
}

// Each read carries the next state.range(0) numbers, so the gate admits every frame.
template <QByteArray (*Frame)(uint64_t)>
void runBurst(benchmark::State& state)
{
    const auto session = makeSession();
    const int64_t perRead = state.range(0);
    uint64_t seq = 1;
    QByteArray read;
    veltrane::bench::BudgetClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        read.clear();
        for (int64_t i = 0; i < perRead; ++i)
            read.append(Frame(seq++));
        state.ResumeTiming();
        clock.start();
        session->receiveInboundBytes(read);
        clock.stop();
    }
    state.SetItemsProcessed(state.iterations() * perRead);
    state.SetBytesProcessed(state.iterations() * read.size());
    veltrane::bench::reportRateBudget(state, "budget_frames_per_s", clock.rate(double(state.iterations() * perRead)),
                                      kInboundFramesPerSecondBudget);
}

void BM_FixInboundHeartbeatBurst(benchmark::State& state)
{
    runBurst<heartbeat>(state);
}
BENCHMARK(BM_FixInboundHeartbeatBurst)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_FixInboundFillBurst(benchmark::State& state)
{
    runBurst<fill>(state);
}
BENCHMARK(BM_FixInboundFillBurst)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
