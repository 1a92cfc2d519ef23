// The alerts table: one full read of its cells, and the saved list written and read.
#include "BenchBudget.h"
#include "BenchQtApp.h"

#include "alerts/AlertsModel.h"
#include "alerts/AlertsWindow.h"
#include "engine/EngineHandle.h"
#include "marketdata/DepthBook.h"
#include "ui/Fnv1a64.h"

#include <QSettings>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

namespace veltrane {
namespace {

// Price, cooldown, indicator and book rules in turn, over 50 symbols.
std::vector<AlertEntry> alertsBenchEntries(int count)
{
    std::vector<AlertEntry> entries;
    for (int i = 0; i < count; ++i) {
        AlertEntry entry;
        entry.id = QStringLiteral("bench-%1").arg(i);
        entry.symbol = QStringLiteral("SYM%1").arg(i % 50);
        entry.op = i % 4;
        entry.threshold = 100.0 + i * 0.25;
        entry.created = QDateTime::fromMSecsSinceEpoch(1772704800000 + i, Qt::UTC);
        entry.note = QStringLiteral("note %1").arg(i);
        switch (i % 4) {
        case 1:
            entry.cooldown_secs = 60;
            entry.firedAtMs = 1772704800000;
            entry.firedPrice = entry.threshold;
            break;
        case 2: {
            AlertCondition rsi;
            rsi.field = AlertCondition::Rsi14;
            rsi.value = 30;
            entry.conditions = {rsi};
            entry.timeframe = QStringLiteral("5m");
            break;
        }
        case 3:
            entry.book_metric = 2;
            break;
        default:
            break;
        }
        entries.push_back(entry);
    }
    return entries;
}

void alertsBenchEnvironment()
{
    bench::ensureCoreApp();
    QStandardPaths::setTestModeEnabled(true);
}

QByteArray alertsBenchJson(int count)
{
    return alertEntryListToJson(alertsBenchEntries(count));
}

void BM_AlertsModelData500x8(benchmark::State& state)
{
    alertsBenchEnvironment();
    AlertsModel model;
    model.alertEntriesFromJson(alertsBenchJson(500));
    const int roles[] = {Qt::DisplayRole, Qt::ForegroundRole, Qt::ToolTipRole, Qt::TextAlignmentRole};
    for (auto _ : state) {
        for (int row = 0; row < model.rowCount(); ++row) {
            for (int column = 0; column < AlertsModel::kColumns; ++column) {
                const QModelIndex index = model.index(row, column);
                for (int role : roles)
                    benchmark::DoNotOptimize(model.data(index, role));
            }
        }
    }
}
BENCHMARK(BM_AlertsModelData500x8)->Unit(benchmark::kMillisecond);

void BM_AlertEntriesToJson1000(benchmark::State& state)
{
    alertsBenchEnvironment();
    AlertsModel model;
    model.alertEntriesFromJson(alertsBenchJson(1000));
    for (auto _ : state)
        benchmark::DoNotOptimize(model.alertEntriesToJson());
}
BENCHMARK(BM_AlertEntriesToJson1000)->Unit(benchmark::kMillisecond);

void BM_AlertEntriesFromJson1000(benchmark::State& state)
{
    alertsBenchEnvironment();
    AlertsModel model;
    const QByteArray json = alertsBenchJson(1000);
    for (auto _ : state)
        model.alertEntriesFromJson(json);
}
BENCHMARK(BM_AlertEntriesFromJson1000)->Unit(benchmark::kMillisecond);

// Price alerts far from the market, `symbols` symbols with `perSymbol` alerts each.
void alertsBenchFarAlerts(AlertsModel& model, int symbols, int perSymbol)
{
    for (int s = 0; s < symbols; ++s) {
        for (int i = 0; i < perSymbol; ++i) {
            AlertEntry entry;
            entry.symbol = QStringLiteral("SYM%1").arg(s);
            entry.op = i % 4;
            entry.threshold = entry.op == AlertEntry::Below || entry.op == AlertEntry::CrossesDown ? 1.0 : 1e9;
            model.addAlert(entry);
        }
    }
}

// Budget: at least 500,000 prints/s with 200 alerts over 20 symbols, nothing firing.
constexpr double kAlertPrintsPerSecondBudget = 500'000.0;

void BM_AlertsOnLiveTrade200Alerts20Symbols(benchmark::State& state)
{
    alertsBenchEnvironment();
    AlertsWindow window(nullptr, nullptr);
    alertsBenchFarAlerts(*window.model(), 20, 10);
    std::vector<QString> symbols;
    for (int s = 0; s < 20; ++s)
        symbols.push_back(QStringLiteral("SYM%1").arg(s));
    int i = 0;
    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        window.onLiveTrade(symbols[std::size_t(i % 20)], 100.0 + (i % 7) * 0.25);
        ++i;
    }
    clock.stop();
    state.SetItemsProcessed(state.iterations());
    bench::reportRateBudget(state, "budget_prints_per_s", clock.rate(double(state.iterations())),
                            kAlertPrintsPerSecondBudget);
}
BENCHMARK(BM_AlertsOnLiveTrade200Alerts20Symbols);

// Budget: the GUI part of one pass under 2 ms for 500 alerts over 50 symbols.
constexpr double kAlertPassBudgetMs = 2.0;

void BM_AlertsEvaluatePass500Alerts50Symbols(benchmark::State& state)
{
    alertsBenchEnvironment();
    EngineHandle engine;
    AlertsWindow window(&engine, nullptr);
    alertsBenchFarAlerts(*window.model(), 50, 10);
    for (int s = 0; s < 50; ++s) {
        std::vector<EngineBar> bars(300);
        for (std::size_t b = 0; b < bars.size(); ++b) {
            bars[b].time = int64_t(b) * 86400;
            bars[b].close = 100.0 + double(b);
        }
        engine.ingestBars(fnv1a64(QStringLiteral("SYM%1").arg(s)), bars);
    }
    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state)
        window.evaluateAlerts();
    clock.stop();
    bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kAlertPassBudgetMs);
    for (int s = 0; s < 50; ++s)
        engine.ingestBars(fnv1a64(QStringLiteral("SYM%1").arg(s)), {});
}
BENCHMARK(BM_AlertsEvaluatePass500Alerts50Symbols)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace veltrane
