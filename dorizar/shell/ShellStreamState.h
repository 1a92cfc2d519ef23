#pragma once

// The market stream's thread and how long closing waits for it, the rings the thread writes
// into and the followers of the streamed symbols. Held by the main window; read by its
// start-up wiring and its destructor.

#include <memory>

class QThread;

namespace veltrane {

class StreamSymbolFollowers;
class TickCoalescer;
class TradeBus;

struct ShellStreamState {
    QThread* streamThread = nullptr;
    // Stream teardown waits this long before leaving a stuck thread behind, so closing never
    // hangs on a stalled socket.
    static constexpr int kStreamStopWaitMs = 2000;
    int streamStopWaitMs = kStreamStopWaitMs;
    // The owners of the two rings the stream thread writes into, shared with the stream
    // client: a thread that outlives the window still writes into live rings.
    std::shared_ptr<TickCoalescer> tickCoalescerShare;
    std::shared_ptr<TradeBus> tradeBusShare;
    // Prints of a symbol are subscribed while something follows it (the bus, a watchlist
    // entry, the pinned crypto pair) and released after the last follower moved on.
    StreamSymbolFollowers* streamFollowers = nullptr;
};

} // namespace veltrane
