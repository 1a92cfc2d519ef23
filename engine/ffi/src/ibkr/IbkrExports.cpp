// The C functions of the IBKR client (veltrane/brokers.h).
#include "veltrane/brokers.h"

#include "Guard.h"
#include "Text.h"
#include "ibkr/IbkrConfig.h"
#include "ibkr/IbkrHandle.h"
#include "veltrane/ibkr/WsClient.h"

#include <memory>
#include <string>
#include <string_view>

using namespace veltrane;
using namespace veltrane::ffi;

namespace {

// The request text checks every subscribe shares: 1, 2, then the record or 9.
template <class Record>
Record readRequest(const char* requestJson, std::string_view parseErrorPrefix) {
    std::string_view text;
    switch (checkCString(requestJson, text)) {
    case TextCheck::Null: failSilently(kNullPointer);
    case TextCheck::NotUtf8: fail(kInvalidUtf8, "request_json is not valid UTF-8");
    case TextCheck::Ok: break;
    }
    try {
        return json::read<Record>(text);
    } catch (const json::ReadError& e) {
        fail(kDeserializeError, std::string(parseErrorPrefix) + e.what());
    }
}

DepthSubscribe depthCommandFor(const DepthSubscribeJson& request) {
    if (isBlank(request.symbol)) fail(kInvalidArgument, "subscribe_depth: symbol required and non-empty");
    DepthSubscribe command;
    if (request.conid && *request.conid > 0) {
        command.conid = *request.conid;
    } else if (auto known = knownEquityConid(request.symbol)) {
        command.conid = *known;
    } else {
        fail(kInvalidArgument,
             "subscribe_depth: conid required (or pass a known equity symbol so it can be resolved)");
    }
    if (request.exchange && !isBlank(*request.exchange)) {
        if (ibkr::breaks_subscription_command(*request.exchange))
            fail(kInvalidArgument,
                 "subscribe_depth: exchange must not contain \"+\" or control characters (it is part of the sbd "
                 "subscription)");
        command.exchange = *request.exchange;
    }
    return command;
}

std::string optionsSymbolFor(const OptionsSubscribeJson& request) {
    constexpr std::string_view kSymbolRequired = "subscribe_options: symbol required and non-empty";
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
        if (!handle || !handle->status) return -1;
        return handle->status->load();
    });
}

int32_t veltrane_ibkr_client_free(IbkrHandle* handle) {
    return guarded(kOk, [&]() -> int32_t {
        std::unique_ptr<IbkrHandle> owned(handle);
        if (owned) owned->shutDown();
        return kOk;
    });
}

int32_t veltrane_ibkr_subscribe_depth(IbkrHandle* handle, const char* request_json) {
    return guarded(kInternalError, [&]() -> int32_t {
        if (!handle || !request_json) failSilently(kNullPointer);
        const auto request = readRequest<DepthSubscribeJson>(request_json, "subscribe_depth JSON parse error: ");
        handle->queueDepth(depthCommandFor(request), "IBKR driver task has exited; subscribe dropped");
        return kOk;
    });
}

int32_t veltrane_ibkr_unsubscribe_depth(IbkrHandle* handle) {
    return guarded(kInternalError, [&]() -> int32_t {
        if (!handle) failSilently(kNullPointer);
        handle->queueDepth(DepthUnsubscribe{}, "IBKR driver task has exited; unsubscribe dropped");
        return kOk;
    });
}

int32_t veltrane_ibkr_subscribe_options(IbkrHandle* handle, const char* request_json) {
    return guarded(kInternalError, [&]() -> int32_t {
        if (!handle || !request_json) failSilently(kNullPointer);
        const auto request = readRequest<OptionsSubscribeJson>(request_json, "subscribe_options JSON parse error: ");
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

}  // extern "C"
