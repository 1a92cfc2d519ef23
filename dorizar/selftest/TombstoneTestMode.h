#pragma once

// The shell started over a saved workspace that still names the retired "Chart Classic"
// dock: it must boot, show a chart, leave the retired dock out and put the chart where
// the retired dock was.

#include <QByteArray>
#include <QStringList>

#include <cstdio>

class QApplication;

namespace veltrane {

// The docking layout of the seeded workspace: an audit-log area beside one holding the
// retired chart and the time-and-sales tape.
QByteArray tombstoneDockState();

// What the checks read of the shell once it has restored the seeded workspace.
struct RestoredShellReadout {
    int visibleChartDocks = 0;
    bool retiredDockOpen = false;
    // The docks sharing the main chart's area.
    QStringList chartArea;
};

// The checks on a restored shell; the failure count. A restore that keeps the retired dock
// or puts the chart anywhere but its slot fails them.
int runTombstoneChecks(const RestoredShellReadout& shell, std::FILE* out = stderr);

// The failure count.
int runTombstoneTestMode(QApplication* app);

} // namespace veltrane
