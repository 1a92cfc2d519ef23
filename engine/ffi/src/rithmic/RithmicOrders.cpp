/*
 * Takes submit, modify and cancel requests as JSON from C callers, checks them and puts them on
 * the order plant's queue. Each of these exports reads the text into a record, runs the checks for
 * its command, moves the members across and queues the result, so a refused request never reaches
 * the queue. A failing step leaves through the guard around the export, which turns it into the
 * return code. Ok therefore means queued, not accepted by the broker. The status export stands
 * apart: it only reads a plant's cell.
 */
#include "veltrane/orders.h"

#include "Guard.h"
#include "Text.h"
#include "records/OrderCommandJson.h"
#include "rithmic/OrderPlantCommand.h"
#include "rithmic/RithmicHandle.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

using namespace veltrane;
using namespace veltrane::ffi::rithmic;
using veltrane::ffi::CancelOrderJson;
using veltrane::ffi::ModifyOrderJson;
using veltrane::ffi::SubmitOrderJson;

namespace {

// The array form must give every member: the shared reader lets trailing
// optional ones go missing, these records do not. Called only for a document
// the reader accepted or refused for its length, so the element count is the
// whole story.
template <class Request>
void requireEveryArrayValue(std::string_view text) {
    // Counted from the record's field list at compile time, so a field added there is required
    // here without a change.
    constexpr std::size_t kMembers = std::tuple_size_v<decltype(Request::jsonFields())>;
    json::Reader r(text);
    // An object names its members, so only the array form needs counting.
    if (r.peek() != '[') return;
    r.enterNested();
    r.eat();
    bool first = true;
    std::size_t count = 0;
    while (r.hasNextElement(first)) {
        // Stops at the first surplus value without an error of its own. For a record of four
        // members, three values end the loop with count 3 and fail below, while five return here
        // and leave the verdict to the reader.
        if (count == kMembers) return;
        r.skipValue();
        ++count;
    }
    if (count == kMembers) return;
    r.eat();  // the closing bracket counts as read
    json::detail::failInvalidLength(r, count, Request::kJsonName, kMembers);
}

// The length refusal is recognised only by how its text starts. If the reader's wording changed,
// short arrays would be reported with the reader's count instead of the number of values given.
bool isLengthFailure(const json::ReadError& e) { return std::string_view(e.what()).starts_with("invalid length "); }

template <class Request>
Request readRecord(std::string_view text) {
    try {
        // The full read comes first: it settles syntax and types, so the count afterwards only has
        // to skip over values.
        Request request = json::read<Request>(text);
        requireEveryArrayValue<Request>(text);
        return request;
    } catch (const json::ReadError& e) {
        // The reader names a short array by the member it stopped at; report the values given.
        if (isLengthFailure(e)) requireEveryArrayValue<Request>(text);
        // Reached for every read error that is not about length, and for a length error where the
        // recount finds enough values, such as an array that is too long.
        throw;
    }
}

// Null arguments leave the last error as it was; the caller knows what it passed.
template <class Request>
Request readOrderRequest(RithmicHandle* handle, const char* requestJson, std::string_view operation) {
    // The order exports dereference the handle only after this function has returned, so this is
    // their null check too.
    if (!handle || !requestJson) ffi::failSilently(ffi::kNullPointer);
    std::string_view text;
    if (ffi::checkCString(requestJson, text) != ffi::TextCheck::Ok) {
        ffi::fail(ffi::kInvalidUtf8, "request_json is not valid UTF-8");
    }
    try {
        return readRecord<Request>(text);
    } catch (const json::ReadError& e) {
        ffi::fail(ffi::kDeserializeError, std::string(operation) + " JSON parse error: " + e.what());
    }
}

// Gives the common form of a refusal, for example "submit_order validation: quantity must be > 0".
[[noreturn]] void refuseOrder(std::string_view operation, std::string_view message) {
    ffi::fail(ffi::kInvalidArgument, std::string(operation) + " validation: " + std::string(message));
}

// Unwraps a parsed word or refuses the request and quotes the word: with what "side" and word
// "up", an empty result reads "invalid side: up" after the operation's prefix.
template <class Value>
Value require(std::optional<Value> parsed, std::string_view operation, std::string_view what, std::string_view word) {
    if (!parsed) refuseOrder(operation, std::string("invalid ") + std::string(what) + ": " + std::string(word));
    return *parsed;
}

// The price members an order type needs; `prefix` is "" for a new order and
// "modify to " for a change. Market needs none.
void checkRequiredPrices(std::string_view operation, std::string_view prefix, OrderType type, bool hasPrice,
                         bool hasTrigger) {
    const std::string name(orderTypeName(type));
    // Only missing prices are refused. A Limit order that also has a trigger price passes, and
    // both values travel on in the command.
    switch (type) {
    case OrderType::Market:
        return;
    case OrderType::StopLimit:
        if (!hasPrice || !hasTrigger) refuseOrder(operation, std::string(prefix) + name + " requires both price and trigger_price");
        return;
    case OrderType::StopMarket:
    case OrderType::MarketIfTouched:
        if (!hasTrigger) refuseOrder(operation, std::string(prefix) + name + " requires trigger_price");
        return;
    case OrderType::Limit:
    case OrderType::LimitIfTouched:
        if (!hasPrice) refuseOrder(operation, std::string(prefix) + name + " requires price");
        return;
    }
}

// An absent trailing_stop counts as false, so trail_by_ticks alone passes; only true without ticks
// is refused.
void checkTrailing(std::string_view operation, std::optional<bool> trailingStop, std::optional<int32_t> trailByTicks) {
    if (trailingStop.value_or(false) && !trailByTicks) refuseOrder(operation, "trailing_stop=true requires trail_by_ticks");
}

void checkQuantity(std::string_view operation, int32_t quantity) {
    if (quantity < 1) refuseOrder(operation, "quantity must be > 0");
}

// Both members are views, so the strings they name must stay unmoved until the check has run.
struct NamedText {
    std::string_view member;
    std::string_view text;
};

// After the request's own checks: these texts go out on the plant's broker
// stream, where a control byte could split or forge a message.
void checkNoControlBytes(std::string_view operation, std::initializer_list<NamedText> texts) {
    // The first offending text in list order is the one named in the refusal.
    for (const NamedText& t : texts) {
        if (ffi::hasControlByte(t.text)) refuseOrder(operation, std::string(t.member) + " contains a control byte");
    }
}

SubmitOrder checkedSubmit(SubmitOrderJson request) {
    constexpr std::string_view kOperation = "submit_order";
    SubmitOrder order;
    // The order of the checks decides which message a request with several mistakes gets: the
    // three words first, then prices, trailing, quantity and control bytes.
    order.side = require(parseOrderSide(request.side), kOperation, "side", request.side);
    order.orderType = require(parseOrderType(request.orderType), kOperation, "order_type", request.orderType);
    order.timeInForce =
        require(parseTimeInForce(request.timeInForce), kOperation, "time_in_force", request.timeInForce);
    const bool hasPrice = request.price.has_value();
    const bool hasTrigger = request.triggerPrice.has_value();
    // Only a new Market order is refused for surplus prices; checkedModify passes them on with the
    // change.
    if (order.orderType == OrderType::Market && (hasPrice || hasTrigger)) {
        refuseOrder(kOperation, "Market orders must not carry price or trigger_price");
    }
    checkRequiredPrices(kOperation, "", order.orderType, hasPrice, hasTrigger);
    checkTrailing(kOperation, request.trailingStop, request.trailByTicks);
    checkQuantity(kOperation, request.quantity);
    // value_or makes a temporary string that lives until this call ends, which is just long enough
    // for the view in the list. An absent trade_route is checked as an empty text.
    checkNoControlBytes(kOperation, {{"symbol", request.symbol},
                                     {"exchange", request.exchange},
                                     {"account_id", request.accountId},
                                     {"fcm_id", request.fcmId},
                                     {"ib_id", request.ibId},
                                     {"trade_route", request.tradeRoute.value_or(std::string())},
                                     {"user_tag", request.userTag}});

    // Moving starts only after the last check, because the checks look at these strings and the
    // refusals quote them.
    order.symbol = std::move(request.symbol);
    order.exchange = std::move(request.exchange);
    order.accountId = std::move(request.accountId);
    order.fcmId = std::move(request.fcmId);
    order.ibId = std::move(request.ibId);
    order.userTag = std::move(request.userTag);
    order.tradeRoute = std::move(request.tradeRoute);
    order.quantity = request.quantity;
    order.price = request.price;
    order.triggerPrice = request.triggerPrice;
    order.trailingStop = request.trailingStop;
    order.trailByTicks = request.trailByTicks;
    return order;
}

// Quantity before the trailing check here, the reverse of a new order.
ModifyOrder checkedModify(ModifyOrderJson request) {
    constexpr std::string_view kOperation = "modify_order";
    ModifyOrder order;
    // A change has no side or time_in_force to parse; the order it applies to is named by
    // basket_id.
    order.orderType = require(parseOrderType(request.orderType), kOperation, "order_type", request.orderType);
    checkRequiredPrices(kOperation, "modify to ", order.orderType, request.price.has_value(),
                        request.triggerPrice.has_value());
    checkQuantity(kOperation, request.quantity);
    checkTrailing(kOperation, request.trailingStop, request.trailByTicks);
    checkNoControlBytes(kOperation, {{"basket_id", request.basketId},
                                     {"symbol", request.symbol},
                                     {"exchange", request.exchange},
                                     {"fcm_id", request.fcmId},
                                     {"ib_id", request.ibId},
                                     {"account_id", request.accountId}});

    order.basketId = std::move(request.basketId);
    order.symbol = std::move(request.symbol);
    order.exchange = std::move(request.exchange);
    order.fcmId = std::move(request.fcmId);
    order.ibId = std::move(request.ibId);
    order.accountId = std::move(request.accountId);
    order.quantity = request.quantity;
    order.price = request.price;
    order.triggerPrice = request.triggerPrice;
    order.trailingStop = request.trailingStop;
    order.trailByTicks = request.trailByTicks;
    return order;
}

CancelOrder checkedCancel(CancelOrderJson request) {
    checkNoControlBytes("cancel_order", {{"basket_id", request.basketId},
                                         {"fcm_id", request.fcmId},
                                         {"ib_id", request.ibId},
                                         {"account_id", request.accountId}});
    // The values are matched by position alone. Keep them in step with CancelOrder's members,
    // since two swapped texts would still compile.
    return CancelOrder{std::move(request.basketId), std::move(request.fcmId), std::move(request.ibId),
                       std::move(request.accountId)};
}

}  // namespace

