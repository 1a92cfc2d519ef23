#pragma once

// The shell started over a saved workspace that still names the retired "Chart Classic"
// dock: it must boot, show a chart, leave the retired dock out and put the chart where
// the retired dock was.

#include <QByteArray>

class QApplication;

namespace veltrane {

// The docking layout of the seeded workspace: an audit-log area beside one holding the
// retired chart and the time-and-sales tape.
QByteArray tombstoneDockState();

// The failure count.
int runTombstoneTestMode(QApplication* app);

} // namespace veltrane
