// The journal's entry dialogs: the manual-entry preview on every keystroke, and the CSV
// dialog's re-parse of a whole file after a change of mapping. The journal opens in the
// benchmarks' temporary home (JournalTestSupport.h), never the user's.
#include "journal/AddTradeDialog.h"
#include "journal/CsvImportDialog.h"

#include "journal/tests/JournalTestSupport.h"

#include "BenchBudget.h"
#include "BenchQtApp.h"

#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

void entryBenchJournal()
{
    veltrane::bench::ensureCoreApp();
    if (!veltrane::testing_support::journalTestDb().isOpen())
        std::abort();
}

// Budget: 1 ms per keystroke.
constexpr double kKeystrokePreviewBudgetMs = 1.0;

void BM_JournalAddTradePreview(benchmark::State& state)
{
    entryBenchJournal();
    veltrane::AddTradeDialog dialog;
    dialog.symbolEdit->setText(QStringLiteral("ES"));
    dialog.entryPriceSpin->setValue(5000);
    dialog.exitPriceSpin->setValue(5010);
    dialog.stopSpin->setValue(4995);
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        dialog.updatePreview();
        benchmark::DoNotOptimize(dialog.previewLabel->text().size());
    }
    clock.stop();
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kKeystrokePreviewBudgetMs);
}
BENCHMARK(BM_JournalAddTradePreview)->Unit(benchmark::kMicrosecond);

// Budget: 300 ms for 50,000 generic rows of US dates under auto-detect.
constexpr double kCsvReparseBudgetMs = 300.0;

void BM_JournalCsvReparse50kUsRows(benchmark::State& state)
{
    entryBenchJournal();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("fills.csv"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
        QByteArray text("Time,Symbol,Side,Qty,Price,Fee\n");
        for (int i = 0; i < 50'000; ++i) {
            text += QStringLiteral("%1/%2/2026 %3:%4:%5,ES,%6,1,%7,2.10\n")
                        .arg(1 + i % 12)
                        .arg(1 + i % 28)
                        .arg(9 + i % 7)
                        .arg(i % 60, 2, 10, QLatin1Char('0'))
                        .arg((i / 60) % 60, 2, 10, QLatin1Char('0'))
                        .arg(i % 2 ? QStringLiteral("Sell") : QStringLiteral("Buy"))
                        .arg(5000 + i % 40)
                        .toUtf8();
        }
        file.write(text);
    }
    veltrane::CsvImportDialog dialog;
    dialog.loadFile(path);
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        dialog.onMappingChanged();
        benchmark::DoNotOptimize(dialog.rows.size());
    }
    clock.stop();
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kCsvReparseBudgetMs);
}
BENCHMARK(BM_JournalCsvReparse50kUsRows)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
