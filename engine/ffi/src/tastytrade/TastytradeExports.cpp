// The C functions of the tastytrade client (veltrane/brokers.h).
#include "veltrane/brokers.h"

#include "Guard.h"
#include "Text.h"
#include "tastytrade/TastytradeHandle.h"
#include "veltrane/core/json/Reader.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>

using namespace veltrane;
using namespace veltrane::ffi;

namespace {

struct TtSubscribeJson {
    std::string symbol;

    static constexpr std::string_view kJsonName = "TtSubscribeJson";
    static constexpr auto jsonFields() { return std::tuple{json::field("symbol", &TtSubscribeJson::symbol)}; }
};

std::string subscribeSymbol(const char* requestJson) {
    std::string_view text;
    if (checkCString(requestJson, text) != TextCheck::Ok) fail(kInvalidUtf8, "request_json is not valid UTF-8");
    TtSubscribeJson request;
    try {
        request = json::read<TtSubscribeJson>(text);
    } catch (const json::ReadError& e) {
        fail(kDeserializeError, std::string("subscribe_options JSON parse error: ") + e.what());
    }
    const bool blank = std::all_of(request.symbol.begin(), request.symbol.end(),
                                   [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
    if (blank) fail(kInvalidArgument, "subscribe_options: symbol required and non-empty");
    // The symbol goes into request URLs and stream messages.
    if (hasControlByte(request.symbol) || request.symbol.find('\x7f') != std::string::npos)
        fail(kInvalidArgument, "subscribe_options: symbol must not contain control characters");
    return request.symbol;
}

}  // namespace

extern "C" {

int32_t veltrane_tastytrade_client_new(const char* config_json, TastytradeHandle** out_handle) {
    return guarded(kInternalError, [&]() -> int32_t {
        if (!config_json || !out_handle) failSilently(kNullPointer);
        std::string_view text;
        if (checkCString(config_json, text) != TextCheck::Ok) fail(kInvalidUtf8, "config_json is not valid UTF-8");
        *out_handle = startTastytradeClient(text);
        return kOk;
    });
}

int32_t veltrane_tastytrade_client_get_status(const TastytradeHandle* handle) {
    return guarded(int32_t{-1}, [&]() -> int32_t {
        if (!handle) return -1;
        return handle->commands ? 2 : 0;
    });
}

int32_t veltrane_tastytrade_client_free(TastytradeHandle* handle) {
    return guarded(kOk, [&]() -> int32_t {
        std::unique_ptr<TastytradeHandle> owned(handle);
        if (owned) owned->shutDown();
        return kOk;
    });
}

int32_t veltrane_tastytrade_subscribe_options(TastytradeHandle* handle, const char* request_json) {
    return guarded(kInternalError, [&]() -> int32_t {
        if (!handle || !request_json) failSilently(kNullPointer);
        std::string symbol = subscribeSymbol(request_json);
        handle->queue(TastytradeSubscribe{std::move(symbol)}, "Tastytrade driver task has exited; subscribe dropped");
        return kOk;
    });
}

}  // extern "C"
