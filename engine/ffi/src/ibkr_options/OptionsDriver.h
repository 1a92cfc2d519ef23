// The IBKR options chain driver: one per handle, fed by an unbounded
// first-in first-out command queue, serving chains as "ibkr.option_chain".
#pragma once

#include "veltrane/core/net/EventLoop.h"
#include "veltrane/ibkr/RestClient.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace veltrane::ffi {

struct OptionsSubscribe {
    std::string symbol;  // exactly as the request carried it
};
struct OptionsUnsubscribe {};
struct OptionsShutdown {};

struct OptionsCommand {
    using Subscribe = OptionsSubscribe;
    using Unsubscribe = OptionsUnsubscribe;
    using Shutdown = OptionsShutdown;
    std::variant<Subscribe, Unsubscribe, Shutdown> value;
};

// Shared by the handle (sending side) and the driver (receiving side).
class OptionsCommandQueue {
public:
    // Sending side. False once the driver has exited: the command is dropped.
    bool push(OptionsCommand command);
    // Sending side: every sender is gone; the driver ends at its next wait.
    void closeSending();
    // True until the driver has exited.
    bool receiverAlive() const;

    // Receiving side.
    enum class Wait { Command, Deadline, Closed };
    // The next command if one is queued (or arrives before `deadline`);
    // `Closed` once the queue is empty and every sender is gone.
    Wait receive(std::chrono::steady_clock::time_point deadline, OptionsCommand& out);
    void closeReceiving();

private:
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<OptionsCommand> queue_;
    bool sendingClosed_ = false;
    bool receivingClosed_ = false;
};

struct OptionsDriverTiming {
    std::chrono::milliseconds fastPeriod{3000};   // chain republication
    std::chrono::milliseconds slowPeriod{30000};  // gateway keep-alive
    // The wall clock for the month code and the payload's time stamp.
    std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };
};

// The task body: runs on the calling thread until `Shutdown`, until every
// sender is gone, or until `loop` is stopped (requests in flight then end
// as "cancelled" and the driver leaves at its next step). Every request runs
// on `loop`, one at a time. Marks the queue's receiving side closed on exit.
void run_ibkr_options_driver(const ibkr::RestClient& client, const std::shared_ptr<OptionsCommandQueue>& commands,
                             net::EventLoop& loop, OptionsDriverTiming timing = {});

// For the handle's free: queues `Shutdown`, closes the sending side and
// stops the loop so a build in progress ends promptly. Join the thread after.
void stop_ibkr_options_driver(OptionsCommandQueue& commands, net::EventLoop& loop);

}  // namespace veltrane::ffi
