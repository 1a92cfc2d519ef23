/*
 * Checks the arguments of order commands and translates them into FIX values. Text checks throw
 * with the command and argument named, while the code, quantity and price helpers report a refusal
 * through an empty optional or false and leave the error to the caller. addPrices trusts its
 * input, so pricesAcceptable should have passed for the same order type and prices first.
 */
#include "orders/OrderArguments.h"

#include "Guard.h"
#include "Text.h"

#include <cmath>

namespace veltrane::ffi::orders {

namespace {

[[noreturn]] void refuseText(std::string_view command, std::string_view name, std::string_view reason) {
    std::string message;
    // The extra 3 covers the ": " and the " " between the parts.
    message.reserve(command.size() + name.size() + reason.size() + 3);
    message.append(command).append(": ").append(name).append(" ").append(reason);
    fail(kInvalidArgument, std::move(message));
}

// In FIX, OrdType 2 is limit, 3 is stop and 4 is stop limit, so type 4 carries both prices.
bool carriesPrice(char ordType) { return ordType == '2' || ordType == '4'; }
bool carriesStop(char ordType) { return ordType == '3' || ordType == '4'; }

bool priceAcceptable(double value, bool sent) {
    if (sent) return fix::isSendablePrice(value);
    // A price that is not sent must still be finite and not negative: a market order with price 0
    // passes, one with NaN is refused.
    return std::isfinite(value) && value >= 0.0;
}

uint64_t roundSaturating(double nonNegative) {
    const double rounded = std::round(nonNegative);
    // The limit is 2^64, the first double beyond the uint64_t range; casting it or anything larger
    // would be undefined.
    if (rounded >= 18446744073709551616.0) return UINT64_MAX;
    return static_cast<uint64_t>(rounded);
}

}  // namespace

std::string_view checkFieldText(std::string_view command, std::string_view name, const char* text,
                                Emptiness emptiness) {
    std::string_view view;
    // Printable ASCII, the usual case, is proven UTF-8 and free of control bytes in one pass.
    const bool printable = text && readPrintableAscii(text, view);
    // Failing the quick pass is no error in itself: null, non-ASCII and control bytes all land
    // here, and checkCString sorts out which texts are still readable.
    if (!printable && checkCString(text, view) != TextCheck::Ok) refuseText(command, name, "is null or not UTF-8");
    if (emptiness == Emptiness::Refused && view.empty()) refuseText(command, name, "is empty");
    if (!printable && hasControlByte(view)) refuseText(command, name, "contains a control byte");
    return view;
}

SessionTexts checkSessionTexts(std::string_view command, const char* senderCompId, const char* targetCompId,
                               const char* sendingTime, const char* transactTime) {
    SessionTexts texts;
    // Checked in this order, so with several bad arguments the first one is reported. The views
    // point into the caller's strings and must not outlive them.
    texts.senderCompId = checkFieldText(command, "sender_comp_id", senderCompId, Emptiness::Refused);
    texts.targetCompId = checkFieldText(command, "target_comp_id", targetCompId, Emptiness::Refused);
    texts.sendingTime = checkFieldText(command, "sending_time", sendingTime, Emptiness::Allowed);
    texts.transactTime = checkFieldText(command, "transact_time", transactTime, Emptiness::Allowed);
    return texts;
}

std::optional<char> fixSide(uint8_t code) {
    switch (code) {
    case 0: return '1';
    case 1: return '2';
    case 2: return '5';
    default: return std::nullopt;
    }
}

std::optional<char> fixOrdType(uint8_t code) {
    switch (code) {
    case 0: return '1';
    case 1: return '2';
    case 2: return '3';
    case 3: return '4';
    default: return std::nullopt;
    }
}

std::optional<char> fixTimeInForce(uint8_t code) {
    switch (code) {
    case 0: return '0';
    case 1: return '1';
    // Codes and FIX values part ways from here: 2 gives '3' (immediate or cancel) and 3 gives '4'
    // (fill or kill), as FIX '2' is not offered.
    case 2: return '3';
    case 3: return '4';
    default: return std::nullopt;
    }
}

std::optional<uint64_t> orderQuantity(double quantity) {
    if (!std::isfinite(quantity) || quantity <= 0.0) return std::nullopt;
    const uint64_t rounded = roundSaturating(quantity);
    // A positive quantity can still round to nothing: 0.4 becomes 0 and is refused, while 0.5
    // becomes 1.
    if (rounded < 1) return std::nullopt;
    return rounded;
}

uint64_t cancelQuantity(double quantity) {
    // Unlike orderQuantity this never refuses; a NaN, infinite or negative quantity becomes 0.
    if (!std::isfinite(quantity) || quantity < 0.0) return 0;
    return roundSaturating(quantity);
}

bool pricesAcceptable(char fixOrdType, double price, double stopPrice) {
    return priceAcceptable(price, carriesPrice(fixOrdType)) && priceAcceptable(stopPrice, carriesStop(fixOrdType));
}

void addPrices(fix::FixMessage& message, char fixOrdType, double price, double stopPrice) {
    // Tag 44 is Price and 99 is StopPx; a market order adds neither.
    if (carriesPrice(fixOrdType)) message.addPrice(44, price);
    if (carriesStop(fixOrdType)) message.addPrice(99, stopPrice);
}

}  // namespace veltrane::ffi::orders
