// The C functions of the tastytrade client (veltrane/brokers.h).
#include "veltrane/brokers.h"

#include "Guard.h"
#include "Text.h"
#include "tastytrade/TastytradeHandle.h"
#include "veltrane/core/json/Reader.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <string_view>

using namespace veltrane;
using namespace veltrane::ffi;

namespace {

constexpr std::string_view kSymbolRequired = "subscribe_options: symbol required and non-empty";

// Any one JSON value passes the parse; only an object whose "symbol" is a
// non-empty text names a symbol. The symbol goes on exactly as written.
std::string subscribeSymbol(const char* requestJson) {
    std::string_view text;
    if (checkCString(requestJson, text) != TextCheck::Ok) fail(kInvalidUtf8, "request_json is not valid UTF-8");
    try {
        json::read<json::RawValue>(text);
    } catch (const json::ReadError& e) {
        fail(kDeserializeError, std::string("subscribe_options JSON parse error: ") + e.what());
    }
    const nlohmann::json request = nlohmann::json::parse(text, nullptr, false);
    if (!request.is_object()) fail(kInvalidArgument, std::string(kSymbolRequired));
    const auto member = request.find("symbol");
    if (member == request.end() || !member->is_string()) fail(kInvalidArgument, std::string(kSymbolRequired));
    std::string symbol = member->get<std::string>();
    if (symbol.empty()) fail(kInvalidArgument, std::string(kSymbolRequired));
    // The symbol goes into request URLs and stream messages.
    if (hasControlByte(symbol) || symbol.find('\x7f') != std::string::npos)
        fail(kInvalidArgument, "subscribe_options: symbol must not contain control characters");
    return symbol;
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

int32_t veltrane_tastytrade_subscribe_account(TastytradeHandle* handle) {
    return guarded(kInternalError, [&]() -> int32_t {
        if (!handle) failSilently(kNullPointer);
        handle->startAccount();
        return kOk;
    });
}

}  // extern "C"
