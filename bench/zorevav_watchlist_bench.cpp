// Live prices into the watchlist's table, shown offscreen: one price and one pass of the
// event loop at a time, and a drain's worth of prices (130 over the 21 rows) per pass, as
// the tick ring delivers them. Qt's own fitting header measures every cell of every column
// per pass; the watchlist's header measures the changed cells and fits on a coalesced timer.
#include "zorevav/ContentFitHeader.h"
#include "zorevav/WatchlistModel.h"

#include "BenchQtApp.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using veltrane::WatchlistModel;
using veltrane::WatchlistRow;

constexpr int kWatchlistBenchRows = 21;

struct WatchlistBenchTable {
    explicit WatchlistBenchTable(bool contentFit)
    {
        QList<WatchlistRow> rows;
        for (int i = 0; i < kWatchlistBenchRows; ++i)
            rows.append(WatchlistRow{QStringLiteral("SYM%1").arg(i)});
        model.setRows(rows);
        proxy.setSourceModel(&model);
        if (contentFit)
            new veltrane::ContentFitHeader(&view);
        else
            view.horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        view.setModel(&proxy);
        view.resize(600, 500);
        view.show();
        for (int i = 0; i < kWatchlistBenchRows; ++i) {
            model.setLastPrice(i, 4500.0 + i);
            model.setBarStats(i, 4490, 4510, 4480, 120000, 300);
        }
        QCoreApplication::processEvents();
    }

    WatchlistModel model;
    QSortFilterProxyModel proxy;
    QTableView view;
};

void runWatchlistPrices(benchmark::State& state, bool contentFit)
{
    veltrane::bench::ensureCoreApp();
    WatchlistBenchTable table(contentFit);
    const int perPass = int(state.range(0));
    int64_t n = 0;
    for (auto _ : state) {
        // Same text length every time: nothing outgrows its column.
        for (int i = 0; i < perPass; ++i, ++n)
            table.model.setLastPrice(int(n % kWatchlistBenchRows), 4500.25 + double(n % 8));
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(n);
}

void BM_WatchlistPricesQtFittingHeader(benchmark::State& state)
{
    runWatchlistPrices(state, false);
}
BENCHMARK(BM_WatchlistPricesQtFittingHeader)->Arg(1)->Arg(130);

void BM_WatchlistPricesContentFitHeader(benchmark::State& state)
{
    runWatchlistPrices(state, true);
}
BENCHMARK(BM_WatchlistPricesContentFitHeader)->Arg(1)->Arg(130);

} // namespace
