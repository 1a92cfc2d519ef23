// Alerts, orders and positions results end with the same owned-rows tail at
// the same offset, so veltrane_alerts_v2_free releases any of the three.
// Building each of them through newRowsResult keeps that true: a record whose
// tail moved fails to compile instead of corrupting the heap at release.
#pragma once

#include "Memory.h"
#include "EngineArray.h"
#include "veltrane/alerts_v2.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace veltrane::ffi {

inline constexpr std::size_t kOwnedRowsOffset = offsetof(AlertsV2Result, engine_private);

// A copy of `summary` in engine memory that owns `rows`. On failure nothing
// stays allocated.
template <class Result, class Row>
Result* newRowsResult(const Result& summary, EngineArray<Row> rows) {
    static_assert(std::is_standard_layout_v<Result> && std::is_trivially_destructible_v<Result>);
    static_assert(std::is_same_v<decltype(Result::engine_private), VeltraneOwnedRows>);
    static_assert(offsetof(Result, engine_private) == kOwnedRowsOffset);
    static_assert(std::is_same_v<decltype(Result::rows), const Row*>);
    auto* result = newRecord<Result>(summary);
    const uint64_t count = rows.size();
    result->rows = rows.data();
    result->row_count = count;
    result->engine_private = VeltraneOwnedRows{count, rows.release(), count};
    return result;
}

// Frees the row array the tail names, then the record; null is ignored.
void releaseRowsResult(void* record) noexcept;

}  // namespace veltrane::ffi
