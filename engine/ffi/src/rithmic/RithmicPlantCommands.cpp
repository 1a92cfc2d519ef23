// Reconnect, quote subscription and bar request commands of the ticker,
// history and PnL plants (and the order plant's manual reconnect).
#include "veltrane/orders.h"

#include "Guard.h"
#include "Text.h"
#include "rithmic/PlantCommands.h"
#include "rithmic/RithmicHandle.h"
#include "veltrane/core/json/Reader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

using namespace veltrane;
using namespace veltrane::ffi::rithmic;

namespace {

struct TickerRequestJson {
    std::string symbol;
    std::string exchange;

    static constexpr std::string_view kJsonName = "TickerRequestJson";
    static constexpr auto jsonFields() {
        return std::tuple{json::required("symbol", &TickerRequestJson::symbol),
                          json::required("exchange", &TickerRequestJson::exchange)};
    }
};

struct BarRequestJson {
    std::string symbol;
    std::string exchange;
    std::string barType = "minute";
    int32_t barTypePeriod = 1;
    std::optional<int32_t> count;
    int32_t startIndex = -500;
    int32_t finishIndex = 0;

    static constexpr std::string_view kJsonName = "BarRequestJson";
    static constexpr auto jsonFields() {
        return std::tuple{json::required("symbol", &BarRequestJson::symbol),
                          json::required("exchange", &BarRequestJson::exchange),
                          json::field("bar_type", &BarRequestJson::barType),
                          json::field("bar_type_period", &BarRequestJson::barTypePeriod),
                          json::field("count", &BarRequestJson::count),
                          json::field("start_index", &BarRequestJson::startIndex),
                          json::field("finish_index", &BarRequestJson::finishIndex)};
    }
};

// Null arguments leave the last error as it was; the caller knows what it passed.
template <class Request>
Request readRequest(const RithmicHandle* handle, const char* requestJson, std::string_view operation) {
    if (!handle || !requestJson) ffi::failSilently(ffi::kNullPointer);
    std::string_view text;
    if (ffi::checkCString(requestJson, text) != ffi::TextCheck::Ok) {
        ffi::fail(ffi::kInvalidUtf8, "request_json is not valid UTF-8");
    }
    try {
        return json::read<Request>(text);
    } catch (const json::ReadError& e) {
        ffi::fail(ffi::kDeserializeError, std::string(operation) + " JSON parse error: " + e.what());
    }
}

[[noreturn]] void refuse(std::string_view operation, std::string_view message) {
    ffi::fail(ffi::kInvalidArgument, std::string(operation) + ": " + std::string(message));
}

// Symbol and exchange go out on the plant's broker stream, where a control
// byte could split or forge a message.
void checkSymbolAndExchange(std::string_view operation, std::string_view symbol, std::string_view exchange,
                            std::string_view requiredSuffix) {
    if (symbol.empty()) refuse(operation, "symbol required" + std::string(requiredSuffix));
    if (exchange.empty()) refuse(operation, "exchange required" + std::string(requiredSuffix));
    if (ffi::hasControlByte(symbol)) refuse(operation, "symbol contains a control byte");
    if (ffi::hasControlByte(exchange)) refuse(operation, "exchange contains a control byte");
}

std::optional<BarType> parseBarType(std::string_view word) {
    if (word == "second") return BarType::Second;
    if (word == "minute" || word == "min") return BarType::Minute;
    if (word == "daily" || word == "day") return BarType::Daily;
    if (word == "weekly" || word == "week") return BarType::Weekly;
    return std::nullopt;
}

RequestBars checkedBars(BarRequestJson request) {
    constexpr std::string_view kOperation = "history_request_bars";
    checkSymbolAndExchange(kOperation, request.symbol, request.exchange, " and non-empty");
    const std::optional<BarType> barType = parseBarType(request.barType);
    if (!barType) refuse(kOperation, "invalid bar_type " + request.barType);
    if (request.barTypePeriod <= 0) refuse(kOperation, "bar_type_period must be > 0");
    if (request.count && *request.count <= 0) refuse(kOperation, "count must be > 0");

    RequestBars bars;
    bars.symbol = std::move(request.symbol);
    bars.exchange = std::move(request.exchange);
    bars.barType = *barType;
    bars.barTypePeriod = request.barTypePeriod;
    // A count asks for the latest bars: that many back from now.
    bars.startIndex = request.count ? -*request.count : request.startIndex;
    bars.finishIndex = request.count ? 0 : request.finishIndex;
    return bars;
}

template <class Command>
int32_t queueReconnect(RithmicHandle* handle, PlantSlot<Command> RithmicHandle::*slot, Plant plant,
                       std::string_view droppedText) {
    return ffi::guarded(ffi::kInternalError, [&] {
        if (!handle) ffi::failSilently(ffi::kNullPointer);
        queueOnPlant(handle->*slot, plant, Command{ManualReconnect{}}, droppedText);
        return ffi::kOk;
    });
}

}  // namespace

