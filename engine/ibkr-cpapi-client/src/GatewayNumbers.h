// Integer readings shared by the gateway message sorter and the book.
#pragma once

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace veltrane::ibkr::detail {

// The whole text is an optional "+" or "-" and decimal digits that fit int64.
inline std::optional<int64_t> parseSignedDecimal(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    uint64_t magnitude = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
    }
    // Up to 18 digits cannot overflow; longer ones are left to from_chars.
    if (digits.size() <= 18) {
        const auto value = static_cast<int64_t>(magnitude);
        return text.front() == '-' ? -value : value;
    }
    // from_chars takes "-" but not "+".
    if (text.front() == '+') text.remove_prefix(1);
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A JSON integer (no fraction, no exponent) in the int64 range.
inline std::optional<int64_t> jsonInt64(const nlohmann::json& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<uint64_t>();
        if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return static_cast<int64_t>(number);
    }
    if (value.is_number_integer()) return value.get<int64_t>();
    return std::nullopt;
}

}  // namespace veltrane::ibkr::detail
