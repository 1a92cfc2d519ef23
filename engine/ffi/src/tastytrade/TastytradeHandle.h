// The engine's handle on one tastytrade client: its worker runtime and the
// sender of its driver's command queue.
#pragma once

#include "veltrane/brokers.h"

#include "WorkerThreads.h"
#include "rithmic/CommandQueue.h"
#include "veltrane/core/net/EventLoop.h"

#include <chrono>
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

    // Last member: destroyed first, joining the driver before the rest goes.
    std::unique_ptr<veltrane::ffi::WorkerThreads> runtime;

    TastytradeHandle() = default;
    TastytradeHandle(const TastytradeHandle&) = delete;
    TastytradeHandle& operator=(const TastytradeHandle&) = delete;
    ~TastytradeHandle() { shutDown(); }

    // 4 once shut down, 100 with `droppedText` once the driver exited.
    void queue(veltrane::ffi::TastytradeCommand command, std::string_view droppedText);

    // Shutdown to the driver, drops the sender, stops the loop and joins the runtime.
    void shutDown();
};
