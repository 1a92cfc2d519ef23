/*
 * Seeds a throw-away settings store with a workspace that names a retired dock, starts the real
 * main window over it and judges what was restored. The order matters: the sandboxes come first,
 * then the seeded keys, then the shell, since the shell must find the keys already in place. What
 * the checks need is copied from the shell into a plain readout, so they can also run on a readout
 * filled by hand, without a window. The failure count travels back as the mode's result.
 */
#include "selftest/TombstoneTestMode.h"

#include "engine/EngineHandle.h"
#include "engine/EventDispatcher.h"
#include "selftest/CheckReporter.h"
#include "selftest/HarnessSandbox.h"
#include "shell/MainShellWindow.h"
#include "shell/ShellProbes.h"
#include "shell/WorkspaceCommit.h"
#include "ui/ApplicationStyle.h"

#include <QApplication>
#include <QSettings>
#include <QStringList>

#include <cstdio>
#include <memory>

namespace veltrane {

namespace {

constexpr QSize kTombstoneWindowSize(1400, 900);
// Counts passes, not time: one pass handles the events pending at that moment and does not wait
// for later ones.
constexpr int kTombstoneSettlePasses = 30;
constexpr int kSeededWorkspaceVersion = 3;
// Must stay equal to the widget name in tombstoneDockState(). If the two drift apart, the check
// for the retired dock looks for a name the layout never held and passes without testing anything.
const char* const kRetiredChartDock = "chart-canvas-skia-spike";

void seedRetiredPanelWorkspace()
{
    SettingsBatch settings;
    settings.setValue(QStringLiteral("workspace/open_panels"),
                      QStringList{QStringLiteral("tradeJournal"), QStringLiteral("auditLog"), QStringLiteral("varCvar"),
                                  QStringLiteral("drawdownWaterfall"), QStringLiteral("chartCanvas"),
                                  QStringLiteral("timeSales")});
    // Three of the six open panels are listed as visible, the same three areas of the screen that
    // the dock layout describes. The lists use panel ids (auditLog) where the layout uses dock
    // names (audit-log-panel).
    settings.setValue(QStringLiteral("workspace/open_panels_visible"),
                      QStringList{QStringLiteral("auditLog"), QStringLiteral("chartCanvas"), QStringLiteral("timeSales")});
    settings.setValue(QLatin1String(kWorkspaceVersionKey), kSeededWorkspaceVersion);
    settings.setValue(QLatin1String(kDockStateKey), tombstoneDockState());
    settings.sync();
}

RestoredShellReadout readRestoredShell(const MainShellWindow& shell)
{
    RestoredShellReadout readout;
    readout.visibleChartDocks = shell.probes->visibleChartDockCount();
    readout.retiredDockOpen = shell.probes->hasDockNamed(QLatin1String(kRetiredChartDock));
    readout.chartArea = shell.probes->chartAreaDockNames();
    return readout;
}

} // namespace

// Removing the retired dock leaves the tape alone in the second area, which makes the tape the
// landmark for the slot. The retired dock is also that area's current tab. Count and Tabs are
// written by hand and have to follow the number of children when a dock is added or removed.
QByteArray tombstoneDockState()
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<QtAdvancedDockingSystem Version=\"1\" UserVersion=\"0\" Containers=\"1\">\n"
                             " <Container Floating=\"0\">\n"
                             "  <Splitter Orientation=\"|\" Count=\"2\">\n"
                             "   <Area Tabs=\"1\" Current=\"audit-log-panel\">\n"
                             "    <Widget Name=\"audit-log-panel\" Closed=\"0\"/>\n"
                             "   </Area>\n"
                             "   <Area Tabs=\"2\" Current=\"chart-canvas-skia-spike\">\n"
                             "    <Widget Name=\"chart-canvas-skia-spike\" Closed=\"0\"/>\n"
                             "    <Widget Name=\"time-and-sales-panel\" Closed=\"0\"/>\n"
                             "   </Area>\n"
                             "   <Sizes>300 900 </Sizes>\n"
                             "  </Splitter>\n"
                             " </Container>\n"
                             "</QtAdvancedDockingSystem>\n");
}

int runTombstoneChecks(const RestoredShellReadout& shell, std::FILE* out)
{
    CheckReporter tombstoneCheck(QStringLiteral("tombstonetest"), out);
    // Reaching this line is the proof, as a crash during the restore would have ended the process
    // before it; the check passes for any readout.
    tombstoneCheck.check(true, QStringLiteral("shell booted + restored over a retired-panel workspace without crashing"));
    tombstoneCheck.check(shell.visibleChartDocks >= 1,
                         QStringLiteral("shell functional after restore (visibleChartDocks=%1)").arg(shell.visibleChartDocks));
    tombstoneCheck.check(!shell.retiredDockOpen, QStringLiteral("no Chart Classic dock after restoring a layout that had one"));
    // The tape shared the retired chart's area, so finding it beside the main chart shows where
    // the chart landed. An empty area list fails.
    tombstoneCheck.check(shell.chartArea.contains(QStringLiteral("time-and-sales-panel")),
                         QStringLiteral("Chart V3 took Classic's slot (area: %1)").arg(shell.chartArea.join(QStringLiteral(", "))));
    return tombstoneCheck.failures();
}

int runTombstoneTestMode(QApplication* app)
{
    // The shell opens its journal, paper book and session folder under the data folder.
    enterHarnessSandbox(app, QStringLiteral("tombstonetest"));
    applyApplicationStyle(app);
    const TemporarySettingsSandbox settings;
    // The seeded keys must never reach the user's own settings store: without a throw-away
    // store nothing is seeded and the run fails.
    if (!settings.isActive()) {
        CheckReporter tombstoneCheck(QStringLiteral("tombstonetest"));
        tombstoneCheck.check(false, QStringLiteral("settings sandbox active"));
        return tombstoneCheck.failures();
    }
    seedRetiredPanelWorkspace();

    EngineHandle engine;
    auto dispatcher = std::make_unique<EventDispatcher>(app);
    auto shell = std::make_unique<MainShellWindow>(&engine, dispatcher.get());
    shell->resize(kTombstoneWindowSize);
    shell->show();
    // Lets work that the shell queued while starting and showing run before its docks are read.
    for (int pass = 0; pass < kTombstoneSettlePasses; ++pass)
        QCoreApplication::processEvents();

    const int failures = runTombstoneChecks(readRestoredShell(*shell));
    shell->close();
    // The shell holds raw pointers to the dispatcher and the engine, so it goes first. The engine
    // and the settings sandbox are locals declared earlier and outlive both, so anything saved
    // while closing still meets the throw-away store.
    shell.reset();
    dispatcher.reset();
    return failures;
}

} // namespace veltrane
