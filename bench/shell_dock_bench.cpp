// The retranslation walk after a restore-like pass: 200 placeholder panel docks of 20
// English-text widgets each, made through the shell's dock constructor and tabbed in the
// centre, in German so that every known phrase is looked up and replaced. Target: one
// walk over every top-level window takes at most 30 ms.
#include "shell/MainShellWindow.h"
#include "shell/ShellPanelState.h"
#include "ui/Translate.h"

#include "BenchBudget.h"
#include "BenchQtApp.h"
#include "BenchShell.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>

namespace veltrane {
namespace {

constexpr int kRetranslateDocks = 200;
constexpr int kWidgetsPerDock = 20;
constexpr double kRetranslateWalkBudgetMs = 30.0;

QWidget* makePlaceholderPanel(ads::CDockWidget* dock, int index)
{
    auto* panel = new QWidget(dock);
    auto* layout = new QVBoxLayout(panel);
    for (int i = 0; i < kWidgetsPerDock; ++i) {
        QWidget* widget = (i % 4 == 0) ? static_cast<QWidget*>(new QPushButton(QStringLiteral("Buy"), panel))
                                       : new QLabel(QStringLiteral("Row %1.%2").arg(index).arg(i), panel);
        widget->setToolTip(QStringLiteral("Expectancy at levels"));
        layout->addWidget(widget);
    }
    return panel;
}

std::unique_ptr<MainShellWindow> makeRestoredShell()
{
    auto shell = veltrane::bench::makeBenchShell();
    for (int i = 0; i < kRetranslateDocks; ++i) {
        ads::CDockWidget* dock = shell->makePanelDock(QStringLiteral("Watchlist"));
        dock->setObjectName(QStringLiteral("bench-dock-%1-panel").arg(i));
        dock->setWidget(makePlaceholderPanel(dock, i));
        dock->setFeature(ads::CDockWidget::DockWidgetDeleteOnClose, false);
        shell->dockManager->addDockWidget(ads::CenterDockWidgetArea, dock);
    }
    // The one queued walk of the pass runs here, outside the measurement.
    QCoreApplication::processEvents();
    return shell;
}

void BM_ShellRetranslateWalkAfterRestore(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    qputenv("VELTRANE_LOCALE", "de");
    veltrane::detail::resetTranslationStateForTesting();
    const std::unique_ptr<MainShellWindow> shell = makeRestoredShell();
    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state)
        shell->retranslateTopLevels();
    clock.stop();
    qunsetenv("VELTRANE_LOCALE");
    veltrane::detail::resetTranslationStateForTesting();
    state.counters["docks"] = kRetranslateDocks;
    state.counters["widgets"] = kRetranslateDocks * kWidgetsPerDock;
    state.counters["walks"] = shell->panelState->retranslateWalkCount;
    bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kRetranslateWalkBudgetMs);
}
BENCHMARK(BM_ShellRetranslateWalkAfterRestore)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace veltrane
