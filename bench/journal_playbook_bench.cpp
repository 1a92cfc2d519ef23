// The playbook editor's hot paths, offscreen. Budgets: a paint of the visible canvas (the
// example playbook, 1000 x 700, with 5,000 closed trades in the book, 500 of them linked to
// its nodes) inside a 16 ms frame; reading the largest document the bounds let in (1,000
// nodes, 2,000 edges, each edge searched for a cycle) also fits a frame, since stored
// snapshots are read on the GUI thread.
#include "journal/PlaybookCanvas.h"
#include "journal/PlaybookDoc.h"
#include "journal/TradeStore.h"

#include "journal/tests/JournalTestSupport.h"

#include "BenchBudget.h"
#include "BenchQtApp.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr int64_t kPlaybookBenchSnapshot = 41;
constexpr double kPlaybookFrameBudgetMs = 16.0;

void fillPlaybookBenchBook()
{
    veltrane::bench::ensureCoreApp();
    if (!veltrane::testing_support::journalTestDb().isOpen())
        std::abort();
    veltrane::TradeStore& store = veltrane::TradeStore::instance();
    store.clearTradesForTests();
    for (int n = 0; n < 5'000; ++n) {
        veltrane::JournalTrade trade;
        trade.id = 9'000'000 + n;
        trade.symbol = QStringLiteral("ES");
        trade.closeMs = 1'700'000'000'000 + n;
        if (n % 10 == 0) {
            trade.playbookSnapshotId = kPlaybookBenchSnapshot;
            trade.playbookNodeId = 2 + n % 10;
        }
        store.storeTrade(trade);
    }
}

void BM_PlaybookCanvasPaint(benchmark::State& state)
{
    fillPlaybookBenchBook();
    veltrane::PlaybookCanvas canvas;
    canvas.setDocument(veltrane::examplePlaybook());
    canvas.setSnapshotId(kPlaybookBenchSnapshot);
    QImage image(1000, 700, QImage::Format_ARGB32_Premultiplied);
    const QRegion visible(150, 20, 1000, 700);
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        canvas.render(&image, QPoint(), visible);
        benchmark::DoNotOptimize(image.constBits());
    }
    clock.stop();
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kPlaybookFrameBudgetMs);
}
BENCHMARK(BM_PlaybookCanvasPaint)->Unit(benchmark::kMillisecond);

QByteArray largestBoundedPlaybook()
{
    QJsonArray nodes;
    for (int i = 1; i <= veltrane::kPlaybookMaxNodes; ++i)
        nodes.append(QJsonObject{{QStringLiteral("id"), i}, {QStringLiteral("label"), QStringLiteral("Node %1").arg(i)}});
    // A long chain: every edge's cycle search walks what came before it.
    QJsonArray edges;
    for (int i = 1; i <= veltrane::kPlaybookMaxEdges; ++i) {
        const int from = 1 + (i - 1) % (veltrane::kPlaybookMaxNodes - 1);
        edges.append(QJsonObject{{QStringLiteral("from"), from}, {QStringLiteral("to"), from + 1}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("nodes"), nodes}, {QStringLiteral("edges"), edges}}).toJson();
}

void BM_PlaybookReadLargestBounded(benchmark::State& state)
{
    const QByteArray json = largestBoundedPlaybook();
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        veltrane::PlaybookDoc doc;
        if (!veltrane::playbookFromJsonBytes(json, &doc))
            std::abort();
        benchmark::DoNotOptimize(doc.edges.size());
    }
    clock.stop();
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kPlaybookFrameBudgetMs);
}
BENCHMARK(BM_PlaybookReadLargestBounded)->Unit(benchmark::kMillisecond);

} // namespace
