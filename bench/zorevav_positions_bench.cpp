// Marking a held position on every print: the model alone (target 2,000,000 marks/s),
// and behind a sort/filter proxy with an offscreen table view attached (target 200,000/s).
#include "zorevav/PositionsModel.h"

#include "BenchQtApp.h"

#include <QCoreApplication>
#include <QSortFilterProxyModel>
#include <QTableView>

#include <benchmark/benchmark.h>

namespace {

using veltrane::PositionRow;
using veltrane::PositionsModel;

constexpr int kHeldRows = 20;
constexpr int kMarkedRow = 7;
// Prints reach the model in bus batches; the view paints between batches.
constexpr int kMarksPerBatch = 1000;

QList<PositionRow> heldRows()
{
    QList<PositionRow> rows;
    for (int i = 0; i < kHeldRows; ++i)
        rows.append(PositionRow{QStringLiteral("SYM%1").arg(i), i % 2 ? 3 : -2, 100.0 + i, 100.0 + i, 50.0});
    return rows;
}

// Every mark moves the price, so every mark also stamps a flash.
double priceFor(int64_t n)
{
    return 4500.0 + double(n % 8) * 0.25;
}

void BM_PositionsMarkRowNoView(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    PositionsModel model;
    model.resetRows(heldRows());
    int64_t n = 0;
    for (auto _ : state)
        model.markRow(kMarkedRow, priceFor(n++));
    benchmark::DoNotOptimize(model.row(kMarkedRow).openPnl);
    state.SetItemsProcessed(n);
}
BENCHMARK(BM_PositionsMarkRowNoView);

void BM_PositionsMarkRowBehindProxyAndView(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    PositionsModel model;
    model.resetRows(heldRows());
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    QTableView view;
    view.setModel(&proxy);
    view.resize(900, 400);
    view.show();
    QCoreApplication::processEvents();
    int64_t n = 0;
    for (auto _ : state) {
        model.markRow(kMarkedRow, priceFor(n++));
        if (n % kMarksPerBatch == 0)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    state.SetItemsProcessed(n);
}
BENCHMARK(BM_PositionsMarkRowBehindProxyAndView);

} // namespace