extern "C" int32_t veltrane_rithmic_reconnect(RithmicHandle* handle) {
    return queueReconnect(handle, &RithmicHandle::order, Plant::Order,
                          "driver task has exited; manual reconnect dropped");
}

extern "C" int32_t veltrane_rithmic_pnl_reconnect(RithmicHandle* handle) {
    return queueReconnect(handle, &RithmicHandle::pnl, Plant::Pnl,
                          "PnL driver task has exited; manual reconnect dropped");
}

extern "C" int32_t veltrane_rithmic_ticker_reconnect(RithmicHandle* handle) {
    return queueReconnect(handle, &RithmicHandle::ticker, Plant::Ticker,
                          "ticker driver task has exited; reconnect dropped");
}

extern "C" int32_t veltrane_rithmic_history_reconnect(RithmicHandle* handle) {
    return queueReconnect(handle, &RithmicHandle::history, Plant::History,
                          "history driver task has exited; reconnect dropped");
}

extern "C" int32_t veltrane_rithmic_ticker_subscribe(RithmicHandle* handle, const char* request_json) {
    return ffi::guarded(ffi::kInternalError, [&] {
        auto request = readRequest<TickerRequestJson>(handle, request_json, "ticker_subscribe");
        checkSymbolAndExchange("ticker_subscribe", request.symbol, request.exchange, " and non-empty");
        queueOnPlant(handle->ticker, Plant::Ticker,
                     TickerPlantCommand{TickerSubscribe{std::move(request.symbol), std::move(request.exchange)}},
                     "ticker driver task has exited; subscribe dropped");
        return ffi::kOk;
    });
}

extern "C" int32_t veltrane_rithmic_ticker_unsubscribe(RithmicHandle* handle, const char* request_json) {
    return ffi::guarded(ffi::kInternalError, [&] {
        auto request = readRequest<TickerRequestJson>(handle, request_json, "ticker_unsubscribe");
        checkSymbolAndExchange("ticker_unsubscribe", request.symbol, request.exchange, "");
        queueOnPlant(handle->ticker, Plant::Ticker,
                     TickerPlantCommand{TickerUnsubscribe{std::move(request.symbol), std::move(request.exchange)}},
                     "ticker driver task has exited; unsubscribe dropped");
        return ffi::kOk;
    });
}

extern "C" int32_t veltrane_rithmic_history_request_bars(RithmicHandle* handle, const char* request_json) {
    return ffi::guarded(ffi::kInternalError, [&] {
        auto request = readRequest<BarRequestJson>(handle, request_json, "history_request_bars");
        queueOnPlant(handle->history, Plant::History, HistoryPlantCommand{checkedBars(std::move(request))},
                     "history driver task has exited; bar request dropped");
        return ffi::kOk;
    });
}
