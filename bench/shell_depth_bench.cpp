// Depth books on the GUI thread: the quote tile's handler (budget 2 µs per book) and the
// ladders' shared depth feed, queued from the stream as the shell connects it, to four
// ladders (budget 1 µs per book per ladder).
#include "dom/DomV2Window.h"
#include "marketdata/DepthBook.h"
#include "marketdata/TradeBus.h"
#include "marketdata/WsStreamClient.h"
#include "panels/framework/SymbolQuoteWindow.h"
#include "shell/MainShellWindow.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellFeedHelpers.h"

#include "BenchBudget.h"
#include "BenchQtApp.h"
#include "BenchShell.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace veltrane {
namespace {

constexpr int kBooksPerRound = 4096;
constexpr double kQuoteTileBookBudgetUs = 2.0;
constexpr double kLadderBookBudgetUs = 1.0;
// The tile's symbol, a contract of it and another instrument, as the stream mixes them.
const char* const kBookSymbols[] = {"ES", "ESM6", "NQ", "ES", "CL", "ESZ5"};

struct DepthRound {
    std::vector<QString> symbols;
    std::vector<std::shared_ptr<const DepthBook>> books;
};

DepthRound makeRound()
{
    DepthRound round;
    for (int i = 0; i < kBooksPerRound; ++i) {
        auto book = std::make_shared<DepthBook>();
        book->bestBid = i % 16 == 15 ? 0.0 : 5000.0 + (i % 9) * 0.25;
        book->bestAsk = book->bestBid + 0.25;
        round.books.push_back(std::move(book));
        round.symbols.push_back(QString::fromLatin1(kBookSymbols[std::size_t(i) % std::size(kBookSymbols)]));
    }
    return round;
}

// Budget: under 2 µs per book.
void BM_QuoteTileDepthHandler(benchmark::State& state)
{
    bench::ensureCoreApp();
    auto shell = bench::makeBenchShell();
    shell->marketDockState->symbolQuoteWindow = new SymbolQuoteWindow(nullptr, shell.get());
    const DepthRound round = makeRound();
    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        for (int i = 0; i < kBooksPerRound; ++i)
            onQuoteDepthBook(shell.get(), round.symbols[std::size_t(i)], round.books[std::size_t(i)]);
    }
    clock.stop();
    state.SetItemsProcessed(state.iterations() * kBooksPerRound);
    const double perBookUs = clock.meanUs(double(state.iterations() * kBooksPerRound));
    state.counters["per_book_us"] = perBookUs;
    bench::reportBudgetUs(state, perBookUs, kQuoteTileBookBudgetUs);
}
BENCHMARK(BM_QuoteTileDepthHandler)->Unit(benchmark::kMicrosecond);

// Budget: under 1 µs per book per ladder.
void BM_LadderDepthFanOutToFourLadders(benchmark::State& state)
{
    constexpr int kLadders = 4;
    bench::ensureCoreApp();
    auto shell = bench::makeBenchShell();
    WsStreamClient client(shell->tickCoalescer);
    shell->streamClient = &client;
    shell->tradeBus = new TradeBus(60, 1024, shell.get());
    for (const char* symbol : {"ES", "NQ", "ES", "CL"}) {
        auto* ladder = new DomV2Window(nullptr, shell.get());
        ladder->setSymbol(QString::fromLatin1(symbol));
        shell->domWindows.append(ladder);
    }
    shell->connectDomFeeds();
    if (!shell->domFeedsConnected)
        state.SkipWithError("the ladders' feed is not connected");
    const DepthRound round = makeRound();
    bench::BudgetClock clock;
    for (auto _ : state) {
        // The stream thread's side, outside the measurement.
        state.PauseTiming();
        for (int i = 0; i < kBooksPerRound; ++i)
            emit client.depthBookReceived(round.symbols[std::size_t(i)], round.books[std::size_t(i)]);
        state.ResumeTiming();
        clock.start();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        clock.stop();
    }
    state.SetItemsProcessed(state.iterations() * kBooksPerRound * kLadders);
    const double perBookPerLadderUs = clock.meanUs(double(state.iterations() * kBooksPerRound * kLadders));
    state.counters["per_book_per_ladder_us"] = perBookPerLadderUs;
    bench::reportBudgetUs(state, perBookPerLadderUs, kLadderBookBudgetUs);
}
BENCHMARK(BM_LadderDepthFanOutToFourLadders)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace veltrane
