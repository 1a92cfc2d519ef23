// The IBKR depth driver: owns the gateway WebSocket, sends the sbd/ubd texts
// it is told to, keeps the session alive while the socket is quiet and
// reconnects (re-sending the subscription) after the socket is lost.
#pragma once

#include "veltrane/core/net/EventLoop.h"
#include "veltrane/ibkr/RestClient.h"
#include "veltrane/ibkr/WsClient.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace veltrane::ffi {

struct DepthSubscribe {
    int64_t conid = 0;
    std::optional<std::string> exchange;
};
struct DepthUnsubscribe {};
struct DepthShutdown {};

using DepthCommand = std::variant<DepthSubscribe, DepthUnsubscribe, DepthShutdown>;

// Unbounded first-in first-out queue between the handle and the driver.
// The sender pushes and then wakes the driver's EventLoop, which ends a
// socket wait; a driver waiting without a socket sleeps on the queue itself.
class DepthCommandQueue {
public:
    // Sending side. False once the driver has exited: the command is dropped.
    bool push(DepthCommand command);
    // Sending side: no more commands will come.
    void closeSending();
    bool receiverAlive() const;

    // Receiving side.
    std::optional<DepthCommand> tryTake();
    bool sendingClosed() const;
    // Returns at `deadline`, or earlier when a command is queued or the
    // sending side closes.
    void waitUntil(std::chrono::steady_clock::time_point deadline);
    void closeReceiving();
    // Blocks until the driver has exited.
    void waitReceiverClosed();

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<DepthCommand> queue_;
    bool sendingClosed_ = false;
    bool receivingClosed_ = false;
};

struct DepthDriverTiming {
    std::chrono::milliseconds idle{30000};           // a quiet socket gets the keep-alive
    std::chrono::milliseconds openTimeout = ibkr::WsClient::kOpenTimeout;
    std::chrono::milliseconds firstRetryDelay{1000};  // after a failed reconnect, doubling
    std::chrono::milliseconds maxRetryDelay{30000};
};

// The handle's IbkrStatus, written by the driver and read by the caller.
using IbkrStatusCell = std::atomic<int32_t>;

struct DepthDriverParts {
    ibkr::WsClient socket;  // open, from the start sequence
    std::shared_ptr<const ibkr::RestClient> rest;
    std::string account;
    std::shared_ptr<IbkrStatusCell> status;
    std::shared_ptr<DepthCommandQueue> commands;
    std::shared_ptr<net::EventLoop> loop;  // the loop `socket` was opened on
};

// The task body: runs on the calling thread until `DepthShutdown`, until the
// sending side closes, or until the loop is stopped. Marks the queue's
// receiving side closed and the status disconnected on exit.
void run_ibkr_depth_driver(DepthDriverParts parts, DepthDriverTiming timing = {});

}  // namespace veltrane::ffi
