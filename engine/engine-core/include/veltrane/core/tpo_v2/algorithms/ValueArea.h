// Value area: the rows around a point of control that hold a target share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace veltrane::core::tpo_v2 {

// Share of volume, and of TPOs, that a value area holds.
inline constexpr double kValueAreaShare = 0.7;

struct ValueAreaRange {
    std::size_t low = 0;   // index of the lowest row inside
    std::size_t high = 0;  // index of the highest row inside

    bool operator==(const ValueAreaRange&) const = default;
};

// Grows from `poc` two rows at a time towards the side whose next two rows
// hold more (up on ties) until the sum reaches `target`. Sums saturate.
// Empty `values` gives {0, 0}; `poc` past the end is taken as the last row.
ValueAreaRange expand_value_area(std::span<const uint64_t> values, std::size_t poc, uint64_t target) noexcept;

}  // namespace veltrane::core::tpo_v2
