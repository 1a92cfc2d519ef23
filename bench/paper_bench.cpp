// The paper broker's hot paths.
#include "paper/PaperZorevavEngine.h"

#include "marketdata/DepthBook.h"
#include "marketdata/TradeTick.h"

#include "BenchBudget.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

using veltrane::PaperZorevavEngine;

const QString kBookSymbol = QStringLiteral("ES");
constexpr double kPaperTick = 0.25;
constexpr double kBracketedFillsPerSecondBudget = 50'000.0;
constexpr double kUntriggeredPrintsPerSecondBudget = 500'000.0;
constexpr double kLiveBatchBudgetMs = 16.0;

// A market entry at a fresh last price that fills at once and arms an 8/8 tick bracket
// (target 50,000 fills/s), netting on. A flatten between entries keeps the book at one
// position and no resting orders; it costs a cancel of the two protection orders and a
// closing fill, both inside the timed loop.
void BM_PaperFillWithBracketArming(benchmark::State& state)
{
    // Pinned so the last price never goes stale during the run.
    veltrane::setDepthClockMs(1772701622045);
    PaperZorevavEngine engine;
    engine.placeOrder(kBookSymbol, true, 1, 0.0, true, 0, 0, kPaperTick, 0);
    engine.onLiveTrade(kBookSymbol, 7500.0);
    engine.flatten(kBookSymbol, kPaperTick);

    int64_t fills = 0;
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        engine.placeOrder(kBookSymbol, true, 2, 0.0, true, 8, 8, kPaperTick, 0);
        engine.flatten(kBookSymbol, kPaperTick);
        ++fills;
    }
    clock.stop();
    benchmark::DoNotOptimize(engine.positionFor(kBookSymbol).realized);
    if (engine.positionFor(kBookSymbol).qty != 0 || !engine.ordersFor(kBookSymbol).isEmpty())
        state.SkipWithError("the book did not return to flat");
    // Counts the bracketed entries only; each also pays for its closing fill.
    state.SetItemsProcessed(fills);
    veltrane::bench::reportRateBudget(state, "budget_fills_per_s", clock.rate(double(fills)),
                                      kBracketedFillsPerSecondBudget);
    veltrane::setDepthClockMs(0);
}
BENCHMARK(BM_PaperFillWithBracketArming);

// A print walks every book it matches: 20 futures books of 20 resting limit orders,
// prints of their contracts that trigger nothing (target 500,000 prints/s).
void BM_PaperProcessPrintNothingTriggered(benchmark::State& state)
{
    static const char* const roots[] = {"ES", "NQ", "YM",  "RTY", "CL", "GC", "SI", "HG",  "NG",  "ZB",
                                        "ZN", "ZF", "ZC",  "ZS",  "ZW", "6E", "6J", "6B", "MES", "MNQ"};
    veltrane::PaperZorevavEngine engine;
    QStringList prints;
    QList<double> mids;
    for (int book = 0; book < 20; ++book) {
        const QString root = QString::fromLatin1(roots[book]);
        const double mid = 1000.0 + 100.0 * book;
        for (int level = 0; level < 10; ++level) {
            engine.placeOrder(root, true, 1, mid - 5.0 - 0.25 * level, false, 8, 8, 0.25, 0);
            engine.placeOrder(root, false, 1, mid + 5.0 + 0.25 * level, false, 8, 8, 0.25, 0);
        }
        prints.append(root + QStringLiteral("Z5"));
        mids.append(mid);
    }
    int64_t n = 0;
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        const int book = int(n % 20);
        // Every print moves the book's last price.
        engine.onLiveTrade(prints.at(book), mids.at(book) + ((n / 20) % 2 ? 0.25 : 0.0));
        ++n;
    }
    clock.stop();
    benchmark::DoNotOptimize(engine.positionFor(QStringLiteral("ES")).last);
    if (engine.ordersFor(QStringLiteral("ES")).size() != 20)
        state.SkipWithError("a print filled an order");
    state.SetItemsProcessed(n);
    veltrane::bench::reportRateBudget(state, "budget_prints_per_s", clock.rate(double(n)),
                                      kUntriggeredPrintsPerSecondBudget);
}
BENCHMARK(BM_PaperProcessPrintNothingTriggered);

// A drained bus batch of 20,000 prints over 20 futures, the ES ones moving the mark of
// the one open position (a long with its 8/8 bracket resting, never reached). A listener
// reads the book of the position on every mark, as the ladder does (target: a batch in
// well under a frame). Arg 0 feeds the prints one by one, arg 1 as one batch.
void BM_PaperLiveBatchOneOpenPosition(benchmark::State& state)
{
    static const char* const roots[] = {"ES", "NQ", "YM",  "RTY", "CL", "GC", "SI", "HG",  "NG",  "ZB",
                                        "ZN", "ZF", "ZC",  "ZS",  "ZW", "6E", "6J", "6B", "MES", "MNQ"};
    constexpr int kPrints = 20000;
    veltrane::setDepthClockMs(1772701622045);
    PaperZorevavEngine engine;
    engine.placeOrder(kBookSymbol, true, 1, 0.0, false, 0, 0, kPaperTick, 0);
    engine.onLiveTrade(kBookSymbol, 7500.0);
    engine.placeOrder(kBookSymbol, true, 1, 0.0, true, 8, 8, kPaperTick, 0);
    double marks = 0.0;
    QObject::connect(&engine, &PaperZorevavEngine::positionChanged,
                     [&](const QString& symbol) {
                         marks += engine.positionFor(symbol).last + double(engine.ordersFor(symbol).size())
                                  + double(engine.activeSymbols().size());
                     });

    QList<veltrane::TradeTick> batch;
    batch.reserve(kPrints);
    QStringList symbols;
    for (const char* root : roots)
        symbols.append(QString::fromLatin1(root) + QStringLiteral("Z5"));
    for (int i = 0; i < kPrints; ++i) {
        const int book = i % 20;
        // Within one tick of the entry: the bracket two ticks away is never touched.
        const double step = (i / 20) % 2 ? 0.25 : 0.0;
        batch.append(veltrane::TradeTick{symbols.at(book), (book == 0 ? 7500.0 : 1000.0 + 100.0 * book) + step, 1.0,
                                         true, 0});
    }
    const bool whole = state.range(0) == 1;
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        if (whole) {
            engine.onLiveTrades(batch);
        } else {
            for (const veltrane::TradeTick& print : batch)
                engine.onLiveTrade(print.symbol, print.price);
        }
    }
    clock.stop();
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kLiveBatchBudgetMs);
    benchmark::DoNotOptimize(marks);
    if (engine.positionFor(kBookSymbol).qty != 1 || engine.ordersFor(kBookSymbol).size() != 2)
        state.SkipWithError("a print filled an order");
    state.SetItemsProcessed(state.iterations() * kPrints);
    veltrane::setDepthClockMs(0);
}
BENCHMARK(BM_PaperLiveBatchOneOpenPosition)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
