// The ladder's data path on the GUI thread: one depth book (target: 10 000 books/s at
// 2 × 50 levels) and one print (target: 300 000 prints/s) with every memory switched on.
#include "dom/DomV2Window.h"
#include "marketdata/DepthBook.h"

#include "BenchBudget.h"
#include "BenchClock.h"
#include "BenchQtApp.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace veltrane {
namespace {

constexpr int kBookVariants = 64;
constexpr int kPrintsPerSweep = 256;
constexpr int kBudgetedBookLevels = 50;
constexpr double kLadderBooksPerSecondBudget = 10'000.0;
constexpr double kLadderPrintsPerSecondBudget = 300'000.0;
using bench::kBenchNowMs;

// A ladder on a pinned clock with its default 60 rows.
std::unique_ptr<DomV2Window> makeLadder()
{
    bench::ensureCoreApp();
    setDepthClockMs(kBenchNowMs);
    auto window = std::make_unique<DomV2Window>();
    window->setHistoryFetchEnabled(false);
    return window;
}

// Books walking a few ticks around 5000 with sizes that change each frame, so every
// book is diffed, pulls liquidity and feeds the detector.
std::vector<std::shared_ptr<DepthBook>> makeBooks(int levels)
{
    std::vector<std::shared_ptr<DepthBook>> books;
    for (int v = 0; v < kBookVariants; ++v) {
        auto book = std::make_shared<DepthBook>();
        const double bid = 5000.0 + (v % 8) * 0.25;
        for (int i = 0; i < levels; ++i) {
            book->bids.push_back({bid - i * 0.25, 5 + (i * 7 + v * 3) % 40});
            book->asks.push_back({bid + (i + 1) * 0.25, 5 + (i * 11 + v * 5) % 40});
        }
        book->tickSize = 0.25;
        book->bestBid = bid;
        book->bestAsk = bid + 0.25;
        book->mid = bid + 0.125;
        book->stampKind = DepthStampKind::Sequence;
        books.push_back(std::move(book));
    }
    return books;
}

// Peak memories just under the 4000-entry prune, spread far from the market.
void fillPeaks(DomV2Window& window, const QString& symbol)
{
    auto wide = std::make_shared<DepthBook>();
    for (int i = 0; i < 1990; ++i) {
        wide->bids.push_back({4000.0 + i * 0.25, 3});
        wide->asks.push_back({6000.0 + i * 0.25, 3});
    }
    wide->tickSize = 0.25;
    wide->bestBid = 4000.0 + 1989 * 0.25;
    wide->bestAsk = 6000.0;
    wide->mid = (wide->bestBid + wide->bestAsk) / 2;
    window.ingestDepthBook(symbol, wide);
}

void BM_DomIngestDepthBook(benchmark::State& state)
{
    const int levels = int(state.range(0));
    auto window = makeLadder();
    const QString symbol = QStringLiteral("ES");
    const auto books = makeBooks(levels);
    fillPeaks(*window, symbol);
    int64_t seq = 1;
    int64_t now = kBenchNowMs;
    std::size_t i = 0;
    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        // The stamp moves on so that every frame passes the ordering guard.
        books[i]->stamp = seq++;
        setDepthClockMs(now += 10);
        window->ingestDepthBook(symbol, books[i]);
        i = (i + 1) % books.size();
    }
    clock.stop();
    state.SetItemsProcessed(state.iterations());
    state.counters["rows"] = window->parts().grid.visibleRows();
    // The rate is stated for books of 50 levels a side.
    if (levels == kBudgetedBookLevels)
        bench::reportRateBudget(state, "budget_books_per_s", clock.rate(double(state.iterations())),
                                kLadderBooksPerSecondBudget);
    setDepthClockMs(0);
}
BENCHMARK(BM_DomIngestDepthBook)
    ->ArgName("levels")
    ->Arg(10)
    ->Arg(50)
    ->Unit(benchmark::kMicrosecond);

// Sweeps of 256 prints (one cluster and flow sweep each) with the multi-timeframe
// store and the volume buckets on.
void BM_DomIngestTradeAtTime(benchmark::State& state)
{
    auto window = makeLadder();
    const QString symbol = QStringLiteral("ES");
    window->setMtfVaEnabled(true);
    window->setVolumeBucketsEnabled(true);
    window->ingestDepthBook(symbol, makeBooks(10).front());
    int64_t now = kBenchNowMs;
    int n = 0;
    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        setDepthClockMs(now += 4);
        for (int k = 0; k < kPrintsPerSweep; ++k, ++n) {
            const double price = 5000.0 + ((n * 7) % 40) * 0.25;
            window->ingestTradeAtTime(symbol, price, 1 + n % 9, n % 3 != 0, now - 100);
        }
    }
    clock.stop();
    state.SetItemsProcessed(state.iterations() * kPrintsPerSweep);
    bench::reportRateBudget(state, "budget_prints_per_s", clock.rate(double(state.iterations() * kPrintsPerSweep)),
                            kLadderPrintsPerSecondBudget);
    setDepthClockMs(0);
}
BENCHMARK(BM_DomIngestTradeAtTime)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace veltrane
