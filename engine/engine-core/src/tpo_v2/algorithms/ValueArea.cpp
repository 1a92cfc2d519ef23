/*
 * Grows a range of rows outward from a given one until its counts reach the target or it covers
 * all rows. Each step compares the sums of the next two rows above and below and extends toward
 * the larger; an edge forces the other way.
 */
#include "veltrane/core/tpo_v2/algorithms/ValueArea.h"

#include "tpo_v2/Saturating.h"

#include <algorithm>

namespace veltrane::core::tpo_v2 {

namespace {

// A row past either end counts 0.
uint64_t above(std::span<const uint64_t> v, std::size_t hi, std::size_t k) noexcept {
    return hi + k < v.size() ? v[hi + k] : 0;
}
uint64_t below(std::span<const uint64_t> v, std::size_t lo, std::size_t k) noexcept { return lo >= k ? v[lo - k] : 0; }

}  // namespace

ValueAreaRange expand_value_area(std::span<const uint64_t> v, std::size_t poc, uint64_t target) noexcept {
    const std::size_t n = v.size();
    if (n == 0) return {};
    std::size_t lo = std::min(poc, n - 1);
    std::size_t hi = lo;
    uint64_t sum = v[lo];
    while (sum < target) {
        if (lo == 0 && hi >= n - 1) break;
        const uint64_t abovePair = addSaturating(above(v, hi, 1), above(v, hi, 2));
        const uint64_t belowPair = addSaturating(below(v, lo, 1), below(v, lo, 2));
        // A tie goes up. With counts 1, 4, 10, 3, 2, start 2 and target 14, both pairs sum to 5,
        // so the range takes 3 and then 2, reaching 15 at indexes 2 to 4.
        const bool goDown = hi >= n - 1 || (lo > 0 && abovePair < belowPair);
        if (goDown) {
            sum = addSaturating(sum, v[lo - 1]);
            if (lo >= 2 && sum < target && v[lo - 2] != 0) {
                sum = addSaturating(sum, v[lo - 2]);
                lo -= 2;
            } else {
                lo -= 1;
            }
        } else {
            sum = addSaturating(sum, v[hi + 1]);
            if (hi + 2 < n && sum < target && v[hi + 2] != 0) {
                sum = addSaturating(sum, v[hi + 2]);
                hi += 2;
            } else {
                hi += 1;
            }
        }
    }
    return {lo, hi};
}

}  // namespace veltrane::core::tpo_v2
