// The IBKR depth driver: owns the gateway WebSocket, holds at most one book
// subscription, turns book messages into "ibkr.market_depth" events, keeps
// the login alive while the socket is quiet and reconnects with a jittered
// exponential backoff.
#pragma once

#include "ibkr/IbkrEvents.h"
#include "veltrane/core/net/EventLoop.h"
#include "veltrane/ibkr/RestClient.h"
#include "veltrane/ibkr/WsClient.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <variant>

namespace veltrane::ffi {

struct DepthSubscribe {
    std::string symbol;
    int64_t conid = 0;
    std::optional<std::string> exchange;
};
struct DepthUnsubscribe {};
struct DepthShutdown {};

using DepthCommand = std::variant<DepthSubscribe, DepthUnsubscribe, DepthShutdown>;

// Unbounded first-in first-out queue between the handle and the driver.
// The sender pushes and then wakes the driver's EventLoop, which ends a
// socket wait; a driver between two reconnection attempts sleeps on the
// queue itself and wakes only for a stop.
class DepthCommandQueue {
public:
    // Sending side. False once the driver has exited: the command is dropped.
    bool push(DepthCommand command);
    // Sending side: no more commands will come.
    void closeSending();

    // Receiving side.
    std::optional<DepthCommand> tryTake();
    bool sendingClosed() const;
    // A Shutdown is queued or no sender is left. Consumes nothing, so a
    // Subscribe or Unsubscribe queued ahead is still served afterwards.
    bool stopPending() const;
    // Returns at `deadline`, or earlier once stopPending() holds.
    void waitForStop(std::chrono::steady_clock::time_point deadline);
    void closeReceiving();
    // The driver's last act, after its final status went out.
    void markEnded();
    // Blocks until markEnded().
    void waitEnded();

private:
    bool stopPendingLocked() const;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<DepthCommand> queue_;
    bool sendingClosed_ = false;
    bool receivingClosed_ = false;
    bool ended_ = false;
};

// The handle's status byte: one writer (the driver), readers under a short
// shared lock.
class IbkrStatusCell {
public:
    explicit IbkrStatusCell(IbkrStatus initial) : value_(initial) {}
    IbkrStatus read() const {
        const std::shared_lock lock(mutex_);
        return value_;
    }
    void write(IbkrStatus status) {
        const std::unique_lock lock(mutex_);
        value_ = status;
    }

private:
    mutable std::shared_mutex mutex_;
    IbkrStatus value_;
};

struct ReconnectBackoff {
    uint64_t initial_ms = 1000;
    uint64_t max_ms = 30000;
    double factor = 2.0;
};

// min(initial * factor^attempt, max), jittered by a factor in [0.8, 1.2).
uint64_t backoff_delay(const ReconnectBackoff& backoff, uint32_t attempt);

struct DepthDriverTiming {
    std::chrono::milliseconds idle{30000};  // a quiet socket gets the keep-alive
    std::chrono::milliseconds openTimeout = ibkr::WsClient::kOpenTimeout;
    ReconnectBackoff backoff;
};

struct DepthDriverParts {
    ibkr::WsClient socket;  // open, from the start sequence
    std::shared_ptr<const ibkr::RestClient> rest;
    std::string account;
    std::shared_ptr<IbkrStatusCell> status;
    std::shared_ptr<DepthCommandQueue> commands;
    std::shared_ptr<net::EventLoop> loop;  // the loop `socket` was opened on
    uint64_t clientId = 0;                 // carried by its status and depth events
};

// The task body: runs on the calling thread until `DepthShutdown`, until the
// sending side closes, or until the loop is stopped; then publishes
// Disconnected and closes the queue's receiving side.
void run_ibkr_depth_driver(DepthDriverParts parts, DepthDriverTiming timing = {});

}  // namespace veltrane::ffi
