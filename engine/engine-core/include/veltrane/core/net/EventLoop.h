// Where a worker's network I/O runs: on the thread that calls an operation
// with the loop, one operation at a time. Other threads may wake or stop it.
#pragma once

#include <memory>

namespace veltrane::net {

class EventLoop {
public:
    EventLoop();
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // Any thread: the wait in progress (or the next one) returns `Woken`.
    void wake();
    // Any thread, for good: every operation in progress or started later ends
    // with the error text "cancelled".
    void stop();
    bool stopped() const;

    struct Impl;
    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace veltrane::net
