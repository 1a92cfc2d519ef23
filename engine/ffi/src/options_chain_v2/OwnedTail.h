// Options-chain and time-and-sales results end with the same owned tail, at
// the same offset, so one release function frees either kind. Building both
// through this header keeps that true: a record whose tail moved fails to
// compile instead of corrupting the heap at release.
#pragma once

#include "EngineArray.h"
#include "Memory.h"
#include "veltrane/options_chain_v2.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>

namespace veltrane::ffi {

inline constexpr std::size_t kOwnedTailOffset = offsetof(OptionsChainV2Result, engine_private);

// Allocates a zeroed Result whose tail takes over `array` and `label`.
// On failure nothing stays allocated.
template <class Result, class Item>
Result* newTailedResult(EngineArray<Item> array, EngineArray<char> label) {
    static_assert(std::is_standard_layout_v<Result> && std::is_trivially_destructible_v<Result>);
    static_assert(offsetof(Result, engine_private) == kOwnedTailOffset);
    static_assert(std::is_same_v<decltype(Result::engine_private), VeltraneOwnedTail>);
    auto* result = static_cast<Result*>(engineAlloc(sizeof(Result)));
    std::memset(static_cast<void*>(result), 0, sizeof(Result));
    const std::size_t count = array.size();
    const std::size_t labelBytes = label.size();
    result->engine_private = VeltraneOwnedTail{count, array.release(), count, label.release(), labelBytes};
    return result;
}

// Frees what the tail names, then the record; null is ignored.
inline void releaseTailedResult(void* record) noexcept {
    if (!record) return;
    VeltraneOwnedTail tail;
    std::memcpy(&tail, static_cast<unsigned char*>(record) + kOwnedTailOffset, sizeof tail);
    if (tail.array_capacity != 0) engineFree(tail.array_start);
    engineFree(tail.text_start);
    engineFree(record);
}

}  // namespace veltrane::ffi
