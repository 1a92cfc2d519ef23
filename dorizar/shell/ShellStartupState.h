#pragma once

// What the post-restore set-up and the deferred start-up keep: the workspace's auto-save
// timer, the hosted cue pack's sync, the performance overlay, and the seams of the
// greeting's clock and of the timer of the delayed start-up kicks. Held by the main window;
// read by its start-up and performance overlay sources.

#include <QDateTime>
#include <QPointer>

#include <functional>

class QTimer;

namespace veltrane {

class PerfOverlay;
class SfxSync;

struct ShellStartupState {
    // Every 30 s once the workspace is ready: an unforced save, logged only when committed.
    QTimer* workspaceAutoSaveTimer = nullptr;
    // The hosted cue pack's sync; made by the deferred start-up.
    QPointer<SfxSync> sfxSync;
    // Hidden until F12 (or VELTRANE_PERF=1 at start); counts engine heartbeats. Made by
    // completeStartup.
    QPointer<PerfOverlay> perfOverlay;
    // Seams: the greeting's clock and the timer of the delayed start-up kicks; unset, the
    // system clock and single shots with the window as context.
    std::function<QDateTime()> bootGreetingClock;
    std::function<void(int delayMs, std::function<void()> kick)> scheduleStartupKick;
};

} // namespace veltrane
