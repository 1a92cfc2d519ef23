// Memory handed across the boundary comes from the engine's allocator and goes
// back only through the engine's own free functions.
#pragma once

#include <cstddef>
#include <new>
#include <string_view>

namespace veltrane::ffi {

void* engineAlloc(std::size_t bytes);
void engineFree(void* p) noexcept;

// A heap C string for the caller to release with veltrane_free_string;
// every NUL in `text` becomes '?' so the string ends at its real end.
char* handOutString(std::string_view text);

// Constructs a T in engine memory; release with destroyRecord.
template <class T, class... Args>
T* newRecord(Args&&... args) {
    void* p = engineAlloc(sizeof(T));
    try {
        return new (p) T(static_cast<Args&&>(args)...);
    } catch (...) {
        engineFree(p);
        throw;
    }
}

template <class T>
void destroyRecord(T* record) noexcept {
    if (!record) return;
    record->~T();
    engineFree(record);
}

}  // namespace veltrane::ffi
