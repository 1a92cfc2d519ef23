// The alerts table: one full read of its cells, and the saved list written and read.
#include "BenchQtApp.h"

#include "alerts/AlertsModel.h"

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

} // namespace
} // namespace veltrane
