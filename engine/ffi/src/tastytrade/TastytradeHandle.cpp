#include "tastytrade/TastytradeHandle.h"

#include "BrokerEvents.h"
#include "Guard.h"
#include "veltrane/core/json/Reader.h"
#include "veltrane/core/net/Http.h"
#include "veltrane/tastytrade/TastytradeClient.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <optional>
#include <tuple>
#include <utility>

namespace veltrane::ffi {
namespace {

struct TtConfigJson {
    std::string login;
    std::string password;
    std::optional<std::string> base_url;

    static constexpr std::string_view kJsonName = "TtConfigJson";
    static constexpr auto jsonFields() {
        return std::tuple{json::required("login", &TtConfigJson::login),
                          json::required("password", &TtConfigJson::password),
                          json::field("base_url", &TtConfigJson::base_url)};
    }
};

std::atomic<std::chrono::milliseconds::rep> signInBoundMs{std::chrono::milliseconds(std::chrono::seconds(15)).count()};

bool isBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
}

// The config holds the password, so a type error keeps only the kind of
// value it found ("invalid type: integer, expected a string at ..."), never
// the value itself.
std::string withoutQuotedInput(std::string message) {
    for (const std::string_view prefix : {"invalid type: ", "invalid value: "}) {
        if (message.rfind(prefix, 0) != 0) continue;
        const std::size_t expected = message.rfind(", expected ");
        if (expected == std::string::npos || expected < prefix.size()) return std::string(prefix.substr(0, prefix.size() - 2));
        const std::size_t kindEnd = message.find_first_of(" `\"", prefix.size());
        const std::string kind = message.substr(prefix.size(), std::min(kindEnd, expected) - prefix.size());
        return std::string(prefix) + kind + message.substr(expected);
    }
    return message;
}

TtConfigJson readConfig(std::string_view text) {
    try {
        return json::read<TtConfigJson>(text);
    } catch (const json::ReadError& e) {
        fail(kDeserializeError, "config_json parse error: " + withoutQuotedInput(e.what()));
    }
}

bool isLoopbackHost(const std::string& host) {
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

// The sign-in carries the password: only over TLS, or in the clear to this machine.
void refuseCleartextBase(const std::string& baseUrl) {
    const auto url = net::Url::parse(baseUrl);
    if (!url) return;  // the sign-in reports an unusable URL itself
    if (url->scheme == "https" || (url->scheme == "http" && isLoopbackHost(url->host))) return;
    fail(kInvalidArgument, "Tastytrade base_url must use https (plain http only to a loopback address)");
}

std::string chooseBaseUrl(const TtConfigJson& config) {
    if (config.base_url && !isBlank(*config.base_url)) return *config.base_url;
    return tastytrade::kDefaultBaseUrl;
}

struct DriverState {
    tastytrade::TastytradeClient client;
    std::string login;
    std::string password;
    std::string token;
    std::string symbol;
};

void run_tastytrade_driver(DriverState& state, TastytradeCommandQueue& commands) {
    while (auto command = commands.waitTake()) {
        if (std::holds_alternative<TastytradeShutdown>(*command)) break;
        state.symbol = std::get<TastytradeSubscribe>(*command).symbol;
        emitStatusEvent("tastytrade.status", "connecting");
    }
    commands.close();
}

}  // namespace

void setTastytradeSignInBoundForTesting(std::chrono::milliseconds bound) { signInBoundMs.store(bound.count()); }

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
    auto state = std::make_shared<DriverState>(
        DriverState{std::move(client.value()), std::move(config.login), std::move(config.password), {}, {}});
    auto token = handle->runtime
                     ->submit([&state, loop = handle->loop] {
                         return tastytrade::create_session(*loop, state->client, state->login, state->password);
                     })
                     .get();
    if (!token) fail(kNetworkError, "Tastytrade sign-in failed: " + token.error().display());
    state->token = std::move(token.value());

    handle->commands = std::make_shared<TastytradeCommandQueue>();
    handle->driverDone = handle->runtime->submit([state, commands = handle->commands] {
        run_tastytrade_driver(*state, *commands);
    });
    return handle.release();
}

}  // namespace veltrane::ffi

using namespace veltrane::ffi;

void TastytradeHandle::queue(TastytradeCommand command, std::string_view droppedText) {
    if (!commands) fail(kNotInitialized, "Tastytrade handle is shut down");
    if (commands->offer(std::move(command))) fail(kInternalError, std::string(droppedText));
}

void TastytradeHandle::shutDown() {
    if (commands) {
        commands->offer(TastytradeShutdown{});
        commands.reset();
    }
    if (loop) loop->stop();
    if (runtime) runtime->shutdown();
}
