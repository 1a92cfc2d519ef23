// The shell's market-context layer on the GUI thread: one dealer-gamma reply with 600
// strikes, priors and positioning decoded into the caches (budget 3 ms), and the fan-out of
// the cached picture to twelve docks (budget 0.2 ms), and one 60 Hz print batch of 200
// prints over 20 symbols through the context fan-out with five open trips (budget 0.3 ms).
#include "alerts/AlertsModel.h"
#include "alerts/AlertsWindow.h"
#include "charts/ChartCanvasV3.h"
#include "dom/DomV2Window.h"
#include "journal/TradeStore.h"
#include "marketdata/TradeTick.h"
#include "panels/framework/IndexMarqueeWidget.h"
#include "marketdata/SymbolBus.h"
#include "panels/gamma/GexProfileWindow.h"
#include "shell/MainShellWindow.h"
#include "shell/ShellFeedHelpers.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellStatusStripState.h"
#include "shell/ShellTradeDockState.h"
#include "zorevav/OrderEntryWindow.h"

#include "BenchBudget.h"
#include "BenchQtApp.h"
#include "BenchShell.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QComboBox>

#include <benchmark/benchmark.h>

namespace veltrane {
namespace {

constexpr int kContextBenchStrikes = 600;
constexpr double kGammaDecodeBudgetMs = 3.0;
constexpr double kGammaFanOutBudgetMs = 0.2;
constexpr double kPrintFanOutBudgetMs = 0.3;

QJsonArray contextBenchStrikes(int count, double first)
{
    QJsonArray strikes;
    for (int i = 0; i < count; ++i) {
        const double gamma = (i % 13 - 6) * 1.0e8;
        strikes.append(QJsonObject{{"strike", first + i * 5.0}, {"net_gex", gamma},        {"call_gex", gamma * 2},
                                   {"put_gex", -gamma},          {"call_gex_vol", gamma},   {"put_gex_vol", gamma},
                                   {"net_gex_vol", gamma},       {"zero_dte_gex", gamma},   {"call_dex", gamma},
                                   {"put_dex", gamma},           {"net_dex", gamma},        {"call_dex_vol", gamma},
                                   {"put_dex_vol", gamma},       {"net_dex_vol", gamma}});
    }
    return strikes;
}

// A full ES picture: 600 strikes, three earlier windows of 600 points, 600 positioning rows.
QByteArray contextBenchGammaReply()
{
    QJsonArray priors;
    for (int window : {15, 30, 60}) {
        QJsonArray points;
        for (int i = 0; i < kContextBenchStrikes; ++i)
            points.append(QJsonObject{{"strike", 3500.0 + i * 5.0}, {"net_gex", (i % 7 - 3) * 1.0e8}});
        priors.append(QJsonObject{{"windowMin", window}, {"t", 1.0e12}, {"strikes", points}});
    }
    QJsonArray positioning;
    for (int i = 0; i < kContextBenchStrikes; ++i)
        positioning.append(QJsonObject{{"strike", 3500.0 + i * 5.0}, {"callSigned", 1.0}, {"putSigned", -2.0},
                                       {"netSigned", -1.0}, {"vol", 10.0}});
    const QJsonObject reply{{"symbol", "ES"},
                            {"callWall", 5100.0},
                            {"putWall", 4900.0},
                            {"gexFlip", 5000.0},
                            {"maxPain", 5025.0},
                            {"regime", "positive"},
                            {"updatedAt", "2026-03-02T14:58:00.000Z"},
                            {"spot", 5001.0},
                            {"totalGex", 2.0e9},
                            {"strikes", contextBenchStrikes(kContextBenchStrikes, 3500.0)},
                            {"strikesPrior", priors},
                            {"positioning", QJsonObject{{"asOfMs", 1.7e12}, {"delayedMin", 15}, {"source", "SPX"},
                                                        {"strikes", positioning}}}};
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

// Budget: under 3 ms.
void BM_ShellGammaReplyOf600StrikesDecoded(benchmark::State& state)
{
    bench::ensureCoreApp();
    auto shell = bench::makeBenchShell();
    const QByteArray body = contextBenchGammaReply();
    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state)
        onGexFetched(shell.get(), body);
    clock.stop();
    state.SetItemsProcessed(state.iterations());
    bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kGammaDecodeBudgetMs);
}
BENCHMARK(BM_ShellGammaReplyOf600StrikesDecoded)->Unit(benchmark::kMillisecond);

// The same with a dealer-book rule armed on the root: its rules read the answer as a parsed
// object, which costs QJsonDocument's parse on top of the decode.
void BM_ShellGammaReplyOf600StrikesWithABookRuleArmed(benchmark::State& state)
{
    bench::ensureCoreApp();
    auto shell = bench::makeBenchShell();
    shell->onAddAlertsPanel();
    AlertEntry rule;
    rule.symbol = QStringLiteral("ES");
    rule.threshold = 10;
    rule.book_metric = 2;
    AlertsModel& alerts = *shell->marketDockState->alertsWindow->model();
    alerts.addAlert(rule);
    const QByteArray body = contextBenchGammaReply();
    for (auto _ : state)
        onGexFetched(shell.get(), body);
    state.SetItemsProcessed(state.iterations());
    alerts.clearAlerts();
}
BENCHMARK(BM_ShellGammaReplyOf600StrikesWithABookRuleArmed)->Unit(benchmark::kMillisecond);

// QJsonDocument's parse of the same body, which the decode above leaves out unless a
// dealer-book rule of the root is armed.
void BM_ShellGammaReplyOf600StrikesParseOnly(benchmark::State& state)
{
    const QByteArray body = contextBenchGammaReply();
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(body).isObject());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShellGammaReplyOf600StrikesParseOnly)->Unit(benchmark::kMillisecond);

