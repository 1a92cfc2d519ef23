/*
 * Turns expiry texts into Unix seconds and picks one implied volatility for a whole chain. Neither
 * path throws on bad input: a malformed date, an index out of range or an unusable price comes
 * back as 0, which callers must read as "no value". The volatility scan relies on rows in
 * ascending strike order for its tie rule.
 */
#include "options_chain_v2/ChainMath.h"

#include <chrono>
#include <cmath>
#include <optional>

namespace veltrane::ffi {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// An optional sign and then only digits: the year ("2025", "+025", "-001")
// and the two-character month and day ("07", "+7").
std::optional<int> parseSignedDigits(std::string_view text) {
    // Reads the first character unchecked, so the text must not be empty; the caller passes pieces
    // of four or two characters, which also keeps the magnitude far from overflow.
    const bool hasSign = text[0] == '+' || text[0] == '-';
    const std::string_view digits = hasSign ? text.substr(1) : text;
    int magnitude = 0;
    for (const char c : digits) {
        if (!isDigit(c)) return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
    }
    return text[0] == '-' ? -magnitude : magnitude;
}

}  // namespace

int64_t expiryUnixSeconds(std::string_view date) {
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') return 0;
    const auto year = parseSignedDigits(date.substr(0, 4));
    const auto month = parseSignedDigits(date.substr(5, 2));
    const auto day = parseSignedDigits(date.substr(8, 2));
    if (!year || !month || !day) return 0;
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31) return 0;
    using namespace std::chrono;
    const sys_days firstOfMonth = std::chrono::year{*year} / std::chrono::month{static_cast<unsigned>(*month)} / 1;
    // The day is added as an offset, so "2025-02-30" becomes 1 February plus 29 days, 2 March.
    const sys_days expiry = firstOfMonth + days{*day - 1};
    return static_cast<int64_t>(expiry.time_since_epoch().count()) * 86400;
}

int64_t selectedExpiryUnixSeconds(const std::vector<std::string>& expiries, int64_t selected) {
    if (selected < 0 || static_cast<uint64_t>(selected) >= expiries.size()) return 0;
    return expiryUnixSeconds(expiries[static_cast<std::size_t>(selected)]);
}

double atmImpliedVol(std::span<const OptionsChainV2Row> rowsByStrike, double underlyingPrice) {
    // Written as a negation so that a NaN price is turned away too.
    if (!(underlyingPrice > 0.0)) return 0.0;
    const OptionsChainV2Row* nearest = nullptr;
    double nearestDistance = 0.0;
    for (const OptionsChainV2Row& row : rowsByStrike) {
        const double distance = std::fabs(row.strike - underlyingPrice);
        // Strictly nearer only: on a tie the lower strike, seen first, stays.
        if (!nearest || distance < nearestDistance) {
            nearest = &row;
            nearestDistance = distance;
        }
    }
    if (!nearest) return 0.0;
    const double call = nearest->call_iv;
    const double put = nearest->put_iv;
    // A side counts as quoted only above 0: 0.20 and 0.30 give 0.25, while 0.20 and 0 give 0.20,
    // not 0.10.
    if (call > 0.0 && put > 0.0) return (call + put) * 0.5;
    if (call > 0.0) return call;
    if (put > 0.0) return put;
    return 0.0;
}

}  // namespace veltrane::ffi
