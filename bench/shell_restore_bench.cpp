// The dock-state stage of the workspace restore over 40 docks with real bodies, laid
// out alternately as one tab stack and as a grid of areas. Target: restoring with the
// bodies taken out costs at most half of the classic restore (VELTRANE_RESTORE_CLASSIC).
// The same restore over a saved workspace of 200 docks: target under 1 s per restore,
// measured into a shown window and into the hidden one a start restores into.
#include "shell/MainShellWindow.h"
#include "shell/WorkspaceCommit.h"
#include "ui/GpuProbe.h"

#include "BenchQtApp.h"
#include "BenchShell.h"

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace veltrane {
namespace {

constexpr int kRestoreDocks = 40;
constexpr int kLargeWorkspaceDocks = 200;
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

void BM_ShellRestore200DocksWorkspace(benchmark::State& state)
{
    runRestore(state, false, kLargeWorkspaceDocks);
}

// As at start-up: the window is shown only after the saved workspace is back.
void BM_ShellRestore200DocksWorkspaceBeforeShow(benchmark::State& state)
{
    runRestore(state, false, kLargeWorkspaceDocks, false);
}

} // namespace

BENCHMARK(BM_ShellRestore200DocksWorkspace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShellRestore200DocksWorkspaceBeforeShow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShellRestore40DocksBodiesDetached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShellRestore40DocksClassic)->Unit(benchmark::kMillisecond);

} // namespace veltrane
