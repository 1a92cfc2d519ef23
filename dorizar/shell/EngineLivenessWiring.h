#pragma once

// The engine's side of the feed liveness: its heartbeats, data refreshes and symbol ticks
// share the stream's tick ring, so the feed rate counts both, and every drain of the ring
// sets the FEED chip. Held by the main window; wired once by its start-up.

namespace veltrane {

class EventDispatcher;
class MainShellWindow;

class EngineLivenessWiring {
public:
    // Without a dispatcher only the drains are wired.
    EngineLivenessWiring(MainShellWindow& shell, EventDispatcher* dispatcher);

    // Connects the tick ring's drains and the engine's events, with the window as context.
    void wire();

private:
    MainShellWindow& shell_;
    EventDispatcher* dispatcher_;
};

} // namespace veltrane
