#pragma once

// The market stream's thread and how long closing waits for it. Held by the main window; read
// by its start-up wiring and its destructor.

class QThread;

namespace veltrane {

struct ShellStreamState {
    QThread* streamThread = nullptr;
    // Stream teardown waits this long before leaving a stuck thread behind, so closing never
    // hangs on a stalled socket.
    static constexpr int kStreamStopWaitMs = 2000;
    int streamStopWaitMs = kStreamStopWaitMs;
};

} // namespace veltrane
