/*
 * Encodes an order submit, modify or cancel as a FIX message (types D, G and F) and returns it in
 * a newly allocated record. Each command first checks its texts, where bad input throws, then
 * turns codes and amounts into FIX values, where bad input yields a record with a refusal status,
 * and only then builds the message. Modify and cancel consult the current-orders list between
 * those two steps. Nothing is kept between calls: the caller supplies the times and the sequence
 * number, and that number goes into the header, the client order id and the record.
 */
#include "veltrane/orders.h"

#include "Guard.h"
#include "orders/CurrentOrders.h"
#include "orders/OrderArguments.h"
#include "orders/OrderResults.h"

#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

using namespace veltrane;
using namespace veltrane::ffi::orders;
using ffi::fix::FixMessage;

namespace {

// The largest 64-bit value has 20 digits, so the conversion always fits the 24-byte buffer and its
// error code needs no check. to_chars writes no terminator, which is why the length comes from
// result.ptr.
std::string decimal(uint64_t value) {
    std::array<char, 24> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

// "veltrane-" and the sequence number, zero-padded to at least six digits.
std::string submitClOrdId(uint64_t msgSeqNum) {
    constexpr std::size_t kMinDigits = 6;
    const std::string digits = decimal(msgSeqNum);
    std::string id = "veltrane-";
    // The test also protects the unsigned subtraction, which would wrap for longer numbers. 42
    // gives "veltrane-000042", while 1234567 already has seven digits and gives
    // "veltrane-1234567".
    if (digits.size() < kMinDigits) id.append(kMinDigits - digits.size(), '0');
    return id + digits;
}

// "<prefix>-<order id>-<sequence number>" for a request on an existing order.
std::string followUpClOrdId(std::string_view prefix, std::string_view orderId, uint64_t msgSeqNum) {
    std::string id;
    // The extra 24 bytes cover the two hyphens and up to 20 digits, so the appends do not
    // reallocate.
    id.reserve(prefix.size() + orderId.size() + 24);
    id.append(prefix).append("-").append(orderId).append("-").append(decimal(msgSeqNum));
    return id;
}

// The refusal the current-orders list gives, if any.
std::optional<uint8_t> currentOrdersRefusal(std::optional<std::string_view> currentOrders, std::string_view orderId) {
    // Without a list there is nothing to check the order against, so the request goes ahead. This
    // differs from a list that lacks the order, which refuses it.
    if (!currentOrders) return std::nullopt;
    switch (lookUpOrder(*currentOrders, orderId)) {
    case OrderState::Unknown: return kStatusUnknownOrder;
    case OrderState::Final: return kStatusRefused;
    case OrderState::Live: return std::nullopt;
    }
    return std::nullopt;
}

// Holds views, not copies: the texts belong to the caller and must outlive the target, which holds
// here because it lives only within one command call.
struct OrderTarget {
    std::string_view orderId;
    std::string_view symbol;
    SessionTexts session;
    std::optional<std::string_view> currentOrders;
};

// Runs the text checks that modify and cancel share. Since a failed check throws, their order
// decides which argument is named when several are bad: order id, symbol, session texts, then the
// list.
OrderTarget checkOrderTarget(std::string_view command, const char* orderId, const char* symbol,
                             const char* senderCompId, const char* targetCompId, const char* sendingTime,
                             const char* transactTime, const char* currentOrdersJson) {
    OrderTarget target;
    target.orderId = checkFieldText(command, "order_id", orderId, Emptiness::Refused);
    target.symbol = checkFieldText(command, "symbol", symbol, Emptiness::Refused);
    target.session = checkSessionTexts(command, senderCompId, targetCompId, sendingTime, transactTime);
    target.currentOrders = checkCurrentOrders(command, currentOrdersJson);
    return target;
}

}  // namespace

extern "C" SubmitResultRecord* veltrane_submit_order(const char* symbol, uint8_t side, double quantity, double price,
                                                     double stop_price, uint8_t order_type, uint8_t time_in_force,
                                                     uint64_t msg_seq_num, const char* sender_comp_id,
                                                     const char* target_comp_id, const char* sending_time,
                                                     const char* transact_time) {
    // The text checks report by throwing, so the whole body runs inside guarded, which is handed a
    // null record of the command's return type.
    return ffi::guarded(static_cast<SubmitResultRecord*>(nullptr), [&] {
        constexpr std::string_view kCommand = "submit_order";
        const std::string_view sym = checkFieldText(kCommand, "symbol", symbol, Emptiness::Refused);
        const SessionTexts session =
            checkSessionTexts(kCommand, sender_comp_id, target_comp_id, sending_time, transact_time);

        const std::optional<char> fixSideValue = fixSide(side);
        const std::optional<char> ordType = fixOrdType(order_type);
        const std::optional<char> timeInForce = fixTimeInForce(time_in_force);
        // An unknown code is answered with a refusal record, not a throw. This must come before
        // the optionals are dereferenced below.
        if (!fixSideValue || !ordType || !timeInForce) return newSubmitRefusal(kStatusRefused);
        const std::optional<uint64_t> orderQty = orderQuantity(quantity);
        // The price check needs the decoded order type, because that decides which of the two
        // prices must be above 0. A quantity of 0.4 rounds to 0 and is refused, while 2.5 is sent
        // as 3.
        if (!orderQty || !pricesAcceptable(*ordType, price, stop_price)) return newSubmitRefusal(kStatusRefused);

        // Built once and used twice, so that tag 11 in the message and the id in the record cannot
        // differ.
        const std::string clOrdId = submitClOrdId(msg_seq_num);
        FixMessage message('D', session.header(msg_seq_num));
        message.add(11, clOrdId).add(55, sym).add(54, *fixSideValue).add(38, *orderQty).add(40, *ordType);
        // The prices go between OrdType (40) and TimeInForce (59), and which of them are written
        // depends on the order type.
        addPrices(message, *ordType, price, stop_price);
        message.add(59, *timeInForce).add(60, session.transactTime);
        return newSubmitResult(msg_seq_num, message, clOrdId);
    });
}

extern "C" CommandResultRecord* veltrane_modify_order(const char* order_id, const char* symbol, uint8_t side,
                                                      double quantity, double price, double stop_price,
                                                      uint8_t order_type, uint64_t msg_seq_num,
                                                      const char* sender_comp_id, const char* target_comp_id,
                                                      const char* sending_time, const char* transact_time,
                                                      const char* current_orders_json) {
    return ffi::guarded(static_cast<CommandResultRecord*>(nullptr), [&] {
        const OrderTarget target = checkOrderTarget("modify_order", order_id, symbol, sender_comp_id, target_comp_id,
                                                    sending_time, transact_time, current_orders_json);
        // Comes before the code and amount checks, so an order missing from the list reports
        // kStatusUnknownOrder even when its side or quantity is bad too.
        if (const auto refusal = currentOrdersRefusal(target.currentOrders, target.orderId)) {
            return newCommandRefusal(*refusal);
        }
        const std::optional<char> fixSideValue = fixSide(side);
        const std::optional<char> ordType = fixOrdType(order_type);
        if (!fixSideValue || !ordType) return newCommandRefusal(kStatusRefused);
        const std::optional<uint64_t> orderQty = orderQuantity(quantity);
        // Unlike submit, which answers kStatusRefused for both, modify tells a bad amount apart
        // from a bad code.
        if (!orderQty || !pricesAcceptable(*ordType, price, stop_price)) return newCommandRefusal(kStatusBadAmount);

        FixMessage message('G', target.session.header(msg_seq_num));
        // The replace gets an id of its own in tag 11, and tag 41 names the order it changes.
        // Order "A1" with sequence number 7 gives "rep-A1-7"; this number is not zero-padded.
        message.add(11, followUpClOrdId("rep", target.orderId, msg_seq_num)).add(41, target.orderId);
        message.add(55, target.symbol).add(54, *fixSideValue).add(38, *orderQty).add(40, *ordType);
        addPrices(message, *ordType, price, stop_price);
        message.add(59, '0').add(60, target.session.transactTime);
        return newCommandResult(msg_seq_num, message);
    });
}

extern "C" CommandResultRecord* veltrane_cancel_order(const char* order_id, const char* symbol, uint8_t side,
                                                      double quantity, uint64_t msg_seq_num,
                                                      const char* sender_comp_id, const char* target_comp_id,
                                                      const char* sending_time, const char* transact_time,
                                                      const char* current_orders_json) {
    return ffi::guarded(static_cast<CommandResultRecord*>(nullptr), [&] {
        const OrderTarget target = checkOrderTarget("cancel_order", order_id, symbol, sender_comp_id, target_comp_id,
                                                    sending_time, transact_time, current_orders_json);
        if (const auto refusal = currentOrdersRefusal(target.currentOrders, target.orderId)) {
            return newCommandRefusal(*refusal);
        }
        const std::optional<char> fixSideValue = fixSide(side);
        // Side is the only code a cancel carries, so no order type or price is checked here.
        if (!fixSideValue) return newCommandRefusal(kStatusRefused);

        FixMessage message('F', target.session.header(msg_seq_num));
        message.add(11, followUpClOrdId("cxl", target.orderId, msg_seq_num)).add(41, target.orderId);
        // The quantity can never refuse a cancel: NaN, for instance, is written as 0 and the
        // message still goes out.
        message.add(55, target.symbol).add(54, *fixSideValue).add(38, cancelQuantity(quantity));
        message.add(60, target.session.transactTime);
        return newCommandResult(msg_seq_num, message);
    });
}
