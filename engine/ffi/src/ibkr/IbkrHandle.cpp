/*
 * Brings one gateway connection up and takes it down again. startIbkrClient checks the config,
 * probes the gateway and opens the WebSocket on a worker while the caller waits, then posts the
 * depth driver, starts the options side and prepares the account side, which runs once
 * startAccount posts it. From then on the handle reaches the drivers through shared queues, a stop
 * flag and event loops. A failure on the depth side aborts the start, while a failed options or
 * account client is left in the last error and the handle is still returned. shutDown sends all
 * stop signals before it joins a thread.
 */
#include "ibkr/IbkrHandle.h"

#include "Guard.h"
#include "Text.h"
#include "ibkr/IbkrConfig.h"
#include "veltrane/core/net/Http.h"
#include "veltrane/ibkr/WsClient.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <string>
#include <utility>

namespace veltrane::ffi {
namespace {

constexpr std::string_view kBlankAccountText =
    "IBKR config must include a non-empty account_id (the sbd subscription is account-scoped)";
constexpr std::string_view kAccountBreaksCommandText =
    "IBKR config account_id must not contain \"+\" or control characters (it is part of the sbd subscription)";
constexpr std::string_view kCleartextGatewayText =
    "IBKR gateway_url must use https (plain http only to a loopback address, as the login cookie would travel in clear)";
constexpr std::string_view kGatewayUnreachableText =
    "IBKR gateway not reachable or not logged in — start the Client Portal Gateway and log in first: ";
constexpr std::string_view kWebSocketFailedText = "IBKR WebSocket open failed (check gateway login): ";

std::atomic<uint64_t> lastClientId{0};
std::mutex timingMutex;
std::optional<IbkrTiming> timingOverride;

// Returns a copy taken under the lock, so a running start keeps one set of timings even if a test
// replaces the override meanwhile.
IbkrTiming currentTiming() {
    const std::lock_guard lock(timingMutex);
    return timingOverride.value_or(IbkrTiming{});
}

IbkrConfigJson readConfig(std::string_view configJson) {
    try {
        return json::read<IbkrConfigJson>(configJson);
    } catch (const json::ReadError& e) {
        fail(kDeserializeError, std::string("config_json parse error: ") + e.what());
    }
}

// Blocks the caller until the worker has the result, which keeps the start strictly sequential
// although its requests run on another thread.
template <class F>
auto runOnWorker(WorkerThreads& runtime, F task) {
    return runtime.submit(std::move(task)).get();
}

// On failure the options members of the handle stay null, and queueOptions later answers that
// state with its absent text.
void startOptionsSide(IbkrHandle& handle, const std::string& baseUrl, const IbkrTiming& timing) {
    auto client = timing.failOptionsClient
                      ? Expected<ibkr::RestClient, ibkr::IbkrError>(unexpected(ibkr::IbkrError::transport(
                            "the HTTPS client could not be built (test)")))
                      : ibkr::RestClient::create(baseUrl, timing.rest);
    if (!client) {
        setLastError("IBKR options client init failed (depth unaffected): " + client.error().display());
        return;
    }
    auto rest = std::make_shared<const ibkr::RestClient>(std::move(client).value());
    auto commands = std::make_shared<OptionsCommandQueue>();
    auto loop = std::make_shared<net::EventLoop>();
    handle.optionsCommands = commands;
    handle.optionsLoop = loop;
    // The shared pointers are captured by value: shutDown resets the handle's queue pointer before
    // the thread is joined, and the driver must still have its client, queue and loop then.
    handle.runtime->post([rest, commands, loop, options = timing.options] {
        run_ibkr_options_driver(*rest, commands, *loop, options);
    });
}

// The account side has a client of its own, so a slow portfolio answer holds up no book.
// It runs once the caller asks for the account.
void startAccountSide(IbkrHandle& handle, const std::string& baseUrl, const std::string& accountId,
                      const IbkrTiming& timing) {
    auto client = ibkr::RestClient::create(baseUrl, timing.rest);
    if (!client) {
        setLastError("IBKR account client init failed (depth unaffected): " + client.error().display());
        return;
    }
    auto rest = std::make_shared<const ibkr::RestClient>(std::move(client).value());
    auto stop = std::make_shared<AccountDriverStop>();
    auto loop = std::make_shared<net::EventLoop>();
    handle.accountStop = stop;
    handle.accountLoop = loop;
    // Nothing is posted here. The id is copied out, so the waiting task holds no reference to the
    // handle.
    handle.accountTask = [rest, accountId, id = handle.clientId, stop, loop, account = timing.account] {
        run_ibkr_account_driver(*rest, accountId, id, stop, *loop, account);
    };
}

}  // namespace

void setIbkrTimingForTesting(std::optional<IbkrTiming> timing) {
    const std::lock_guard lock(timingMutex);
    timingOverride = std::move(timing);
}

IbkrHandle* startIbkrClient(std::string_view configJson) {
    const IbkrConfigJson config = readConfig(configJson);
    // The config checks come before a thread or connection exists, so a bad config is refused with
    // nothing to undo.
    if (isBlank(config.account_id)) fail(kInvalidArgument, std::string(kBlankAccountText));
    if (ibkr::breaks_subscription_command(config.account_id)) fail(kInvalidArgument, std::string(kAccountBreaksCommandText));
    const std::string baseUrl = chooseGatewayUrl(config);
    // Tests the URL that was chosen, the same string all three REST clients are built with.
    if (!net::keepsSecretsPrivate(baseUrl)) fail(kInvalidArgument, std::string(kCleartextGatewayText));
    const IbkrTiming timing = currentTiming();

    // From here a throw from fail destroys this pointer, and the handle's destructor runs shutDown
    // on whatever has been set so far.
    auto handle = std::make_unique<IbkrHandle>();
    // fetch_add returns the old value: the first handle gets 1, and 0 remains the mark of a handle
    // that was never started.
    handle->clientId = lastClientId.fetch_add(1) + 1;
    try {
        // Two workers for the two drivers posted to this pool; the options driver holds its thread
        // until it ends.
        handle->runtime = std::make_unique<WorkerThreads>("ibkr-ffi", 2);
    } catch (const std::exception& e) {
        fail(kInternalError, std::string("IBKR task runtime cannot be constructed: ") + e.what());
    }

    auto depthClient = ibkr::RestClient::create(baseUrl, timing.rest);
    if (!depthClient) fail(kInternalError, "IBKR client init failed: " + depthClient.error().display());
    auto rest = std::make_shared<const ibkr::RestClient>(std::move(depthClient).value());
    auto loop = std::make_shared<net::EventLoop>();

    // The answer is not examined: any tickle that parses lets the start go on.
    auto tickled = runOnWorker(*handle->runtime, [rest, loop] { return rest->tickle(*loop); });
    if (!tickled) fail(kNetworkError, std::string(kGatewayUnreachableText) + tickled.error().display());

    auto opened = runOnWorker(*handle->runtime, [rest, loop, bound = timing.depth.openTimeout] {
        return ibkr::WsClient::connect(*loop, *rest, bound);
    });
    if (!opened) fail(kNetworkError, std::string(kWebSocketFailedText) + opened.error().display());

    // Status, queue and loop must be set before the post below, which copies these pointers into
    // the driver's task.
    handle->status = std::make_shared<IbkrStatusCell>(IbkrStatus::Connected);
    handle->depthCommands = std::make_shared<DepthCommandQueue>();
    handle->depthLoop = loop;
    // std::function needs a copyable task; the socket moves in once.
    auto socket = std::make_shared<ibkr::WsClient>(std::move(opened).value());
    handle->runtime->post([socket, rest, account = config.account_id, status = handle->status,
                           commands = handle->depthCommands, loop, depth = timing.depth, id = handle->clientId] {
        run_ibkr_depth_driver(DepthDriverParts{std::move(*socket), rest, account, status, commands, loop, id}, depth);
    });

    startOptionsSide(*handle, baseUrl, timing);
    startAccountSide(*handle, baseUrl, config.account_id, timing);
    // Ownership passes to the caller; deleting the handle shuts everything down.
    return handle.release();
}

void endDepthDriverForTesting(IbkrHandle& handle) {
    if (!handle.depthLoop || !handle.depthCommands) return;
    handle.depthLoop->stop();
    handle.depthCommands->waitEnded();
}

void shutDownDepthForTesting(IbkrHandle& handle) { handle.shutDownDepth(); }

}  // namespace veltrane::ffi

