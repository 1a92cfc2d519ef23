// The watched import folder: what one 20,000-row broker export costs the GUI thread. The
// worker reads and parses the file; the GUI thread books its fills a slice per turn of the
// event loop, their closes written by the store's writer. Budget: no turn longer than a
// 16 ms frame, for an export met again (all duplicates) and for a new one.
#include "journal/TradeStore.h"
#include "journal/WatchedFolderImport.h"

#include "journal/tests/JournalTestSupport.h"

#include "BenchBudget.h"
#include "BenchQtApp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>

namespace {

using veltrane::WatchedFolderImport;

constexpr int kWatchedImportRows = 20'000;

// A MotiveWave export of 10,000 round trips; `round` sets its tickets apart, so each round
// is new fills and the same round met again is all duplicates.
void writeWatchedImportFile(const QString& file, int round)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        std::abort();
    out.write("Account,Ticket,Symbol,Time,Action,Quantity,Price,Commission\n");
    for (int i = 0; i < kWatchedImportRows; ++i) {
        const int minute = i / 2;
        out.write(QStringLiteral("SIMU,BENCH%1-%2,ES,01/%3/2026 %4:%5:%6,%7,1,%8,2.10\n")
                      .arg(QString::number(i), QString::number(round),
                           QStringLiteral("%1").arg(2 + minute / 1440, 2, 10, QLatin1Char('0')),
                           QStringLiteral("%1").arg(minute / 60 % 24, 2, 10, QLatin1Char('0')),
                           QStringLiteral("%1").arg(minute % 60, 2, 10, QLatin1Char('0')),
                           i % 2 ? QStringLiteral("30") : QStringLiteral("00"),
                           i % 2 ? QStringLiteral("SLD") : QStringLiteral("BOT"),
                           QString::number(5000.0 + (i % 40) * 0.25, 'f', 2))
                      .toUtf8());
    }
}

// The path the terminal runs: the folder scanned on a worker, the fills booked a slice per
// turn of the event loop, their closes written by the store's writer. Each turn is timed
// until the scan is told finished; the longest is what a trader feels.
double longestScanTurnMs(WatchedFolderImport& watched, int& turns)
{
    bool finished = false;
    const QMetaObject::Connection done =
        QObject::connect(&watched, &WatchedFolderImport::scanFinished, [&finished] { finished = true; });
    watched.scanFolder();
    double longestMs = 0;
    turns = 0;
    QElapsedTimer clock;
    while (!finished) {
        clock.start();
        QCoreApplication::processEvents();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (ms > 0.05)
            ++turns;
        longestMs = std::max(longestMs, ms);
    }
    QObject::disconnect(done);
    veltrane::TradeStore::instance().flushWrites();
    return longestMs;
}

constexpr double kTurnBudgetMs = 16.0;

// `fresh`: a new export each round (10,000 round trips booked); otherwise the first round's
// export met again under a new name (all duplicates).
void runWatchedImportSliced(benchmark::State& state, bool fresh)
{
    veltrane::bench::ensureCoreApp();
    veltrane::testing_support::journalTestStore();
    QTemporaryDir folder;
    WatchedFolderImport& watched = WatchedFolderImport::instance();
    watched.restoreFolder(folder.path());
    int turns = 0;
    if (!fresh) {
        writeWatchedImportFile(folder.filePath(QStringLiteral("executions-0.csv")), 0);
        longestScanTurnMs(watched, turns);
    }
    double longestMs = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        writeWatchedImportFile(folder.filePath(QStringLiteral("executions-%1.csv").arg(round)), fresh ? round : 0);
        state.ResumeTiming();
        longestMs = std::max(longestMs, longestScanTurnMs(watched, turns));
    }
    watched.restoreFolder(QString());
    state.counters["longest_turn_ms"] = longestMs;
    state.counters["turns"] = turns;
    veltrane::bench::reportBudgetMs(state, longestMs, kTurnBudgetMs);
}

void BM_WatchedImportDuplicatesSliced(benchmark::State& state)
{
    runWatchedImportSliced(state, false);
}
BENCHMARK(BM_WatchedImportDuplicatesSliced)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WatchedImportNewFillsSliced(benchmark::State& state)
{
    runWatchedImportSliced(state, true);
}
BENCHMARK(BM_WatchedImportNewFillsSliced)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
