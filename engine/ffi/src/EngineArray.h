// An array of C records in engine memory that frees itself unless released:
// a compute function that fails halfway leaves nothing allocated.
#pragma once

#include "Memory.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>

namespace veltrane::ffi {

template <class T>
class EngineArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "only C records cross the boundary");

public:
    EngineArray() = default;
    // Left unwritten (builds fill every element they hand out; zeroing
    // megabytes of rows first shows in the footprint build time). An empty
    // array holds no memory: a null pointer.
    explicit EngineArray(std::size_t count) : size_(count) {
        if (count == 0) return;
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        data_ = static_cast<T*>(engineAlloc(count * sizeof(T)));
    }
    EngineArray(EngineArray&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    EngineArray& operator=(EngineArray&& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        return *this;
    }
    EngineArray(const EngineArray&) = delete;
    EngineArray& operator=(const EngineArray&) = delete;
    ~EngineArray() { engineFree(data_); }

    T* data() noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    T& operator[](std::size_t i) noexcept { return data_[i]; }

    // Hands the memory to a result record; its free function releases it.
    T* release() noexcept {
        size_ = 0;
        return std::exchange(data_, nullptr);
    }

private:
    T* data_ = nullptr;
    std::size_t size_ = 0;
};

// A NUL-terminated copy of `text`; size() counts the terminator.
inline EngineArray<char> copyToEngine(std::string_view text) {
    EngineArray<char> out(text.size() + 1);
    std::memcpy(out.data(), text.data(), text.size());
    out[text.size()] = '\0';
    return out;
}

}  // namespace veltrane::ffi
