// The watched import folder: what one 20,000-row broker export costs the GUI thread. The
// file used to be read, parsed and journaled there; now only the booking of its parsed
// fills in memory is, their closes written by the store's writer. Budgets on the GUI thread:
// an export met again (all duplicates) 12 ms; a new one of 20,000 rows 45 ms, its booking in
// memory still one stretch longer than a frame.
#include "journal/TradeStore.h"
#include "journal/WatchedFolderImport.h"

#include "journal/tests/JournalTestSupport.h"

#include "BenchQtApp.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using veltrane::WatchedFolderImport;

constexpr int kWatchedImportRows = 20'000;

// A MotiveWave export of 10,000 round trips, journaled once so that every timed import
// meets the same fills (all duplicates) in the store.
const QString& watchedImportBenchFile()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        veltrane::bench::ensureCoreApp();
        veltrane::testing_support::journalTestStore();
        const QString file = folder.filePath(QStringLiteral("executions.csv"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            std::abort();
        out.write("Account,Ticket,Symbol,Time,Action,Quantity,Price,Commission\n");
        for (int i = 0; i < kWatchedImportRows; ++i) {
            const int minute = i / 2;
            out.write(QStringLiteral("SIMU,BENCH%1,ES,01/%2/2026 %3:%4:%5,%6,1,%7,2.10\n")
                          .arg(i)
                          .arg(2 + minute / 1440, 2, 10, QLatin1Char('0'))
                          .arg(minute / 60 % 24, 2, 10, QLatin1Char('0'))
                          .arg(minute % 60, 2, 10, QLatin1Char('0'))
                          .arg(i % 2 ? 30 : 0, 2, 10, QLatin1Char('0'))
                          .arg(i % 2 ? QStringLiteral("SLD") : QStringLiteral("BOT"))
                          .arg(5000.0 + (i % 40) * 0.25, 0, 'f', 2)
                          .toUtf8());
        }
        out.close();
        WatchedFolderImport::instance().importBrokerExportFile(file);
        return file;
    }();
    return path;
}

// Before: the whole import on the GUI thread.
void BM_WatchedImportGuiThreadBefore(benchmark::State& state)
{
    const QString& path = watchedImportBenchFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(WatchedFolderImport::instance().importBrokerExportFile(path));
}
BENCHMARK(BM_WatchedImportGuiThreadBefore)->Unit(benchmark::kMillisecond);

// Now: the worker reads and parses; the GUI thread only journals the parsed fills.
void BM_WatchedImportGuiThreadNow(benchmark::State& state)
{
    const veltrane::ParsedExportFile parsed = WatchedFolderImport::readBrokerExportFile(watchedImportBenchFile());
    if (parsed.fills.size() != kWatchedImportRows)
        std::abort();
    for (auto _ : state)
        benchmark::DoNotOptimize(WatchedFolderImport::applyBrokerExportFile(parsed));
}
BENCHMARK(BM_WatchedImportGuiThreadNow)->Unit(benchmark::kMillisecond);

// A new export each time: 10,000 round trips booked, their writes left to the writer.
void BM_WatchedImportNewFillsGuiThread(benchmark::State& state)
{
    const veltrane::ParsedExportFile parsed = WatchedFolderImport::readBrokerExportFile(watchedImportBenchFile());
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        veltrane::ParsedExportFile fresh = parsed;
        ++round;
        for (veltrane::ImportedFill& fill : fresh.fills)
            fill.importKey += QStringLiteral("-%1").arg(round);
        state.ResumeTiming();
        benchmark::DoNotOptimize(WatchedFolderImport::applyBrokerExportFile(fresh));
        state.PauseTiming();
        veltrane::TradeStore::instance().flushWrites();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WatchedImportNewFillsGuiThread)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
