#pragma once

// The performance overlay of the main window: hidden until F12 (or VELTRANE_PERF=1 at
// start), counting engine heartbeats. Held by the window; installed once by its start-up.

namespace veltrane {

class EngineHandle;
class EventDispatcher;
class MainShellWindow;

class PerfOverlayInstaller {
public:
    // Either may be null: no engine version on the overlay, no heartbeats counted.
    PerfOverlayInstaller(MainShellWindow& shell, EngineHandle* engine, EventDispatcher* dispatcher);

    // Makes the overlay as a child of the window, with its F12 toggle; run by completeStartup.
    void install();

private:
    MainShellWindow& shell_;
    EngineHandle* engine_;
    EventDispatcher* dispatcher_;
};

} // namespace veltrane
