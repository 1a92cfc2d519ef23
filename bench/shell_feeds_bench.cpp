// The shell's share of the live market road on the GUI thread: one 60 Hz drain of the
// trade bus through the print consumers and four ladders (budget 4 ms for 2,000
// prints), and the tick handler over one full coalescer drain (budget 2 ms for 8,192
// events).
#include "alerts/AlertsWindow.h"
#include "audio/SoundEngine.h"
#include "dom/DomV2Window.h"
#include "localfeed/OrderFlowTracker.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TickCoalescer.h"
#include "marketdata/TickEvent.h"
#include "marketdata/TradeBus.h"
#include "marketdata/TradeTick.h"
#include "marketdata/WsStreamClient.h"
#include "shell/MainShellWindow.h"
#include "shell/ShellFeedHelpers.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellTradeDockState.h"
#include "ui/GpuProbe.h"
#include "voice/StudyMarketFeed.h"
#include "zorevav/PositionsWindow.h"
#include "zorevav/WatchlistWindow.h"

#include "BenchBudget.h"
#include "BenchQtApp.h"

#include "BenchShell.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace veltrane {
namespace {

constexpr int kPrintsPerDrain = 2000;
constexpr int kTicksPerDrain = TickCoalescer::kMaxEventsPerDrain;
constexpr double kPrintDrainBudgetMs = 4.0;
constexpr double kTickDrainBudgetMs = 2.0;

const char* const kFeedSymbols[] = {"ES", "NQ", "ESZ5", "CL", "BTC-PERP", "GC", "NQZ5", "AAPL"};

double priceOf(int i)
{
    return 5000.0 + (i % 17) * 0.25;
}

// Budget: under 4 ms for 2,000 prints.
void BM_ShellDrainOf2000PrintsThroughConsumersAndFourLadders(benchmark::State& state)
{
    bench::ensureCoreApp();
    auto shell = veltrane::bench::makeBenchShell();
    auto* bus = new TradeBus(60, 131072, shell.get());
    WsStreamClient client(shell->tickCoalescer);
    shell->tradeBus = bus;
    shell->streamClient = &client;
    for (const char* symbol : {"ES", "NQ", "ES", "CL"}) {
        auto* ladder = new DomV2Window(nullptr, shell.get());
        ladder->setSymbol(QString::fromLatin1(symbol));
        shell->domWindows.append(ladder);
    }
    shell->connectDomFeeds();
    shell->marketDockState->alertsWindow = new AlertsWindow(shell.get());
    MainShellWindow* target = shell.get();
    // Every gated consumer open: the tracker, the studies feed and the sounding ticker.
    OrderFlowTracker::instance().setCollecting(true);
    studies::StudyMarketFeed::instance().setEnabled(true);
    SoundEngine::instance().setDevicelessMix(true);
    SoundEngine::instance().setMarketTickerEnabled(true);
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    wirePrintConsumers(target, client);
    QObject::connect(bus, &TradeBus::tradesReceived, target,
                     [target](const QList<TradeTick>& batch) { onTradesForAlerts(target, batch); },
                     Qt::QueuedConnection);
    QObject::connect(bus, &TradeBus::tradesReceived, target,
                     &onTradesForLevelTouches,
                     Qt::QueuedConnection);

    std::vector<QString> symbols;
    for (const char* symbol : kFeedSymbols)
        symbols.push_back(QString::fromLatin1(symbol));
    bench::BudgetClock clock;
    for (auto _ : state) {
        // The stream thread's side, outside the measurement.
        state.PauseTiming();
        for (int i = 0; i < kPrintsPerDrain; ++i)
            bus->publish(symbols[std::size_t(i) % symbols.size()], priceOf(i), 1 + i % 9, i % 2 == 0, 0);
        state.ResumeTiming();
        clock.start();
        while (bus->delivered() < bus->pushed())
            bus->drain();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        clock.stop();
    }
    state.SetItemsProcessed(state.iterations() * kPrintsPerDrain);
    bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kPrintDrainBudgetMs);
    SoundEngine::instance().setMarketTickerEnabled(false);
    SoundEngine::instance().setDevicelessMix(false);
    SoundEngine::instance().clearMarketTicks();
    studies::StudyMarketFeed::instance().reset();
    OrderFlowTracker::instance().setCollecting(false);
}
BENCHMARK(BM_ShellDrainOf2000PrintsThroughConsumersAndFourLadders)->Unit(benchmark::kMillisecond);

// Budget: under 2 ms for 8,192 events.
void BM_ShellTickHandlerOn8192Events(benchmark::State& state)
{
    bench::ensureCoreApp();
    auto shell = veltrane::bench::makeBenchShell();
    auto* watchlist = new WatchlistWindow(nullptr, shell.get());
    for (const char* symbol : {"ES", "NQ", "CL", "GC", "BTC-PERP", "AAPL", "MSFT", "SPY"})
        watchlist->model()->appendSymbol(QString::fromLatin1(symbol));
    auto* positions = new PositionsWindow(nullptr, shell.get());
    positions->model()->resetRows({PositionRow{QStringLiteral("ES"), 2, 4990, 0, 50},
                                   PositionRow{QStringLiteral("NQ"), -1, 18000, 0, 20}});
    shell->tradeDockState->watchlistWindow = watchlist;
    shell->tradeDockState->positionsWindow = positions;

    std::vector<TickEvent> events(kTicksPerDrain);
    for (int i = 0; i < kTicksPerDrain; ++i) {
        events[std::size_t(i)].kind = i % 64 == 63 ? 4 : TickEvent::kTradeKind;
        events[std::size_t(i)].price = priceOf(i);
        const char* symbol = kFeedSymbols[std::size_t(i) % std::size(kFeedSymbols)];
        setTickSymbol(events[std::size_t(i)], QString::fromLatin1(symbol));
    }
    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        for (const TickEvent& event : events)
            onCoalescedTick(shell.get(), event);
    }
    clock.stop();
    state.SetItemsProcessed(state.iterations() * kTicksPerDrain);
    bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kTickDrainBudgetMs);
}
BENCHMARK(BM_ShellTickHandlerOn8192Events)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace veltrane
