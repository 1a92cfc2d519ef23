// Checks and FIX values shared by the FIX order, modify and cancel commands.
#pragma once

#include "fix/FixMessage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veltrane::ffi::orders {

enum class Emptiness { Allowed, Refused };

// The text, or a throw with "<command>: <name> is null or not UTF-8",
// "... is empty" or "... contains a control byte". Every checked text ends up
// as a FIX field value, where a control byte would split the field.
std::string_view checkFieldText(std::string_view command, std::string_view name, const char* text,
                                Emptiness emptiness);

// Sender, target, sending time and transact time, checked in that order.
struct SessionTexts {
    std::string_view senderCompId;
    std::string_view targetCompId;
    std::string_view sendingTime;
    std::string_view transactTime;

    fix::FixHeader header(uint64_t msgSeqNum) const {
        return {senderCompId, targetCompId, msgSeqNum, sendingTime};
    }
};
SessionTexts checkSessionTexts(std::string_view command, const char* senderCompId, const char* targetCompId,
                               const char* sendingTime, const char* transactTime);

// FIX values of the engine's numeric codes; nullopt for a code it does not know.
std::optional<char> fixSide(uint8_t code);
std::optional<char> fixOrdType(uint8_t code);
std::optional<char> fixTimeInForce(uint8_t code);

// OrderQty: rounded half away from zero, saturating; nullopt unless a finite
// quantity rounds to at least 1.
std::optional<uint64_t> orderQuantity(double quantity);
// A cancel's OrderQty is informational: a quantity that is not a finite
// number of at least 0 is written as 0.
uint64_t cancelQuantity(double quantity);

// A price the order type sends must be finite and above 0 (never a limit or
// stop at 0); one it does not send must still be finite and not negative.
bool pricesAcceptable(char fixOrdType, double price, double stopPrice);
// Adds Price and StopPx as the order type carries them.
void addPrices(fix::FixMessage& message, char fixOrdType, double price, double stopPrice);

}  // namespace veltrane::ffi::orders
