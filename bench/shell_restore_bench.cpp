// A start restoring a saved workspace of 200 docks: budget 500 ms from a fresh window
// holding its default docks to the window shown with the saved layout, every dock made
// again through its opener as a start does and put into its saved area once, and every
// panel the shown window shows built (a panel behind another tab is built when first shown).
// The dock-state stage alone over 40 docks with real bodies, laid out alternately as one
// tab stack and as a grid of areas. Target: restoring with the bodies taken out costs at
// most half of the classic restore (VELTRANE_RESTORE_CLASSIC).
#include "shell/MainShellWindow.h"
#include "shell/DeferredDockPanel.h"
#include "shell/PanelKeys.h"
#include "shell/WorkspaceCommit.h"
#include "shell/WorkspacePresets.h"
#include "panels/briefings/MorningPacketWindow.h"
#include "ui/GpuProbe.h"

#include "BenchBudget.h"
#include "BenchQtApp.h"
#include "BenchShell.h"

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

namespace veltrane {
namespace {

constexpr int kRestoreDocks = 40;
constexpr int kLargeWorkspaceDocks = 200;
constexpr double kLargeWorkspaceBudgetMs = 500.0;
constexpr int kRestoreRows = 60;
constexpr int kColumns = 8;

std::unique_ptr<MainShellWindow> makeRestoreShell(bool shown)
{
    auto shell = veltrane::bench::makeBenchShell();
    shell->resize(1600, 1000);
    if (shown)
        shell->show();
    return shell;
}

QWidget* makeBody(int index)
{
    auto* table = new QTableWidget(kRestoreRows, kColumns);
    for (int row = 0; row < kRestoreRows; ++row) {
        for (int column = 0; column < kColumns; ++column)
            table->setItem(row, column, new QTableWidgetItem(QString::number(index * 1000 + row * kColumns + column)));
    }
    return table;
}

QList<ads::CDockWidget*> makeDocks(int count)
{
    QList<ads::CDockWidget*> docks;
    for (int i = 0; i < count; ++i) {
        auto* dock = new ads::CDockWidget(QStringLiteral("Panel %1").arg(i));
        dock->setObjectName(QStringLiteral("bench-%1").arg(i));
        dock->setWidget(makeBody(i));
        docks.append(dock);
    }
    return docks;
}

// Two arrangements of the same docks: each in an area of its own side by side in the
// centre, as a start presents them before the restore, and stacked as tabs in four areas.
std::pair<QByteArray, QByteArray> twoStates(MainShellWindow& shell, const QList<ads::CDockWidget*>& docks)
{
    for (ads::CDockWidget* dock : docks)
        shell.dockManager->addDockWidget(ads::CenterDockWidgetArea, dock);
    QCoreApplication::processEvents();
    const QByteArray tabbed = shell.dockManager->saveState(0);

    const ads::DockWidgetArea sides[] = {ads::LeftDockWidgetArea, ads::RightDockWidgetArea, ads::TopDockWidgetArea,
                                         ads::BottomDockWidgetArea};
    ads::CDockAreaWidget* areas[4] = {};
    for (int i = 0; i < docks.size(); ++i) {
        const int side = i % 4;
        areas[side] = areas[side] ? shell.dockManager->addDockWidget(ads::CenterDockWidgetArea, docks[i], areas[side])
                                  : shell.dockManager->addDockWidget(sides[side], docks[i]);
    }
    QCoreApplication::processEvents();
    return {tabbed, shell.dockManager->saveState(0)};
}

void runRestore(benchmark::State& state, bool classic, int dockCount = kRestoreDocks, bool shown = true)
{
    bench::ensureCoreApp();
    if (classic)
        setenv("VELTRANE_RESTORE_CLASSIC", "1", 1);
    else
        unsetenv("VELTRANE_RESTORE_CLASSIC");
    auto shell = makeRestoreShell(shown);
    const auto [tabbed, spread] = twoStates(*shell, makeDocks(dockCount));
    bool useTabbed = true;
    for (auto _ : state) {
        QSettings().setValue(kDockStateKey, useTabbed ? tabbed : spread);
        useTabbed = !useTabbed;
        shell->applyState();
        // The layout the restore left is settled before the next round.
        QCoreApplication::processEvents();
        // A restore that leaves every area hidden is cheap and wrong: it does not count.
        if (shell->dockManager->openedDockAreas().isEmpty()) {
            state.SkipWithError("the restore left no dock area open");
            break;
        }
    }
    unsetenv("VELTRANE_RESTORE_CLASSIC");
}

void BM_ShellRestore40DocksBodiesDetached(benchmark::State& state)
{
    runRestore(state, false);
}

void BM_ShellRestore40DocksClassic(benchmark::State& state)
{
    runRestore(state, true);
}

constexpr int kExtraCharts = 4;
constexpr int kExtraPanels = 10;
constexpr int kCatalogPanels = 16;
constexpr int kWorkspaceColumns = 4;
constexpr int kWorkspaceRows = 3;

// A fresh window as a start has it before the restore: built, with its default docks.
// The work a start defers past its first paint counts as done: it starts the live road,
// which the bench shell has not.
std::unique_ptr<MainShellWindow> makeStartShell()
{
    auto shell = bench::makeBenchShell();
    shell->resize(1600, 1000);
    shell->buildDefaultDocks();
    shell->startupKicksDone = true;
    return shell;
}

// A grid of areas, each dock of the list a tab in one of them in turn.
void layOutAsGrid(ads::CDockManager& manager, const QList<ads::CDockWidget*>& docks)
{
    QList<ads::CDockAreaWidget*> areas;
    for (int column = 0; column < kWorkspaceColumns && column < docks.size(); ++column) {
        ads::CDockAreaWidget* top = manager.addDockWidget(ads::RightDockWidgetArea, docks[column]);
        areas.append(top);
        for (int row = 1; row < kWorkspaceRows; ++row) {
            const int index = kWorkspaceColumns * row + column;
            if (index < docks.size())
                areas.append(manager.addDockWidget(ads::BottomDockWidgetArea, docks[index], areas.last()));
        }
    }
    for (int i = int(areas.size()); i < docks.size(); ++i)
        manager.addDockWidgetTabToArea(docks[i], areas[i % areas.size()]);
}

// The saved workspace as the terminal writes it: default docks, data panels of the catalog,
// built-in panels in the order the workspace keeps them, extra charts and ladders, laid
// out in a grid of tabbed areas and saved by the shell itself.
struct SavedWorkspace {
    int docks = 0;
    int areas = 0;
};

SavedWorkspace saveLargeWorkspace(int dockCount)
{
    QSettings().clear();
    QSettings().setValue(QLatin1String(kOpeningPresetKey), QString());
    QSettings().setValue(MorningPacketWindow::kLastShownDateKey,
                         QDate::currentDate().toString(Qt::ISODate));
    auto shell = makeStartShell();
    ads::CDockManager& manager = *shell->dockManager;
    for (const QString& id : shell->catalogIds().mid(0, kCatalogPanels))
        shell->restorePanel(id);
    for (const QString& key : savedSingletonPanelKeys()) {
        if (manager.dockWidgetsMap().size() >= dockCount - kExtraPanels)
            break;
        shell->restorePanel(key);
    }
    for (int i = 0; manager.dockWidgetsMap().size() < dockCount; ++i) {
        ads::CDockWidget* extra = i < kExtraCharts ? shell->openExtraChartDock(QStringLiteral("ES"), QString())
                                                   : shell->createExtraDomV2Dock(QStringLiteral("NQ"), QString(), false);
        manager.addDockWidget(ads::CenterDockWidgetArea, extra);
    }
    layOutAsGrid(manager, manager.dockWidgetsMap().values());
    shell->show();
    QCoreApplication::processEvents();
    shell->workspaceReady = true;
    shell->saveWorkspace(true);
    shell->workspaceReady = false;
    return {int(manager.dockWidgetsMap().size()), int(manager.openedDockAreas().size())};
}

qsizetype shownDocksWaitingForTheirPanel(const ads::CDockManager& manager)
{
    const QList<ads::CDockWidget*> open = manager.openedDockWidgets();
    return std::count_if(open.begin(), open.end(), [](const ads::CDockWidget* dock) {
        return dock->isVisible() && DeferredDockPanel::waits(*dock);
    });
}

void BM_ShellRestore200DocksWorkspace(benchmark::State& state)
{
    bench::ensureCoreApp();
    unsetenv("VELTRANE_RESTORE_CLASSIC");
    const SavedWorkspace saved = saveLargeWorkspace(kLargeWorkspaceDocks);
    if (saved.docks != kLargeWorkspaceDocks) {
        state.SkipWithError("the saved workspace does not hold 200 docks");
        return;
    }
    double restoreMs = 0;
    double showMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto shell = makeStartShell();
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        shell->restoreWorkspace();
        restoreMs += double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        shell->show();
        QCoreApplication::processEvents();
        showMs += double(clock.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        const qsizetype open = shell->dockManager->openedDockWidgets().size();
        const qsizetype areas = shell->dockManager->openedDockAreas().size();
        const qsizetype shownUnbuilt = shownDocksWaitingForTheirPanel(*shell->dockManager);
        shell.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
        // A restore that leaves docks closed or out of their saved areas does not count.
        if (open != saved.docks || areas != saved.areas) {
            state.SkipWithError("the restore did not bring back the saved layout");
            break;
        }
        if (shownUnbuilt > 0) {
            state.SkipWithError("a dock the window shows has no panel");
            break;
        }
    }
    state.counters["restore_ms"] = benchmark::Counter(restoreMs, benchmark::Counter::kAvgIterations);
    state.counters["show_ms"] = benchmark::Counter(showMs, benchmark::Counter::kAvgIterations);
    if (state.iterations() > 0)
        bench::reportBudgetMs(state, (restoreMs + showMs) / double(state.iterations()), kLargeWorkspaceBudgetMs);
}

} // namespace

BENCHMARK(BM_ShellRestore200DocksWorkspace)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ShellRestore40DocksBodiesDetached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShellRestore40DocksClassic)->Unit(benchmark::kMillisecond);

} // namespace veltrane
