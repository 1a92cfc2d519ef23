// The engine's handle on one tastytrade client: its worker runtime and the
// sender of its driver's command queue.
#pragma once

#include "veltrane/brokers.h"

#include "AccountDriverStop.h"
#include "WorkerThreads.h"
#include "rithmic/CommandQueue.h"
#include "veltrane/core/net/EventLoop.h"

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace veltrane::ffi {

struct TastytradeSubscribe {
    std::string symbol;
};
struct TastytradeShutdown {};
using TastytradeCommand = std::variant<TastytradeSubscribe, TastytradeShutdown>;
using TastytradeCommandQueue = rithmic::CommandQueue<TastytradeCommand>;

// Every account poll's period; short in tests, never a user setting.
void setTastytradeAccountTimingForTesting(AccountDriverTiming timing);

// Bound of the sign-in request at creation (25 s in all); short in tests, never a user setting.
void setTastytradeSignInBoundForTesting(std::chrono::milliseconds bound);

// The creation behind veltrane_tastytrade_client_new; throws Failure.
TastytradeHandle* startTastytradeClient(std::string_view configJson);

// "tastytrade.error" with {"kind":"options","error":message}.
void emit_tastytrade_error(std::string message);

}  // namespace veltrane::ffi

struct TastytradeHandle {
    std::shared_ptr<veltrane::ffi::TastytradeCommandQueue> commands;  // the sender; absent once shut down
    std::shared_ptr<veltrane::net::EventLoop> loop;
    std::future<void> driverDone;

    std::shared_ptr<veltrane::ffi::AccountDriverStop> accountStop;
    std::shared_ptr<veltrane::net::EventLoop> accountLoop;
    std::function<void()> accountTask;  // the account driver until it is posted
    std::unique_ptr<veltrane::ffi::WorkerThreads> accountRuntime;  // made when the account is asked for

    // Last member: destroyed first, joining the driver before the rest goes.
    std::unique_ptr<veltrane::ffi::WorkerThreads> runtime;

    TastytradeHandle() = default;
    TastytradeHandle(const TastytradeHandle&) = delete;
    TastytradeHandle& operator=(const TastytradeHandle&) = delete;
    ~TastytradeHandle() { shutDown(); }

    // 4 once shut down, 100 with `droppedText` once the driver exited.
    void queue(veltrane::ffi::TastytradeCommand command, std::string_view droppedText);

    // Posts the account driver once on a thread of its own; later calls do nothing.
    // 4 once shut down.
    void startAccount();

    // Shutdown to the drivers, drops the sender, stops the loops and joins the runtimes.
    void shutDown();
};
