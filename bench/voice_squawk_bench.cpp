// Requests reaching the squawk engine with both queues full: each one is queued and the
// oldest dropped, and no line is worded.
#include "voice/SquawkEngine.h"

#include "BenchQtApp.h"

#include <QStringList>

#include <benchmark/benchmark.h>

namespace veltrane {
namespace {

void BM_SquawkEnqueueFullQueues(benchmark::State& state)
{
    bench::ensureCoreApp();
    SquawkEngine& engine = SquawkEngine::instance();
    qint64 now = 1'000'000;
    // The pump only runs when told, so the queues stay full.
    engine.setClock([&now] { return now; });
    engine.reloadSettings();
    QStringList symbols;
    for (int i = 0; i < 16; ++i)
        symbols.append(QStringLiteral("SYM%1").arg(i));
    for (int i = 0; i < 4; ++i)
        engine.announceFlat(symbols.at(i), 2.0);
    const QString lane = QStringLiteral("tape");
    const QString text = QStringLiteral("Big buyer.");
    int i = 0;
    for (auto _ : state) {
        engine.announceShipWatch(lane, symbols.at(i), text, SquawkEngine::P1);
        i = (i + 1) & 15;
    }
    benchmark::DoNotOptimize(engine.pendingCount());
    state.SetItemsProcessed(state.iterations());
    engine.silence();
    engine.setClock({});
}
BENCHMARK(BM_SquawkEnqueueFullQueues);

} // namespace
} // namespace veltrane
