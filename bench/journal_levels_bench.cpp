// The levels store on journal.db: a backfill window of touches written in one call.
// Shares the benchmark journal in a temporary home with journal_bench.cpp (the journal
// database and the store open once per process).
#include "journal/LevelsStore.h"

#include "journal/tests/JournalTestSupport.h"

#include "BenchQtApp.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using veltrane::LevelObject;
using veltrane::LevelsStore;
using veltrane::LevelTouchKind;
using veltrane::LevelTouchRow;

// The store on the shared benchmark journal; aborts when it would run in memory.
LevelsStore& levelsBenchStore()
{
    veltrane::bench::ensureCoreApp();
    veltrane::testing_support::journalTestDb();
    LevelsStore& store = LevelsStore::instance();
    if (!store.isDbBacked())
        std::abort();
    return store;
}

QList<LevelTouchRow> levelsBenchWindow(int rows)
{
    QList<LevelTouchRow> window;
    window.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        LevelTouchRow row;
        row.tsMs = 1'700'000'000'000LL + int64_t(i) * 250;
        row.kind = int32_t(i % 4 == 0 ? LevelTouchKind::Respected : LevelTouchKind::Touch);
        row.price = 5000.25 + (i % 8) * 0.25;
        row.reactionTicks = 6 + i % 5;
        row.mfeTicks = 2 + i % 3;
        row.source = int32_t(veltrane::LevelTouchSource::Backfill);
        row.timeAtLevelMs = 1'500;
        window.append(row);
    }
    return window;
}

// 10,000 new touches of one level per call, committed in one transaction.
void BM_LevelsRecordTouchesBulk10k(benchmark::State& state)
{
    LevelsStore& store = levelsBenchStore();
    const QList<LevelTouchRow> window = levelsBenchWindow(10'000);
    LevelObject level;
    level.symbol = QStringLiteral("ESBENCH");
    level.price1 = 5000.25;
    int64_t added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A level of its own each round, so every row is new.
        const int64_t id = store.upsert(level);
        state.ResumeTiming();
        added += store.recordTouchesBulk(id, level.symbol, window);
    }
    if (added != int64_t(state.iterations()) * window.size())
        state.SkipWithError("not every row was added");
    state.SetItemsProcessed(added);
}
BENCHMARK(BM_LevelsRecordTouchesBulk10k)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
