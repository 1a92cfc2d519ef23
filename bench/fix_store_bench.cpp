// What a state save costs the GUI thread: a FIX sequence number written whole and synced
// there (as every message did) beside its put and hand-over to the store writer, and the
// automated duza's state written by a save file there beside its hand-over.
#include "fix/FixSession.h"
#include "fix/StoredNumberFile.h"
#include "paper/AutoDuza.h"
#include "services/StateFileWriter.h"

#include "../dorizar/fix/tests/FixSessionInboundProbe.h"
#include "BenchFixPeer.h"
#include "BenchQtApp.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using veltrane::FixSession;

// Stores on disk (an fsync each) or in memory (the code alone).
void BM_FixSequenceStoreWrittenOnTheGuiThread(benchmark::State& state)
{
    const bool inMemory = state.range(0) != 0;
    state.SetLabel(veltrane::bench::storeLabel(inMemory));
    const auto folder = veltrane::bench::storeFolder(inMemory);
    const QString path = folder->filePath(QStringLiteral("broker_seq.dat"));
    uint64_t next = 1;
    for (auto _ : state) {
        QString error;
        if (!veltrane::writeStoredNumber(path, ++next, &error)) {
            state.SkipWithError("the store could not be written");
            return;
        }
    }
    state.SetItemsProcessed(int64_t(next - 1));
}
BENCHMARK(BM_FixSequenceStoreWrittenOnTheGuiThread)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One persistSequence as a message takes its number now: the number is handed to the
// writer thread, which puts it in place and flushes it to the disk while the GUI thread goes
// on; its outcomes are taken in every 256.
void BM_FixSequenceStoreHandedToTheWriter(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    const bool inMemory = state.range(0) != 0;
    state.SetLabel(veltrane::bench::storeLabel(inMemory));
    const auto folder = veltrane::bench::storeFolder(inMemory);
    veltrane::FixSessionConfig config;
    config.sequenceFile = folder->filePath(QStringLiteral("broker_seq.dat"));
    FixSession session(config);
    int64_t taken = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(veltrane::FixSessionInboundProbe::takeOutbound(session));
        if (++taken % 256 == 0)
            QCoreApplication::processEvents();
    }
    session.flushSequenceStores();
    state.SetItemsProcessed(taken);
}
BENCHMARK(BM_FixSequenceStoreHandedToTheWriter)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A duza with its default sessions and an empty ledger; its state file in a test folder.
std::unique_ptr<veltrane::AutoDuza> benchDuza()
{
    veltrane::bench::ensureCoreApp();
    QStandardPaths::setTestModeEnabled(true);
    QFile::remove(veltrane::AutoDuza::statePath());
    return std::make_unique<veltrane::AutoDuza>();
}

// The save as it was: the document written by a save file on the GUI thread.
void BM_AutoDuzaStateWrittenOnTheGuiThread(benchmark::State& state)
{
    const auto duza = benchDuza();
    duza->saveState();
    duza->flushState();
    QFile saved(veltrane::AutoDuza::statePath());
    if (!saved.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no state file");
        return;
    }
    const QByteArray document = saved.readAll();
    for (auto _ : state) {
        if (!veltrane::StateFileWriter::writeNow("autodesk", veltrane::AutoDuza::statePath(), document).isEmpty()) {
            state.SkipWithError("the state could not be written");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * document.size());
}
BENCHMARK(BM_AutoDuzaStateWrittenOnTheGuiThread)->Unit(benchmark::kMicrosecond);

// AutoDuza::saveState now: the document built and handed to the coalescing writer.
void BM_AutoDuzaSaveState(benchmark::State& state)
{
    const auto duza = benchDuza();
    int64_t saves = 0;
    for (auto _ : state) {
        duza->saveState();
        if (++saves % 256 == 0)
            QCoreApplication::processEvents();
    }
    duza->flushState();
    state.SetItemsProcessed(saves);
}
BENCHMARK(BM_AutoDuzaSaveState)->Unit(benchmark::kMicrosecond);

} // namespace
