// The application-wide event filter of the main window sees every event of the process.
// Targets: a non-key event passes it in at most 0.2 µs; a bound key press goes from the
// filter's lookup to the command run (an empty action) in at most 20 µs, with 700
// commands bound.
#include "shell/CommandRegistry.h"
#include "shell/MainShellWindow.h"

#include "BenchQtApp.h"
#include "BenchShell.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace veltrane {
namespace {

constexpr int kCommands = 700;

// 700 commands with empty actions bound to two-key Ctrl+Alt+Shift sequences (312 of
// them distinct, so the map also meets shared keys), and the one the benchmark presses.
void registerBenchCommands()
{
    CommandRegistry* registry = CommandRegistry::instance();
    for (int i = 0; i < kCommands; ++i) {
        const QString shortcut =
            QStringLiteral("Ctrl+Alt+Shift+F%1, %2").arg(1 + i % 12).arg(QChar(u'A' + (i / 12) % 26));
        registry->registerCommand({QStringLiteral("bench.command%1").arg(i), QStringLiteral("Bench: Command %1").arg(i),
                                   QStringLiteral("Bench"), shortcut, {}});
    }
    registry->registerCommand({QStringLiteral("bench.pressed"), QStringLiteral("Bench: Pressed"),
                               QStringLiteral("Bench"), QStringLiteral("Ctrl+Shift+W"), {}});
}

void BM_ShellEventFilterNonKeyEvent(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    const std::unique_ptr<MainShellWindow> shell = veltrane::bench::makeBenchShell();
    QWidget target;
    const std::array<QEvent::Type, 4> types = {QEvent::Timer, QEvent::UpdateRequest, QEvent::Paint,
                                               QEvent::MetaCall};
    std::size_t next = 0;
    for (auto _ : state) {
        QEvent event(types[next++ % types.size()]);
        benchmark::DoNotOptimize(shell->eventFilter(&target, &event));
    }
}
BENCHMARK(BM_ShellEventFilterNonKeyEvent);

void BM_ShellEventFilterMouseMove(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    const std::unique_ptr<MainShellWindow> shell = veltrane::bench::makeBenchShell();
    QWidget target;
    const QPointF at(10, 10);
    QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    for (auto _ : state)
        benchmark::DoNotOptimize(shell->eventFilter(&target, &move));
}
BENCHMARK(BM_ShellEventFilterMouseMove);

void BM_ShellBoundKeyToExecute(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    const std::unique_ptr<MainShellWindow> shell = veltrane::bench::makeBenchShell();
    registerBenchCommands();
    shell->applyHotkeys();
    QWidget target;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    for (auto _ : state)
        benchmark::DoNotOptimize(shell->eventFilter(&target, &press));
    state.counters["keys"] = double(shell->hotkeyMap.size());
}
BENCHMARK(BM_ShellBoundKeyToExecute)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace veltrane
