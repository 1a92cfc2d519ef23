// Reading the session logs back: the replay's MY MOVES and voice-note lookups.
#include "replay/SessionRecorder.h"

#include "BenchBudget.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <limits>

namespace {

constexpr int kRecorderBenchFiles = 61;
constexpr int kRecorderBenchLines = 5000;
constexpr int64_t kRecorderBenchStartMs = 1781100000000;

// The most a session folder holds while a session runs (60 kept and the running one),
// each file a busy day of 5,000 actions, written as the recorder writes them.
const QTemporaryDir& recorderBenchFolder()
{
    static QTemporaryDir folder;
    static const bool written = [] {
        veltrane::SessionRecorder& recorder = veltrane::SessionRecorder::instance();
        const char* symbols[] = {"ES", "NQ", "CL", "ESZ6"};
        for (int f = 0; f < kRecorderBenchFiles; ++f) {
            recorder.begin(kRecorderBenchStartMs + f, folder.path());
            for (int i = 0; i < kRecorderBenchLines; ++i) {
                veltrane::SessionEvent event;
                event.tMs = kRecorderBenchStartMs + int64_t(f) * 86400000 + i * 1000;
                event.type = veltrane::SessionEventType(i % 12);
                event.symbol = QString::fromLatin1(symbols[i % 4]);
                event.last = 5000.25 + i % 40;
                event.bid = event.last - 0.25;
                event.ask = event.last + 0.25;
                event.detail = QStringLiteral("move #%1 -> %2").arg(i).arg(event.last, 0, 'f', 2);
                recorder.append(event);
            }
        }
        // The lines are written by the recorder's own thread: counted once they landed.
        recorder.flush();
        return recorder.eventCount() == kRecorderBenchLines;
    }();
    if (!written)
        std::abort();
    return folder;
}

// Target: 61 files x 5,000 lines in 250 ms or less, every line in the window.
constexpr double kFullFolderBudgetMs = 250.0;

void BM_LoadSessionEventsFullFolder(benchmark::State& state)
{
    const QString folder = recorderBenchFolder().path();
    int64_t lines = 0;
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        const QList<veltrane::SessionEvent> events =
            veltrane::loadSessionEvents(folder, 0, std::numeric_limits<int64_t>::max(), QString());
        benchmark::DoNotOptimize(events.size());
        lines += kRecorderBenchFiles * kRecorderBenchLines;
        if (events.size() != kRecorderBenchFiles * kRecorderBenchLines)
            state.SkipWithError("not every line was read");
    }
    clock.stop();
    state.SetItemsProcessed(lines);
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kFullFolderBudgetMs);
}
BENCHMARK(BM_LoadSessionEventsFullFolder)->Unit(benchmark::kMillisecond);

// The replay's own call: one symbol, normalised, out of four.
void BM_LoadSessionEventsOneSymbol(benchmark::State& state)
{
    const QString folder = recorderBenchFolder().path();
    for (auto _ : state) {
        const QList<veltrane::SessionEvent> events =
            veltrane::loadSessionEvents(folder, 0, std::numeric_limits<int64_t>::max(), QStringLiteral("ES"));
        benchmark::DoNotOptimize(events.size());
    }
}
BENCHMARK(BM_LoadSessionEventsOneSymbol)->Unit(benchmark::kMillisecond);

} // namespace
