// The engine's handle on one IBKR Client Portal connection: its worker
// runtime, its status, and the senders of both drivers' command queues.
#pragma once

#include "veltrane/brokers.h"

#include "WorkerThreads.h"
#include "ibkr/AccountDriver.h"
#include "ibkr/DepthDriver.h"
#include "ibkr_options/OptionsDriver.h"
#include "veltrane/core/net/EventLoop.h"
#include "veltrane/ibkr/RestClient.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace veltrane::ffi {

// Every wait of the client, short in tests; never a user setting.
struct IbkrTiming {
    ibkr::RestTimeouts rest;
    DepthDriverTiming depth;
    OptionsDriverTiming options;
    AccountDriverTiming account;
    bool failOptionsClient = false;  // as if the options RestClient could not be built
};
void setIbkrTimingForTesting(std::optional<IbkrTiming> timing);

// The start sequence behind veltrane_ibkr_client_new; throws Failure.
IbkrHandle* startIbkrClient(std::string_view configJson);

// Test seams on a live handle: end the depth driver as a crash would (its
// queue closes; the handle keeps its sender), or shut the depth side down
// the way free begins (the sender is dropped).
void endDepthDriverForTesting(IbkrHandle& handle);
void shutDownDepthForTesting(IbkrHandle& handle);

}  // namespace veltrane::ffi

struct IbkrHandle {
    uint64_t clientId = 0;  // unique in the process, never reused
    std::shared_ptr<veltrane::ffi::IbkrStatusCell> status;

    std::shared_ptr<veltrane::ffi::DepthCommandQueue> depthCommands;  // absent once shut down
    std::shared_ptr<veltrane::net::EventLoop> depthLoop;

    std::shared_ptr<veltrane::ffi::OptionsCommandQueue> optionsCommands;  // absent: no options driver
    std::shared_ptr<veltrane::net::EventLoop> optionsLoop;

    std::shared_ptr<veltrane::ffi::AccountDriverStop> accountStop;  // absent: no account driver
    std::shared_ptr<veltrane::net::EventLoop> accountLoop;
    std::function<void()> accountTask;  // the account driver until it is posted

    std::unique_ptr<veltrane::ffi::WorkerThreads> accountRuntime;  // made when the account is asked for

    // Last member: destroyed first, joining the drivers before the rest goes.
    std::unique_ptr<veltrane::ffi::WorkerThreads> runtime;

    IbkrHandle() = default;
    IbkrHandle(const IbkrHandle&) = delete;
    IbkrHandle& operator=(const IbkrHandle&) = delete;
    ~IbkrHandle() { shutDown(); }

    // Depth command: 4 when shut down, 100 with `droppedText` once the driver exited.
    void queueDepth(veltrane::ffi::DepthCommand command, std::string_view droppedText);
    // Options command: 4 with `absentText` without an options driver, 100 with `droppedText` once it exited.
    void queueOptions(veltrane::ffi::OptionsCommand command, std::string_view absentText, std::string_view droppedText);

    // Posts the account driver once; later calls do nothing. 4 without one, or once shut down.
    void startAccount();

    // Shutdown to every driver, stops their loops and joins the runtime.
    void shutDown();
    void shutDownDepth();
};