// Budget: under 0.2 ms for twelve docks.
void BM_ShellGammaFanOutToTwelveDocks(benchmark::State& state)
{
    bench::ensureCoreApp();
    auto shell = bench::makeBenchShell();
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    onGexFetched(shell.get(), contextBenchGammaReply());
    shell->onAddChartCanvasV3Panel();
    shell->onAddDomV2Panel();
    shell->onAddGexProfilePanel();
    for (const char* symbol : {"ESZ5", "MES", "ES"}) {
        shell->openExtraChartDock(QString::fromLatin1(symbol), QString());
        shell->createExtraDomV2Dock(QString::fromLatin1(symbol), QString(), false);
        shell->openExtraGexDock(QString::fromLatin1(symbol), QString());
    }
    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state)
        shell->fanOutGexLevels();
    clock.stop();
    state.SetItemsProcessed(state.iterations() * 12);
    bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kGammaFanOutBudgetMs);
}
BENCHMARK(BM_ShellGammaFanOutToTwelveDocks)->Unit(benchmark::kMicrosecond);

// Budget: under 0.3 ms for one batch.
void BM_ShellPrintFanOutOf200PrintsOver20Symbols(benchmark::State& state)
{
    bench::ensureCoreApp();
    auto shell = bench::makeBenchShell();
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    shell->onAddGexProfilePanel();
    shell->marketDockState->gexProfileWindow->onSymbolChanged(QStringLiteral("ES"));
    shell->stripState->indexMarquee = new IndexMarqueeWidget(nullptr, shell.get());
    auto* ticket = new OrderEntryWindow(nullptr, shell.get());
    ticket->symbolBox()->setEditText(QStringLiteral("NQ"));
    shell->tradeDockState->orderEntryWindow = ticket;
    QStringList symbols{"ES", "NQ", "CL", "GC", "YM", "RTY", "SI", "ZN", "6E", "BTC-PERP"};
    for (const char* stock : {"AAPL", "MSFT", "NVDA", "TSLA", "META", "AMZN", "GOOGL", "SPY", "QQQ", "IWM"})
        symbols.append(QString::fromLatin1(stock));
    TradeStore& store = TradeStore::instance();
    store.clearTradesForTests();
    for (int i = 0; i < 5; ++i)
        store.recordFill(symbols.at(i), QStringLiteral("BUY"), 1, 100.0 + i, 0.0, QString(), 0.0,
                         QStringLiteral("PAPER"), 0, QString());
    QList<TradeTick> batch;
    for (int i = 0; i < 200; ++i)
        batch.append(TradeTick{symbols.at(i % symbols.size()), 100.0 + (i % 9) * 0.25, double(1 + i % 5), i % 2 == 0, 0});
    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state)
        shell->onTradeTickContext(batch);
    clock.stop();
    state.SetItemsProcessed(state.iterations() * batch.size());
    bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kPrintFanOutBudgetMs);
    store.clearTradesForTests();
}
BENCHMARK(BM_ShellPrintFanOutOf200PrintsOver20Symbols)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace veltrane
