// Helper processes let go of without a wait on the GUI thread: the quit was sent and the
// input closed; the process is killed if it has not ended within its grace, and deleted
// once it has. At the application's end, whatever is still running is killed.
#pragma once

class QProcess;

namespace veltrane {

// Takes `process` over (reparented, its signals to others cut). GUI thread.
void retireHelperProcess(QProcess* process, int graceMs);

// Processes retired and not yet ended.
int retiredHelperProcessesRunning();

} // namespace veltrane
