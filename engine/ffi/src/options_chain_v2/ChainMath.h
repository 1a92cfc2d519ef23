// The two figures the options-chain result derives rather than copies.
#pragma once

#include "veltrane/options_chain_v2.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane::ffi {

// 00:00 UTC of a "YYYY-MM-DD" date in Unix seconds; 0 when the text is not
// such a date. A day past the month's end runs on into the next month.
int64_t expiryUnixSeconds(std::string_view date);

// The selected expiry, or 0 when the index is out of range or the text is
// not a date.
int64_t selectedExpiryUnixSeconds(const std::vector<std::string>& expiries, int64_t selected);

// Implied volatility of the row nearest the underlying price (the lower
// strike on a tie), averaging call and put where both are quoted; 0 when
// the price is not above 0 or neither side has a volatility.
double atmImpliedVol(std::span<const OptionsChainV2Row> rowsByStrike, double underlyingPrice);

}  // namespace veltrane::ffi
