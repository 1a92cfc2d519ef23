#include "tastytrade/TastytradeHandle.h"

#include "BrokerEvents.h"
#include "Guard.h"
#include "Text.h"
#include "tastytrade/FeedDriver.h"
#include "tastytrade/QuoteCache.h"
#include "tastytrade/TtAccountDriver.h"
#include "tastytrade/TtConfig.h"
#include "veltrane/core/json/Reader.h"
#include "veltrane/core/net/Http.h"
#include "veltrane/tastytrade/TastytradeClient.h"

#include <atomic>
#include <utility>

namespace veltrane::ffi {
namespace {

std::atomic<std::chrono::milliseconds::rep> signInBoundMs{tastytrade::kRequestBound.count()};
std::atomic<std::chrono::milliseconds::rep> accountPeriodMs{AccountDriverTiming{}.period.count()};

TtConfigJson readConfig(std::string_view text) {
    try {
        return json::read<TtConfigJson>(text);
    } catch (const json::ReadError& e) {
        fail(kDeserializeError, "config_json parse error: " + tastytrade::without_quoted_values(e.what()));
    }
}

// The sign-in carries the password: only over TLS, or in the clear to this
// machine (the same rule as the IBKR gateway's cookie).
void refuseCleartextBase(const std::string& baseUrl) {
    if (!net::keepsSecretsPrivate(baseUrl))
        fail(kInvalidArgument, "Tastytrade base_url must use https (plain http only to a loopback address)");
}

std::string chooseBaseUrl(const TtConfigJson& config) {
    if (config.base_url && !isBlank(*config.base_url)) return *config.base_url;
    return tastytrade::kDefaultBaseUrl;
}

struct SignInState {
    tastytrade::TastytradeClient client;
    std::string login;
    std::string password;

    ~SignInState() { tastytrade::wipe_secret(password); }
};

// A token copy that is wiped wherever it is let go.
struct WipedToken {
    std::string text;
    ~WipedToken() { tastytrade::wipe_secret(text); }
};

}  // namespace

void setTastytradeSignInBoundForTesting(std::chrono::milliseconds bound) { signInBoundMs.store(bound.count()); }

void setTastytradeAccountTimingForTesting(AccountDriverTiming timing) { accountPeriodMs.store(timing.period.count()); }

void emit_tastytrade_error(std::string message) { emitErrorEvent("tastytrade.error", "options", message); }

TastytradeHandle* startTastytradeClient(std::string_view configJson) {
    TtConfigJson config = readConfig(configJson);
    if (isBlank(config.login) || config.password.empty())
        fail(kInvalidArgument, "Tastytrade config must include login + password");
    const std::string baseUrl = chooseBaseUrl(config);
    refuseCleartextBase(baseUrl);

    auto handle = std::make_unique<TastytradeHandle>();
    try {
        handle->runtime = std::make_unique<WorkerThreads>("tastytrade-ffi", 2);
    } catch (const std::exception& e) {
        fail(kInternalError, std::string("Tastytrade runtime init failed: ") + e.what());
    }
    auto client = tastytrade::TastytradeClient::create(baseUrl, std::chrono::milliseconds(signInBoundMs.load()));
    if (!client) fail(kInternalError, "Tastytrade client init failed: " + client.error().display());

    handle->loop = std::make_shared<net::EventLoop>();
    // Copied, not moved: the config's copy is wiped when it goes.
    auto state = std::make_shared<SignInState>();
    state->client = std::move(client.value());
    state->login = config.login;
    state->password = config.password;
    auto token = handle->runtime
                     ->submit([&state, loop = handle->loop] {
                         return state->client.login(*loop, state->login, state->password);
                     })
                     .get();
    if (!token) fail(kNetworkError, "Tastytrade sign-in failed: " + token.error().display());

    // The account side signs in again with the same credentials when its token lapses.
    handle->accountStop = std::make_shared<AccountDriverStop>();
    handle->accountLoop = std::make_shared<net::EventLoop>();
    auto accountToken = std::make_shared<WipedToken>();
    accountToken->text = token.value();
    handle->accountTask = [state, accountToken, stop = handle->accountStop, loop = handle->accountLoop,
                           period = std::chrono::milliseconds(accountPeriodMs.load())] {
        const TastytradeSignIn signIn = [&] { return state->client.login(*loop, state->login, state->password); };
        run_tastytrade_account_driver(state->client, std::exchange(accountToken->text, {}), signIn, stop, *loop,
                                      AccountDriverTiming{period});
    };

    handle->commands = std::make_shared<TastytradeCommandQueue>();
    handle->driverDone = handle->runtime->submit(
        [state, token = std::move(token).value(), commands = handle->commands, loop = handle->loop]() mutable {
            // The driver keeps its own copies; the lambda's are wiped as it goes.
            run_feed_driver(state->client, token, state->login, state->password, commands, loop);
            tastytrade::wipe_secret(token);
        });
    return handle.release();
}

}  // namespace veltrane::ffi

using namespace veltrane::ffi;

void TastytradeHandle::queue(TastytradeCommand command, std::string_view droppedText) {
    if (!commands) fail(kNotInitialized, "Tastytrade handle is shut down");
    if (commands->offer(std::move(command))) fail(kInternalError, std::string(droppedText));
}

void TastytradeHandle::startAccount() {
    if (!accountStop || accountStop->stopped()) fail(kNotInitialized, "Tastytrade account driver unavailable");
    if (!accountTask) return;
    try {
        accountRuntime = std::make_unique<WorkerThreads>("tastytrade-acct", 1);
    } catch (const std::exception& e) {
        fail(kInternalError, std::string("Tastytrade account runtime init failed: ") + e.what());
    }
    accountRuntime->post(std::move(accountTask));
    accountTask = nullptr;
}

void TastytradeHandle::shutDown() {
    if (commands) {
        commands->offer(TastytradeShutdown{});
        commands.reset();
    }
    if (loop) loop->stop();
    if (accountStop) accountStop->stop();
    if (accountLoop) accountLoop->stop();
    if (accountRuntime) accountRuntime->shutdown();
    // A task never posted holds the token: it goes now.
    accountTask = nullptr;
    if (runtime) runtime->shutdown();
}
