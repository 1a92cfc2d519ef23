// The journal database and store. The process-wide JournalDb opens once, so every
// benchmark here shares one journal.db in a temporary home: call journalBenchDb() before
// anything that opens it (TradeStore::instance included).
#include "journal/JournalArchiveExport.h"
#include "journal/JournalDb.h"
#include "journal/TradeStore.h"

#include "journal/tests/JournalTestSupport.h"

#include "BenchBudget.h"
#include "BenchQtApp.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>

namespace {

using veltrane::JournalDb;
using veltrane::JournalFill;
using veltrane::JournalTrade;

// Opens the shared benchmark journal (once) in a temporary home; aborts when it cannot.
JournalDb& journalBenchDb()
{
    veltrane::bench::ensureCoreApp();
    JournalDb& db = veltrane::testing_support::journalTestDb();
    if (!db.isOpen())
        std::abort();
    return db;
}

JournalFill benchFill(int64_t ms, double price, int32_t qty)
{
    JournalFill f;
    f.unixMs = ms;
    f.price = price;
    f.qty = qty;
    f.fee = 1.24;
    f.orderId = QStringLiteral("O%1").arg(ms);
    f.feeSource = 1;
    return f;
}

constexpr int kLoadTrades = 50'000;

// Writes 50,000 closed trades with three fills each (150,000 fills) into the shared
// journal, once; returns how many trades were written.
int loadedJournal()
{
    static const int written = [] {
        JournalDb& db = journalBenchDb();
        int count = 0;
        constexpr int kBatch = 5'000;
        for (int batch = 0; batch < kLoadTrades / kBatch; ++batch) {
            db.beginTransaction();
            for (int i = 0; i < kBatch; ++i) {
                const int n = batch * kBatch + i;
                const int64_t open = 1'700'000'000'000LL + int64_t(n) * 60'000;
                JournalTrade t;
                t.account = QStringLiteral("PAPER");
                t.symbol = n % 2 ? QStringLiteral("ES") : QStringLiteral("NQ");
                t.direction = n % 3 ? 1 : -1;
                t.entryFills = {benchFill(open, 5000.25, t.direction), benchFill(open + 1'000, 5000.5, t.direction)};
                t.exitFills = {benchFill(open + 30'000, 5003.0, -2 * t.direction)};
                t.qtyMax = 2;
                t.multiplier = 50;
                t.grossPnl = 262.5 * t.direction;
                t.fees = 3.72;
                t.netPnl = t.grossPnl - t.fees;
                t.openMs = open;
                t.closeMs = open + 30'000;
                t.plannedStop = n % 4 ? 4998.0 : veltrane::kJournalNaN;
                t.note = n % 10 ? QString() : QStringLiteral("reviewed");
                t.tagIds = {1 + n % 21};
                count += db.insertTrade(t) > 0 ? 1 : 0;
            }
            db.endTransaction(true);
        }
        return count;
    }();
    return written;
}

// Budget: the whole journal (50,000 trades, 150,000 fills) loads in 2 s or less.
constexpr double kLoadTradesBudgetMs = 2'000.0;

void BM_JournalLoadTrades(benchmark::State& state)
{
    const int written = loadedJournal();
    if (written != kLoadTrades) {
        state.SkipWithError("the benchmark journal could not be filled");
        return;
    }
    JournalDb& db = journalBenchDb();
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        const QList<JournalTrade> trades = db.loadTrades();
        benchmark::DoNotOptimize(trades.size());
    }
    clock.stop();
    state.counters["trades"] = written;
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kLoadTradesBudgetMs);
}
BENCHMARK(BM_JournalLoadTrades)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// ---- Round trips from fills and price marks (TradeStore) ----
#include "journal/TradeStore.h"

namespace {

using veltrane::TradeFilter;
using veltrane::TradeStore;

// The shared store on the benchmark journal, emptied of whatever an earlier benchmark left.
TradeStore& benchStore()
{
    journalBenchDb();
    TradeStore& store = TradeStore::instance();
    store.clearTradesForTests();
    return store;
}

// The 100,000 fills of 50,000 round trips on four symbols, a third of them short.
void recordBenchTrips(TradeStore& store, int trips, int64_t startMs)
{
    static const QString symbols[] = {QStringLiteral("ES"), QStringLiteral("NQ"), QStringLiteral("CLZ5"),
                                      QStringLiteral("MES")};
    const QString account = QStringLiteral("PAPER");
    const QString buy = QStringLiteral("BUY");
    const QString sell = QStringLiteral("SELL");
    int64_t ms = startMs;
    for (int n = 0; n < trips; ++n) {
        const QString& symbol = symbols[n % 4];
        const bool longTrip = n % 3 != 0;
        const double entry = 5000.0 + (n % 40) * 0.25;
        store.recordFill(symbol, longTrip ? buy : sell, 1 + n % 3, entry, 1.24, QString(), 0.0, account, ms,
                         QString(), QString(), 1, QString());
        store.recordFill(symbol, longTrip ? sell : buy, 1 + n % 3, entry + 1.0, 1.24, QString(), 0.0, account,
                         ms + 30'000, QString(), QString(), 1, QString());
        ms += 60'000;
    }
}

// CPU time of the calling thread.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The statistics the journal's boards show, over every closed trade.
int64_t benchStatistics(const TradeStore& store)
{
    TradeFilter all;
    all.includeOpen = false;
    int64_t seen = 0;
    seen += store.performanceStats(all).summary.trades;
    seen += store.statsBySymbol(all).size();
    seen += store.equityCurves(all, {}).equity.size();
    seen += store.dailyPnl(all).size();
    seen += store.rMultipleHistogram(all).noStop;
    return seen;
}

// Budget: 100,000 fills (50,000 round trips) and the statistics over them in 250 ms or
// less on the wall clock, until the writer has committed every fill to journal.db and its
// results are taken back: what the trader waits for before the journal holds the session.
// The CPU counters split the calling thread's share (booking, statistics, results).
constexpr double kRoundTripsBudgetMs = 250.0;

double wallMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void BM_JournalRoundTripsFromFills(benchmark::State& state)
{
    constexpr int kTrips = 50'000;
    constexpr int64_t kFills = 2 * kTrips;
    TradeStore& store = benchStore();
    int64_t startMs = 1'700'000'000'000LL;
    double fillsMs = 0.0;
    double statsMs = 0.0;
    double resultsMs = 0.0;
    double slowestMs = 0.0;
    int64_t committed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        store.clearTradesForTests();
        const int64_t committedBefore = store.writerCommittedFills();
        state.ResumeTiming();
        const double wallStart = wallMs();
        const double start = threadCpuMs();
        recordBenchTrips(store, kTrips, startMs);
        const double recorded = threadCpuMs();
        benchmark::DoNotOptimize(benchStatistics(store));
        const double computed = threadCpuMs();
        // The writer's own signal that everything posted is committed, then its results.
        store.flushWrites();
        const double wallEnd = wallMs();
        resultsMs += threadCpuMs() - computed;
        fillsMs += recorded - start;
        statsMs += computed - recorded;
        slowestMs = std::max(slowestMs, wallEnd - wallStart);
        committed += store.writerCommittedFills() - committedBefore;
        if (store.pendingCloseCount() > 0)
            state.SkipWithError("a close write failed");
        startMs += int64_t(kTrips) * 60'000;
    }
    if (committed != int64_t(state.iterations()) * kFills)
        state.SkipWithError("the writer committed fewer fills than were recorded");
    state.counters["fills_cpu_ms"] = fillsMs / double(state.iterations());
    state.counters["stats_cpu_ms"] = statsMs / double(state.iterations());
    state.counters["results_cpu_ms"] = resultsMs / double(state.iterations());
    state.counters["slowest_ms"] = slowestMs;
    veltrane::bench::reportBudgetMs(state, slowestMs, kRoundTripsBudgetMs);
    state.counters["committed_fills_per_s"] = benchmark::Counter(double(committed), benchmark::Counter::kIsRate);
    state.counters["trips"] = kTrips;
    state.SetItemsProcessed(committed);
    store.clearTradesForTests();
}
BENCHMARK(BM_JournalRoundTripsFromFills)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Measured, no budget: the writer's throughput, fills durably committed per second (wall
// clock) from the first fill recorded to the last close committed.
void BM_JournalWriterThroughput(benchmark::State& state)
{
    constexpr int kTrips = 50'000;
    TradeStore& store = benchStore();
    int64_t startMs = 1'800'000'000'000LL;
    int64_t committed = 0;
    for (auto _ : state) {
        const int64_t before = store.writerCommittedFills();
        recordBenchTrips(store, kTrips, startMs);
        store.flushWrites();
        committed += store.writerCommittedFills() - before;
        state.PauseTiming();
        if (store.pendingCloseCount() > 0)
            state.SkipWithError("a close write failed");
        store.clearTradesForTests();
        state.ResumeTiming();
        startMs += int64_t(kTrips) * 60'000;
    }
    if (committed != int64_t(state.iterations()) * 2 * kTrips)
        state.SkipWithError("the writer committed fewer fills than were recorded");
    state.SetItemsProcessed(committed);
    state.counters["committed_fills_per_s"] = benchmark::Counter(double(committed), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_JournalWriterThroughput)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Budget: 1,000,000 marks/s or more, each walking 20 open trips of the marked symbol;
// a mark never touches the database.
constexpr double kMarksPerSecondBudget = 1'000'000.0;

void BM_JournalMarkPrice20OpenTrips(benchmark::State& state)
{
    constexpr int kOpenTrips = 20;
    TradeStore& store = benchStore();
    const QString symbol = QStringLiteral("ES");
    for (int i = 0; i < kOpenTrips; ++i) {
        store.recordFill(symbol, i % 2 ? QStringLiteral("SELL") : QStringLiteral("BUY"), 1 + i % 3, 5000.0, 1.24,
                         QString(), 0.0, QStringLiteral("ACCT%1").arg(i), 1'700'000'000'000LL, QString(), QString(),
                         1, QString());
    }
    int64_t n = 0;
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state)
        store.markPrice(symbol, 4995.0 + double(n++ % 40) * 0.25);
    clock.stop();
    benchmark::DoNotOptimize(store.openTrips().size());
    state.SetItemsProcessed(n);
    veltrane::bench::reportRateBudget(state, "budget_marks_per_s", clock.rate(double(n)), kMarksPerSecondBudget);
    store.clearTradesForTests();
}
BENCHMARK(BM_JournalMarkPrice20OpenTrips);

} // namespace

// ---- Close writes (TradeStore into journal.db) ----

namespace {

// Budget: 1,000 closes/s or more (wall clock), each close recorded and then committed by
// the writer before the next: the trade, its two fills and the delete of the trip's checkpoint.
constexpr double kClosesPerSecondBudget = 1'000.0;

void BM_JournalCloseWrites(benchmark::State& state)
{
    TradeStore& store = benchStore();
    const QString symbol = QStringLiteral("CLOSEW");
    const QString account = QStringLiteral("PAPER");
    const QString buy = QStringLiteral("BUY");
    const QString sell = QStringLiteral("SELL");
    int64_t ms = 1'750'000'000'000LL;
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        store.recordFill(symbol, buy, 2, 5000.0, 2.48, QString(), 0.0, account, ms, QString(), QString(), 1,
                         QString());
        store.recordFill(symbol, sell, 2, 5001.25, 2.48, QString(), 0.0, account, ms + 30'000, QString(), QString(), 1,
                         QString());
        store.flushWrites();
        ms += 60'000;
    }
    clock.stop();
    if (store.pendingCloseCount() > 0)
        state.SkipWithError("a close write failed");
    state.SetItemsProcessed(state.iterations());
    veltrane::bench::reportRateBudget(state, "budget_closes_per_s", clock.rate(double(state.iterations())),
                                      kClosesPerSecondBudget);
    store.clearTradesForTests();
}
BENCHMARK(BM_JournalCloseWrites)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Measured, no budget: 5,000 round trips written the way an import writes them, each
// insert committing on its own (no enclosing transaction).
void BM_JournalImportWritesAutocommit5000(benchmark::State& state)
{
    constexpr int kTrips = 5'000;
    JournalDb& db = journalBenchDb();
    int64_t ms = 1'760'000'000'000LL;
    int failed = 0;
    for (auto _ : state) {
        for (int n = 0; n < kTrips; ++n) {
            JournalTrade t;
            t.account = QStringLiteral("IMPORT");
            t.symbol = QStringLiteral("IMPW");
            t.direction = 1;
            t.entryFills = {benchFill(ms, 5000.0, 1)};
            t.exitFills = {benchFill(ms + 30'000, 5001.0, -1)};
            t.qtyMax = 1;
            t.multiplier = 50;
            t.grossPnl = 50.0;
            t.fees = 2.48;
            t.netPnl = t.grossPnl - t.fees;
            t.openMs = ms;
            t.closeMs = ms + 30'000;
            failed += db.insertTrade(t) > 0 ? 0 : 1;
            ms += 60'000;
        }
    }
    if (failed > 0)
        state.SkipWithError("an import-style write failed");
    state.counters["trips"] = kTrips;
    state.SetItemsProcessed(state.iterations() * kTrips);
}
BENCHMARK(BM_JournalImportWritesAutocommit5000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Budget: the archive export's part on the GUI thread (the refusals that read the live
// book and the manifest begun) stays under 16 ms on the 50,000-trade journal; the
// snapshot, the zip, the proof and the move run on a worker.
constexpr double kArchiveSnapshotBudgetMs = 16.0;

void BM_JournalArchiveSnapshotOnGuiThread(benchmark::State& state)
{
    if (loadedJournal() != kLoadTrades) {
        state.SkipWithError("the benchmark journal could not be filled");
        return;
    }
    // The terminal's store is up long before anyone exports.
    veltrane::TradeStore::instance();
    const QString destination = veltrane::testing_support::journalHome().path() + QStringLiteral("/bench/book.zip");
    veltrane::bench::BudgetClock clock;
    for (auto _ : state) {
        clock.start();
        const veltrane::JournalArchiveSnapshot snapshot = veltrane::snapshotJournalForArchive(destination, {});
        clock.stop();
        state.PauseTiming();
        snapshot.work.discard();
        state.ResumeTiming();
        if (!snapshot.taken()) {
            state.SkipWithError(snapshot.refusal.error.toStdString().c_str());
            break;
        }
    }
    // Each export holds the GUI thread once: none may take a frame.
    state.counters["slowest_ms"] = clock.slowestMs();
    veltrane::bench::reportBudgetMs(state, clock.slowestMs(), kArchiveSnapshotBudgetMs);
}
BENCHMARK(BM_JournalArchiveSnapshotOnGuiThread)->Unit(benchmark::kMicrosecond)->Iterations(20)->UseRealTime();

// The worker's part of the same export: the snapshot, the counts, trades.csv, the zip,
// the full read-back and the move into place.
void BM_JournalArchiveWriteOnWorker(benchmark::State& state)
{
    if (loadedJournal() != kLoadTrades) {
        state.SkipWithError("the benchmark journal could not be filled");
        return;
    }
    const QString destination = veltrane::testing_support::journalHome().path() + QStringLiteral("/bench/book.zip");
    for (auto _ : state) {
        state.PauseTiming();
        const veltrane::JournalArchiveSnapshot snapshot = veltrane::snapshotJournalForArchive(destination, {});
        state.ResumeTiming();
        const veltrane::JournalArchiveReport report = veltrane::writeJournalArchive(snapshot);
        if (!report.ok) {
            state.SkipWithError(report.error.toStdString().c_str());
            break;
        }
    }
}
BENCHMARK(BM_JournalArchiveWriteOnWorker)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
