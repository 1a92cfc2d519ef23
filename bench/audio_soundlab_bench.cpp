// The sound lab's GUI-thread share of a library scan: the first slice of a capped answer
// (20000 files, sorted on the worker); the rest follows in slices of the same size.
#include "audio/SoundLabWindow.h"

#include "BenchQtApp.h"

#include <QTreeWidget>

#include <benchmark/benchmark.h>

namespace veltrane {
namespace {

void BM_SoundLabCappedScanAnswer(benchmark::State& state)
{
    bench::ensureCoreApp();
    QList<SoundLabLibraryEntry> entries;
    for (int i = 0; i < kSoundLabScanCap; ++i) { // the worker hands them over sorted
        const QString name = QStringLiteral("pack%1/cue-%2.wav").arg((kSoundLabScanCap - i) % 40).arg(kSoundLabScanCap - i);
        entries.append({name, QStringLiteral("/library/") + name, 40000 + i});
    }
    SoundLabWindow lab;
    for (auto _ : state) {
        lab.applyScanResults(lab.currentScanGeneration(), entries);
        benchmark::DoNotOptimize(lab.libraryFileCount());
        state.PauseTiming();
        lab.libraryView()->clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SoundLabCappedScanAnswer)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace veltrane
