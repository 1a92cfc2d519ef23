/*
 * Builds the main window in a sandbox, applies one preset, waits for the layout to settle, prints
 * the dock tree and saves a picture. The preset id is checked first, because it selects the layout
 * and also names the default picture. Only the result of the save decides the exit code after
 * that; the content line is for the reader.
 */
#include "selftest/PresetWorkspaceMode.h"

#include "engine/EngineHandle.h"
#include "engine/EventDispatcher.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/ShotImageCheck.h"
#include "shell/MainShellWindow.h"
#include "shell/ShellProbes.h"
#include "shell/WorkspacePresets.h"
#include "ui/ApplicationStyle.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QThread>

#include <cstdio>

namespace veltrane {

namespace {

constexpr QSize kPresetWorkspaceWindowSize(1920, 1080);
constexpr int kPresetWorkspaceLaunchPasses = 20;
constexpr int kPresetWorkspaceSettlePasses = 50;
constexpr int kPresetWorkspacePassSleepMs = 8;
constexpr int kPresetWorkspaceSliceMs = 20;
constexpr int kPresetWorkspaceSliceSleepMs = 10;

// Runs 50 passes with 8 ms of sleep after each, so at least 400 ms go by, and then keeps pumping
// events for extraMs more. The sleeps let timers fall due between passes.
void settlePresetWorkspace(int extraMs)
{
    for (int pass = 0; pass < kPresetWorkspaceSettlePasses; ++pass) {
        QCoreApplication::processEvents();
        QThread::msleep(kPresetWorkspacePassSleepMs);
    }
    // Zero or a negative value adds no wait.
    if (extraMs < 1)
        return;
    QElapsedTimer clock;
    clock.start();
    // The time is checked only between slices, so the wait can overrun extraMs by about one slice
    // and its sleep.
    while (clock.elapsed() < extraMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, kPresetWorkspaceSliceMs);
        QThread::msleep(kPresetWorkspaceSliceSleepMs);
    }
}

} // namespace

bool presetWorkspaceIdAccepted(const QString& presetId)
{
    // "launch" is accepted here by name, separately from the preset catalogue; the run then skips
    // applyPreset for it.
    return presetId == QLatin1String("launch") || isKnownOpeningPreset(presetId);
}

QString presetWorkspacePicture(const QString& presetId, const QString& requestedPath)
{
    if (!requestedPath.isEmpty())
        return requestedPath;
    // With the id "launch" this gives preset_launch.png.
    return QStringLiteral("preset_%1.png").arg(presetId);
}

void reportWorkspaceContent(const MainShellWindow& shell, const QString& path)
{
    reportShotContent(path, {{QStringLiteral("charts"), QString::number(shell.probes->extraChartCount())},
                             {QStringLiteral("walls"), QString::number(shell.probes->extraChartGammaWallsByDock(QStringLiteral("chartV3-deck-ES")))},
                             {QStringLiteral("ladder"), shell.probes->isDomDockSurfaced() ? QStringLiteral("yes") : QStringLiteral("no")}});
}

int runPresetWorkspaceMode(QApplication* app, const QString& presetId)
{
    // An unknown id would lay out the chart instead and still save a picture as if it were
    // the preset; refused before anything is built. Known ids are plain file-name words.
    if (!presetWorkspaceIdAccepted(presetId)) {
        std::fprintf(stderr, "presetws: FAIL unknown preset %s\n", presetId.toUtf8().constData());
        std::fflush(stderr);
        return 1;
    }
    applyApplicationStyle(app);
    // The shell records a session, prunes the session folder and opens the journal and
    // paper book under the data folder: all of it goes to the harness's own.
    enterHarnessSandbox(app, QStringLiteral("presetws"));
    const TemporarySettingsSandbox settings;
    // The shell takes pointers to the engine and the dispatcher. Declared after both, it is
    // destroyed before them.
    EngineHandle engine;
    EventDispatcher dispatcher(app);
    MainShellWindow shell(&engine, &dispatcher);
    shell.resize(kPresetWorkspaceWindowSize);
    shell.show();
    for (int pass = 0; pass < kPresetWorkspaceLaunchPasses; ++pass)
        QCoreApplication::processEvents();

    if (presetId != QLatin1String("launch"))
        shell.applyPreset(presetId);
    // An unset or non-numeric variable reads as 0, which leaves just the fixed passes.
    settlePresetWorkspace(qEnvironmentVariableIntValue("VELTRANE_PRESETWS_SETTLE_MS"));
    shell.dumpDockLayoutTree();

    const QString path = presetWorkspacePicture(presetId, qEnvironmentVariable("VELTRANE_PRESETWS_PNG"));
    const bool saved = shell.grab().save(path);
    std::fprintf(stderr, "presetws: %s preset=%s -> %s\n", saved ? "OK" : "FAIL", presetId.toUtf8().constData(),
                 path.toLocal8Bit().constData());
    std::fflush(stderr);
    // Printed even when the save failed, so the layout facts are still there to read.
    reportWorkspaceContent(shell, path);
    return saved ? 0 : 1;
}

} // namespace veltrane