using veltrane::ffi::DepthCommand;
using veltrane::ffi::OptionsCommand;

// The wake follows the push, so a driver waiting in its loop finds the command. depthLoop needs no
// test of its own: the start sets it together with the queue, and shutDownDepth resets the queue
// alone.
void IbkrHandle::queueDepth(DepthCommand command, std::string_view droppedText) {
    using namespace veltrane::ffi;
    if (!depthCommands) fail(kNotInitialized, "IBKR handle is shut down");
    if (!depthCommands->push(std::move(command))) fail(kInternalError, std::string(droppedText));
    depthLoop->wake();
}

// No loop is woken here, because the options driver waits on the queue itself and push notifies
// it.
void IbkrHandle::queueOptions(OptionsCommand command, std::string_view absentText, std::string_view droppedText) {
    using namespace veltrane::ffi;
    if (!optionsCommands) fail(kNotInitialized, std::string(absentText));
    if (!optionsCommands->push(std::move(command))) fail(kInternalError, std::string(droppedText));
}

void IbkrHandle::startAccount() {
    using namespace veltrane::ffi;
    // The stop flag is tested before the empty task, so a call after shutdown fails even when the
    // driver had been posted earlier.
    if (!accountStop || accountStop->stopped()) fail(kNotInitialized, "IBKR account driver unavailable");
    if (!accountTask) return;
    // A thread of its own: the two drivers' workers stay theirs.
    try {
        // If this throws, accountTask is still in place and a later call can try again.
        accountRuntime = std::make_unique<WorkerThreads>("ibkr-account", 1);
    } catch (const std::exception& e) {
        fail(kInternalError, std::string("IBKR account runtime cannot be constructed: ") + e.what());
    }
    accountRuntime->post(std::move(accountTask));
    // A moved-from std::function has an unspecified state; clearing it makes the test above see
    // that the task is gone.
    accountTask = nullptr;
}

// The wake comes last, so the driver finds both the command and the closed queue. Dropping the
// pointer turns a second call into a no-op, while depthLoop stays for shutDown to stop.
void IbkrHandle::shutDownDepth() {
    if (!depthCommands) return;
    depthCommands->push(veltrane::ffi::DepthShutdown{});
    depthCommands->closeSending();
    if (depthLoop) depthLoop->wake();
    depthCommands.reset();
}

// Each step tests its pointer because the destructor also runs this on a handle whose start failed
// halfway. The joins stand at the end: a driver that had not been told to stop would keep them
// waiting.
void IbkrHandle::shutDown() {
    shutDownDepth();
    if (depthLoop) depthLoop->stop();
    if (optionsCommands && optionsLoop) veltrane::ffi::stop_ibkr_options_driver(*optionsCommands, *optionsLoop);
    optionsCommands.reset();
    if (accountStop) accountStop->stop();
    if (accountLoop) accountLoop->stop();
    if (accountRuntime) accountRuntime->shutdown();
    if (runtime) runtime->shutdown();
}
