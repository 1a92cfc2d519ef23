// A running key of the bytes something was painted from: equal keys, equal pixels.
#pragma once

#include "ui/Fnv1a64.h"

#include <QByteArray>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace veltrane {

// The bytes a layer row, the whole layer or a footprint bar was painted from.
class DomPaintKey {
public:
    template <typename T>
    DomPaintKey& add(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        if (size_ + sizeof(T) > bytes_.size()) {
            // Folds what is there into the first eight bytes and goes on.
            const uint64_t folded = value64();
            std::memcpy(bytes_.data(), &folded, sizeof(folded));
            size_ = sizeof(folded);
        }
        std::memcpy(bytes_.data() + size_, &value, sizeof(T));
        size_ += sizeof(T);
        return *this;
    }
    // Never 0, which marks a row never painted.
    uint64_t value64() const { return fnv1a64(std::string_view(bytes_.data(), size_)) | 1; }

private:
    std::array<char, 256> bytes_{};
    size_t size_ = 0;
};

// For a cache that compares what it was drawn from exactly: the value's bytes, appended.
template <typename T>
void appendDrawnFrom(QByteArray& out, const T& value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    out.append(reinterpret_cast<const char*>(&value), sizeof(T));
}

} // namespace veltrane
