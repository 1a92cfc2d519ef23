// The command palette on the GUI thread, per keystroke and per execution:
// - ranked search over ~700 commands with a 10-character query: budget 5 ms;
// - the browse list rebuilt (~700 rows plus category headers): budget 10 ms;
// - one recorded use rewriting a frecency file of 500 entries: budget 2 ms median.
#include "shell/CommandFrecency.h"
#include "shell/CommandPalette.h"
#include "shell/CommandRegistry.h"
#include "shell/MainShellWindow.h"
#include "shell/PaletteSearch.h"

#include "BenchBudget.h"
#include "BenchQtApp.h"

#include "BenchShell.h"

#include <QDateTime>
#include <QListWidget>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <iterator>

namespace veltrane {
namespace {

constexpr int kCommandCount = 700;
constexpr int kStoreEntries = 500;
constexpr double kPaletteSearchBudgetMs = 5.0;
constexpr double kPaletteBrowseBudgetMs = 10.0;
constexpr double kRecordUseMedianBudgetMs = 2.0;
const char* const kCategories[] = {"View", "Chart", "DOM", "Trade", "Workspace", "TPO", "Journal", "Replay",
                                   "Alerts", "Tools", "Window", "App", "Studies", "Presets"};
const char* const kWords[] = {"Watchlist", "Order Flow", "Market Clock", "Depth", "Footprint", "Volume Profile",
                              "Time & Sales", "Gamma", "Heatmap", "Scanner", "Options Chain", "Risk",
                              "Positions", "Levels", "Session", "Composite", "Tape", "Imbalance"};

// Realistic ids and titles: panel toggles and dotted actions across the categories; removed
// again so the other benchmarks see the registry as they left it.
class SyntheticCommands {
public:
    SyntheticCommands()
    {
        CommandRegistry* registry = CommandRegistry::instance();
        for (int i = 0; i < kCommandCount; ++i) {
            const QString category = QString::fromLatin1(kCategories[i % std::size(kCategories)]);
            const QString word = QString::fromUtf8(kWords[i % std::size(kWords)]);
            const bool panel = i % 3 == 0;
            const QString id = panel ? QStringLiteral("view.panel.bench%1").arg(i)
                                     : QStringLiteral("%1.bench.action%2").arg(category.toLower()).arg(i);
            const QString title = panel ? QStringLiteral("View: Toggle %1 %2").arg(word).arg(i)
                                        : QStringLiteral("%1: %2 Setting %3").arg(category, word).arg(i);
            registry->registerCommand({id, title, panel ? QStringLiteral("View") : category, {}, {}});
            ids_.append(id);
        }
    }
    ~SyntheticCommands()
    {
        for (const QString& id : ids_)
            CommandRegistry::instance()->unregisterCommand(id);
    }
    const QStringList& ids() const { return ids_; }

private:
    QStringList ids_;
};

// A recent-use history so the frecency bonus is part of the cost.
void fillStore(const QStringList& ids, int entries)
{
    FrecencyStore& store = frecencyStore();
    store.clear();
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < entries; ++i)
        store.insert(ids.value(i % ids.size()) + (i < ids.size() ? QString() : QString::number(i)),
                     {uint64_t(1 + i % 7), now - int64_t(i) * 3'600'000});
}

// Budget: under 5 ms per keystroke.
void BM_PaletteSearch700Commands10CharQuery(benchmark::State& state)
{
    bench::ensureCoreApp();
    const SyntheticCommands commands;
    fillStore(commands.ids(), 200);
    const QString query = QStringLiteral("order flow");
    qsizetype matches = 0;
    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        const QList<PaletteMatch> result = CommandRegistry::instance()->search(query, false);
        matches = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    clock.stop();
    state.counters["matches"] = double(matches);
    bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kPaletteSearchBudgetMs);
    frecencyStore().clear();
}
BENCHMARK(BM_PaletteSearch700Commands10CharQuery)->Unit(benchmark::kMillisecond);

// Budget: under 10 ms per rebuild.
void BM_PaletteBrowseRebuild700Commands(benchmark::State& state)
{
    bench::ensureCoreApp();
    auto shell = bench::makeBenchShell();
    const SyntheticCommands commands;
    fillStore(commands.ids(), 20);
    CommandPalette palette(nullptr, shell.get());
    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state)
        palette.onQueryChanged(QString());
    clock.stop();
    state.counters["rows"] = double(palette.resultList()->count());
    bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kPaletteBrowseBudgetMs);
    frecencyStore().clear();
}
BENCHMARK(BM_PaletteBrowseRebuild700Commands)->Unit(benchmark::kMillisecond);

// Budget: 2 ms median on the GUI thread, which only counts the use and starts the write
// timer; the file is written later, off the GUI thread.
void BM_RecordCommandUseWith500Entries(benchmark::State& state)
{
    bench::ensureCoreApp();
    auto shell = bench::makeBenchShell(); // a throw-away data folder for the file
    const SyntheticCommands commands;
    fillStore(commands.ids(), kStoreEntries);
    const QString id = commands.ids().first();
    bench::BudgetClock clock(true);
    for (auto _ : state) {
        clock.start();
        recordCommandUse(id);
        clock.stop();
    }
    const double medianMs = clock.percentileMs(0.5);
    state.counters["median_us"] = medianMs * 1e3;
    bench::reportBudgetMs(state, medianMs, kRecordUseMedianBudgetMs);
    flushCommandFrecency();
    frecencyStore().clear();
}
BENCHMARK(BM_RecordCommandUseWith500Entries)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
} // namespace veltrane
