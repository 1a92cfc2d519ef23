// Time-price opportunity profile: which periods of a session touched each price row.
#pragma once

#include "veltrane/core/tpo_v2/Candle.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

namespace veltrane::core::tpo_v2 {

// Periods past this one (26 hours at 30 minutes) add no TPOs.
inline constexpr int64_t kMaxTpoPeriod = 51;
// A candle spanning more rows than this is skipped: one bad high would otherwise
// create billions of rows.
inline constexpr uint64_t kMaxTpoRowsPerCandle = 100000;
// A whole profile holding more rows than this is refused: wide candles at
// different prices would otherwise pile up millions of rows between them.
inline constexpr std::size_t kMaxTpoRowsPerProfile = 100000;

// Thrown by build_tpo_profile when the candles together span more than
// kMaxTpoRowsPerProfile rows.
class TpoRowLimitError : public std::length_error {
public:
    TpoRowLimitError();
};

struct TpoRow {
    int64_t row = 0;
    uint64_t periods = 0;  // bit p set when period p touched the row
    uint32_t count = 0;    // set bits
    uint8_t single_print = 0;
};

struct TpoProfile {
    std::vector<TpoRow> rows;  // ascending by row, never empty
    uint32_t period_count = 0;
    uint64_t total = 0;        // sum of counts
    std::size_t tpoc_index = 0;
    std::size_t val_index = 0;  // value-area low
    std::size_t vah_index = 0;  // value-area high
    uint32_t max_count = 0;
};

// None without a positive tick size, candles, a period of at least 1 s, or any row.
// Throws TpoRowLimitError past kMaxTpoRowsPerProfile rows.
std::optional<TpoProfile> build_tpo_profile(std::span<const Candle> candles, double tick_size, int64_t period_s);

}  // namespace veltrane::core::tpo_v2
