// The local feed on the GUI thread: recording a print (budget 200 ns) and a 40-level
// in-order book (budget 2 µs) in the order-flow tracker.
#include "BenchQtApp.h"

#include "localfeed/OrderFlowTracker.h"
#include "marketdata/DepthBook.h"

#include <benchmark/benchmark.h>

namespace veltrane {
namespace {

const char* const kLocalFeedBenchSymbols[] = {"ES", "NQ", "CL", "GC", "ESM6", "NQM6", "BTC-PERP", "AAPL"};

DepthBook localFeedBenchBook(int levels)
{
    DepthBook book;
    book.tickSize = 0.25;
    for (int i = 0; i < levels; ++i) {
        book.bids.push_back({4999.75 - 0.25 * i, 100 + i});
        book.asks.push_back({5000.25 + 0.25 * i, 120 + i});
    }
    return book;
}

// Budget: 200 ns a print.
void BM_OrderFlowNotePrint(benchmark::State& state)
{
    OrderFlowTracker& tracker = OrderFlowTracker::instance();
    tracker.setCollecting(false);
    tracker.setCollecting(true);
    QStringList symbols;
    for (const char* symbol : kLocalFeedBenchSymbols)
        symbols.append(QString::fromLatin1(symbol));
    int i = 0;
    for (auto _ : state) {
        tracker.notePrint(symbols.at(i & 7), 5000.0 + (i & 15) * 0.25, 1 + (i & 3), (i & 1) != 0, 1'790'000'000'000);
        ++i;
    }
    tracker.setCollecting(false);
}
BENCHMARK(BM_OrderFlowNotePrint);

// Budget: 2 µs for a 40-level book already in order.
void BM_OrderFlowNoteBook40InOrder(benchmark::State& state)
{
    OrderFlowTracker& tracker = OrderFlowTracker::instance();
    tracker.setCollecting(false);
    tracker.setCollecting(true);
    const DepthBook book = localFeedBenchBook(40);
    const QString symbol = QStringLiteral("ES");
    for (auto _ : state)
        tracker.noteBook(symbol, book, 1'790'000'000'000);
    tracker.setCollecting(false);
}
BENCHMARK(BM_OrderFlowNoteBook40InOrder);

} // namespace
} // namespace veltrane