extern "C" int32_t veltrane_rithmic_submit_order(RithmicHandle* handle, const char* request_json) {
    return ffi::guarded(ffi::kInternalError, [&] {
        auto request = readOrderRequest<ffi::SubmitOrderJson>(handle, request_json, "submit_order");
        // The argument is checked before the queue is looked at, so after shutDown a malformed
        // order is still reported as malformed and only a valid one as refused by the plant.
        handle->queueOrderCommand(checkedSubmit(std::move(request)), "driver task has exited; submit dropped");
        return ffi::kOk;
    });
}

extern "C" int32_t veltrane_rithmic_modify_order(RithmicHandle* handle, const char* request_json) {
    return ffi::guarded(ffi::kInternalError, [&] {
        auto request = readOrderRequest<ffi::ModifyOrderJson>(handle, request_json, "modify_order");
        handle->queueOrderCommand(checkedModify(std::move(request)), "driver task has exited; modify dropped");
        return ffi::kOk;
    });
}

extern "C" int32_t veltrane_rithmic_cancel_order(RithmicHandle* handle, const char* request_json) {
    return ffi::guarded(ffi::kInternalError, [&] {
        auto request = readOrderRequest<ffi::CancelOrderJson>(handle, request_json, "cancel_order");
        handle->queueOrderCommand(checkedCancel(std::move(request)), "driver task has exited; cancel dropped");
        return ffi::kOk;
    });
}

// Returns -1 for a null handle, 0 for connected or logged in, 1 for reconnecting, 2 for
// disconnected, and 3 for an unknown plant number or a plant without a cell.
extern "C" int32_t veltrane_rithmic_get_plant_status(const RithmicHandle* handle, int32_t plant) {
    // No path stores a last error; a fault reads as "no such plant".
    return ffi::guarded(int32_t{3}, [&]() -> int32_t {
        if (!handle) return -1;
        // shutDown releases only the sender, so the order plant's state can still be read
        // afterwards.
        const PlantStatusCell* cell = handle->statusCell(plant);
        if (!cell) return 3;
        return plantStatusCode(cell->read());
    });
}
