// Start-up speed: the terminal process from its start to the shell shown, and the cost
// of the application's event delivery with slow-event timing off.

#include "BenchQtApp.h"
#include "TestPaths.h"

#include "app/GuiStallProbe.h"
#include "services/SettingsLocks.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

namespace {

using veltrane::TimedApplication;

// Time until the log shows the line written right after the main window is shown.
void BM_StartupToShellShown(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    QTemporaryDir home;
    const QString config = home.filePath(QStringLiteral("config"));
    const QString settingsFolder = config + QStringLiteral("/Veltrane Zorevav");
    QSettings(settingsFolder + QStringLiteral("/Veltrane Dorizar.conf"), QSettings::IniFormat)
        .setValue(QStringLiteral("eula/acceptedVersion"), 5);
    const QString log = home.filePath(QStringLiteral("data/Veltrane Zorevav/Veltrane Dorizar/logs/dorizar.log"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VELTRANE_NO_LIVE_REFRESH"), QStringLiteral("1"));

    for (auto _ : state) {
        // Killed mid-write, the last run can leave an empty settings lock, which would hold
        // this start's first settings write for 30 s: offscreen, the terminal does not clear
        // it itself, and no terminal runs in this home now.
        veltrane::sweepSettingsLeftovers({settingsFolder});
        QFile::remove(log);
        QProcess terminal;
        terminal.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        terminal.start(veltrane::testing_support::besideTestProgram(VELTRANE_TERMINAL_EXE), {});
        bool shown = false;
        while (!shown && clock.elapsed() < 20000) {
            QFile file(log);
            shown = file.open(QIODevice::ReadOnly) && file.readAll().contains("win-shell: initialized");
            if (!shown)
                QThread::usleep(500);
        }
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        terminal.kill();
        terminal.waitForFinished(5000);
        if (!shown) {
            state.SkipWithError("the shell was not shown within 20 s");
            break;
        }
    }
}
BENCHMARK(BM_StartupToShellShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

class Sink : public QObject {
public:
    bool event(QEvent*) override { return true; }
};

void BM_NotifyQApplication(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    auto* app = static_cast<TimedApplication*>(QCoreApplication::instance());
    Sink sink;
    QEvent event(QEvent::User);
    for (auto _ : state)
        benchmark::DoNotOptimize(app->QApplication::notify(&sink, &event));
}
BENCHMARK(BM_NotifyQApplication);

void BM_NotifyTimedApplicationTimingOff(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    TimedApplication::setSlowEventTiming(false);
    auto* app = static_cast<TimedApplication*>(QCoreApplication::instance());
    Sink sink;
    QEvent event(QEvent::User);
    for (auto _ : state)
        benchmark::DoNotOptimize(app->notify(&sink, &event));
}
BENCHMARK(BM_NotifyTimedApplicationTimingOff);

// The same delivery while the stall probe watches the thread.
void BM_NotifyTimedApplicationStallProbeOn(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    TimedApplication::setSlowEventTiming(false);
    auto* app = static_cast<TimedApplication*>(QCoreApplication::instance());
    veltrane::GuiStallProbe probe;
    probe.start();
    Sink sink;
    sink.setObjectName(QStringLiteral("sink"));
    QEvent event(QEvent::User);
    for (auto _ : state)
        benchmark::DoNotOptimize(app->notify(&sink, &event));
    probe.stop();
}
BENCHMARK(BM_NotifyTimedApplicationStallProbeOn);

} // namespace
