// The C functions of the IBKR client (veltrane/brokers.h).
#include "veltrane/brokers.h"

#include "Guard.h"
#include "Text.h"
#include "ibkr/IbkrConfig.h"
#include "ibkr/IbkrHandle.h"
#include "veltrane/ibkr/WsClient.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

using namespace veltrane;
using namespace veltrane::ffi;

namespace {

// The request text checks every subscribe shares: 1, 2, then the record or 9.
// A request that is not an object has no members: its symbol is missing.
template <class Record>
Record readRequest(const char* requestJson, std::string_view parseErrorPrefix) {
    std::string_view text;
    switch (checkCString(requestJson, text)) {
    // Neither failSilently nor fail comes back, so these cases need no break.
    case TextCheck::Null: failSilently(kNullPointer);
    case TextCheck::NotUtf8: fail(kInvalidUtf8, "request_json is not valid UTF-8");
    case TextCheck::Ok: break;
    }
    try {
        // The first read only shows what kind of value the text holds. For valid JSON such as
        // ["AAPL"] or 5 an empty record is returned, and the caller then refuses the missing
        // symbol as a bad argument; malformed text throws and becomes a parse error.
        const auto value = json::read<json::RawValue>(text);
        if (value.text.empty() || value.text.front() != '{') return Record{};
        return json::read<Record>(text);
    } catch (const json::ReadError& e) {
        fail(kDeserializeError, std::string(parseErrorPrefix) + e.what());
    }
}

// A member the reader kept raw, as a generic value (null when absent).
nlohmann::json memberValue(const json::RawValue& raw) {
    if (raw.text.empty()) return nullptr;
    // With exceptions off, unparsable text gives a discarded value. It is neither a string nor a
    // number, so the callers' type checks treat it like a member of the wrong type.
    return nlohmann::json::parse(raw.text, nullptr, false);
}

// The JSON library stores parsed non-negative integers as unsigned and negative ones as signed. So
// 265598 passes through the first branch, while 0, -5, 1.5 and the string "265598" all give none.
std::optional<int64_t> positiveConid(const nlohmann::json& conid) {
    if (conid.is_number_unsigned()) {
        const auto value = conid.get<uint64_t>();
        // An id above the int64_t maximum is refused, as the cast below could not keep its value.
        if (value == 0 || value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return static_cast<int64_t>(value);
    }
    if (conid.is_number_integer() && conid.get<int64_t>() > 0) return conid.get<int64_t>();
    return std::nullopt;
}

// A usable conid wins over the table: AAPL with conid 42 gives 42, while AAPL with conid 0 or
// without one gives 265598. A symbol outside the table needs its own positive conid.
DepthSubscribe depthCommandFor(const DepthSubscribeJson& request) {
    const nlohmann::json symbol = memberValue(request.symbol);
    if (!symbol.is_string() || symbol.get_ref<const std::string&>().empty())
        fail(kInvalidArgument, "subscribe_depth: symbol required and non-empty");
    DepthSubscribe command;
    command.symbol = symbol.get<std::string>();
    if (auto conid = positiveConid(memberValue(request.conid))) {
        command.conid = *conid;
    } else if (auto known = known_equity_conid(command.symbol)) {
        command.conid = *known;
    } else {
        fail(kInvalidArgument,
             "subscribe_depth: conid required (or pass a known equity symbol so it can be resolved)");
    }
    const nlohmann::json exchange = memberValue(request.exchange);
    // An empty or non-string exchange is not an error; the command simply carries none.
    if (exchange.is_string() && !exchange.get_ref<const std::string&>().empty()) {
        command.exchange = exchange.get<std::string>();
        // The driver hands this text to subscribe_depth() along with the account and the conid.
        // The symbol is not passed there, so it is not tested here.
        if (ibkr::breaks_subscription_command(*command.exchange))
            fail(kInvalidArgument,
                 "subscribe_depth: exchange must not contain \"+\" or control characters (it is part of the sbd "
                 "subscription)");
    }
    return command;
}

std::string optionsSymbolFor(const OptionsSubscribeJson& request) {
    constexpr std::string_view kSymbolRequired = "subscribe_options: symbol required and non-empty";
    // The opening quote tells a JSON string from other values without decoding it. An empty string
    // passes this test and is caught after decoding.
    if (request.symbol.text.empty() || request.symbol.text.front() != '"') fail(kInvalidArgument, std::string(kSymbolRequired));
    auto symbol = json::read<std::string>(request.symbol.text);
    if (symbol.empty()) fail(kInvalidArgument, std::string(kSymbolRequired));
    // The symbol goes into the gateway's query strings.
    if (hasControlByte(symbol) || symbol.find('\x7f') != std::string::npos)
        fail(kInvalidArgument, "subscribe_options: symbol must not contain control characters");
    return symbol;
}

}  // namespace

extern "C" {

// The handle is stored only once startIbkrClient has returned, so a refused configuration leaves
// *out_handle as it was. The caller owns the handle and gives it back through
// veltrane_ibkr_client_free.
int32_t veltrane_ibkr_client_new(const char* config_json, IbkrHandle** out_handle) {
    return guarded(kInternalError, [&]() -> int32_t {
        if (!config_json || !out_handle) failSilently(kNullPointer);
        std::string_view text;
        if (checkCString(config_json, text) != TextCheck::Ok) fail(kInvalidUtf8, "config_json is not valid UTF-8");
        *out_handle = startIbkrClient(text);
        return kOk;
    });
}

int32_t veltrane_ibkr_client_get_status(const IbkrHandle* handle) {
    return guarded(int32_t{-1}, [&]() -> int32_t {
        // -1 lies outside the status values 0 to 2, so a caller can tell a missing handle from a
        // disconnected client.
        if (!handle || !handle->status) return -1;
        return static_cast<int32_t>(handle->status->read());
    });
}

uint64_t veltrane_ibkr_client_id(const IbkrHandle* handle) {
    // The 0 for a null handle matches emit_ibkr_status, where 0 means no client.
    return guarded(uint64_t{0}, [&]() -> uint64_t { return handle ? handle->clientId : 0; });
}

int32_t veltrane_ibkr_client_free(IbkrHandle* handle) {
    return guarded(kOk, [&]() -> int32_t {
        // Ownership is taken before the shutdown, so the handle is deleted even if shutDown()
        // throws. Null is accepted and gives kOk; the pointer must not be used afterwards.
        std::unique_ptr<IbkrHandle> owned(handle);
        if (owned) owned->shutDown();
        return kOk;
    });
}

int32_t veltrane_ibkr_subscribe_depth(IbkrHandle* handle, const char* request_json) {
    return guarded(kInternalError, [&]() -> int32_t {
        if (!handle || !request_json) failSilently(kNullPointer);
        const auto request = readRequest<DepthSubscribeJson>(request_json, "subscribe_depth JSON parse error: ");
        // The request is checked in full before anything is queued. kOk means the command was
        // handed over, not that the gateway accepted it: a later failure arrives as an
        // "ibkr.error" event such as "subscribe_failed".
        handle->queueDepth(depthCommandFor(request), "IBKR driver task has exited; subscribe dropped");
        return kOk;
    });
}

int32_t veltrane_ibkr_unsubscribe_depth(IbkrHandle* handle) {
    return guarded(kInternalError, [&]() -> int32_t {
        if (!handle) failSilently(kNullPointer);
        // No check for an existing subscription is needed: the driver clears its book whether or
        // not it holds one.
        handle->queueDepth(DepthUnsubscribe{}, "IBKR driver task has exited; unsubscribe dropped");
        return kOk;
    });
}

int32_t veltrane_ibkr_subscribe_options(IbkrHandle* handle, const char* request_json) {
    return guarded(kInternalError, [&]() -> int32_t {
        if (!handle || !request_json) failSilently(kNullPointer);
        const auto request = readRequest<OptionsSubscribeJson>(request_json, "subscribe_options JSON parse error: ");
        // The symbol is checked while the arguments are built, so a refused one never reaches
        // queueOptions. The two messages keep a driver that is unavailable apart from one that has
        // exited.
        handle->queueOptions(OptionsCommand{OptionsSubscribe{optionsSymbolFor(request)}},
                             "IBKR options driver unavailable (client failed to init)",
                             "IBKR options driver task has exited; subscribe dropped");
        return kOk;
    });
}

int32_t veltrane_ibkr_unsubscribe_options(IbkrHandle* handle) {
    return guarded(kInternalError, [&]() -> int32_t {
        if (!handle) failSilently(kNullPointer);
        handle->queueOptions(OptionsCommand{OptionsUnsubscribe{}}, "IBKR options driver unavailable",
                             "IBKR options driver task has exited; unsubscribe dropped");
        return kOk;
    });
}

int32_t veltrane_ibkr_subscribe_account(IbkrHandle* handle) {
    return guarded(kInternalError, [&]() -> int32_t {
        if (!handle) failSilently(kNullPointer);
        // Takes no request text, because the account comes from the configuration given when the
        // client was created.
        handle->startAccount();
        return kOk;
    });
}

}  // extern "C"
