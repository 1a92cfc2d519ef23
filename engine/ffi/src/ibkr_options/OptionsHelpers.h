// Pure helpers of the IBKR options driver: the option month, the strike
// window around the money, expiry texts and snapshot field values.
#pragma once

#include "events/OptionChainPayload.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace veltrane::ffi {

// "FEB25": the New York date's month when its day is 14 or less, else the
// next month (December rolls over to January of the next year).
std::string options_month_code(std::chrono::system_clock::time_point now);
std::string options_month_code();
// The same month code under the chain helpers' name for it.
inline std::string front_month_code(std::chrono::system_clock::time_point now) { return options_month_code(now); }
inline std::string front_month_code() { return options_month_code(); }

// Finite strikes above 0, ascending; the strike nearest to `price` (the
// lowest of equally near ones; the lowest strike for a NaN price) with up to
// `halfWidth` strikes either side. Duplicates stay.
std::vector<double> atm_strike_window(const std::vector<double>& strikes, double price, std::size_t halfWidth);

// "20250117" -> "2025-01-17"; any other text unchanged.
std::string format_expiry_date(std::string_view text);
inline std::string normalize_expiry(std::string_view text) { return format_expiry_date(text); }

// The middle of the finite positive call and put strikes (the upper of two
// middles); 0 when there is none.
double estimate_atm_price(const std::vector<double>& calls, const std::vector<double>& puts);

// One member of a snapshot record, as far as the value rules care.
struct SnapshotField {
    enum class Kind : uint8_t { Number, Text, Other };
    Kind kind = Kind::Other;
    double number = 0.0;
    std::string text;
};

// One object of a snapshot answer: its members by key.
struct SnapshotRecord {
    std::vector<std::pair<std::string, SnapshotField>> members;  // later duplicates replace earlier ones
    const SnapshotField* find(std::string_view key) const;
};

// The objects of a snapshot array by their integer `conid`; the later of two
// records for one conid wins. Anything that is not an array gives no records.
using SnapshotIndex = std::unordered_map<int64_t, SnapshotRecord>;
SnapshotIndex index_snapshot(std::string_view answer);

// Parses one JSON object (any other text gives an empty record).
SnapshotRecord parse_snapshot_record(std::string_view object);
// The first element of an array answer when it is an object, whatever conid
// it names; otherwise an empty record.
SnapshotRecord first_snapshot_record(std::string_view answer);

// The member keyed by the field id in decimal: a number is its value; a text
// keeps only digits, "-" and "." and is read whole as a decimal number.
// Nothing for an absent member, another type or an unreadable (or
// non-finite) rest.
std::optional<double> snapshot_field(const SnapshotRecord& record, int32_t field);

// snapshot_field with 0 for nothing: what a chain row shows.
double snapshot_number(const SnapshotRecord& record, uint16_t field);

// Volume: as snapshot_number, but a text ending in K or M is scaled
// ("1.2K" -> 1200, "3M" -> 3000000).
double snapshot_volume(const SnapshotRecord& record, uint16_t field);

// whole_number and percent_value, shared with the tastytrade chain, live beside
// the chain payload.

}  // namespace veltrane::ffi
