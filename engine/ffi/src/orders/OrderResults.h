// Result records of the FIX order commands. Each record and the bytes it
// points to are one engine allocation, so its free function releases one block.
#pragma once

#include "veltrane/orders.h"

#include "fix/FixMessage.h"

#include <cstdint>
#include <string_view>

namespace veltrane::ffi::orders {

inline constexpr uint8_t kStatusEncoded = 0;
inline constexpr uint8_t kStatusUnknownOrder = 1;
inline constexpr uint8_t kStatusRefused = 2;  // submit: codes or amounts; modify and cancel: final order or codes
inline constexpr uint8_t kStatusBadAmount = 3;  // modify: quantity or price

SubmitResultRecord* newSubmitRefusal(uint8_t status);
SubmitResultRecord* newSubmitResult(uint64_t msgSeqNum, const fix::FixMessage& message, std::string_view clOrdId);

CommandResultRecord* newCommandRefusal(uint8_t status);
CommandResultRecord* newCommandResult(uint64_t msgSeqNum, const fix::FixMessage& message);

}  // namespace veltrane::ffi::orders
