// Validation of text arguments at the boundary.
#pragma once

#include "veltrane/core/Utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace veltrane::ffi {

using core::isValidUtf8;

enum class TextCheck { Ok, Null, NotUtf8 };

// A (pointer, length) text: null with length 0 is the empty text.
TextCheck checkBytes(const uint8_t* p, std::size_t len, std::string_view& out) noexcept;
// A NUL-terminated text.
TextCheck checkCString(const char* p, std::string_view& out) noexcept;

// The text of a (pointer, length) argument; refuses null with 1 and bad UTF-8
// with 2, leaving the last error as it was.
std::string_view requireBytes(const uint8_t* p, std::size_t len);

// Nothing but Unicode white space (the text is valid UTF-8).
bool isBlank(std::string_view text) noexcept;

// True when any byte is below 0x20: such text would split a FIX field or a stream message.
bool hasControlByte(std::string_view text) noexcept;

namespace printable_ascii_detail {

// The byte loop: the whole check under the sanitizers.
[[maybe_unused]] inline bool readPrintableAsciiByBytes(const char* p, std::string_view& out) noexcept {
    std::size_t length = 0;
    for (;; ++length) {
        const auto c = static_cast<unsigned char>(p[length]);
        if (c == 0) break;
        if (c < 0x20 || c >= 0x80) return false;
    }
    out = std::string_view(p, length);
    return true;
}

inline constexpr uint64_t kEveryByte = 0x0101010101010101ull;
inline constexpr uint64_t kHighBits = 0x8080808080808080ull;

// The high bit of every byte below 0x20 (the NUL too) or from 0x80 up. Only the lowest is
// exact (a borrow may mark bytes above it), and the lowest is all the caller reads.
inline uint64_t unprintableBytes(uint64_t word) {
    return (((word - 0x20 * kEveryByte) & ~word) | word) & kHighBits;
}

}  // namespace printable_ascii_detail

// One pass over a C string that is not null: its view, and true when every byte is printable
// ASCII (0x20 to 0x7F), which makes it UTF-8 without a control byte. False says nothing
// either way: the caller checks the long way. Inline: it runs for every text of every order.
inline bool readPrintableAscii(const char* p, std::string_view& out) noexcept {
    using namespace printable_ascii_detail;
#if defined(VELTRANE_SANITIZED)
    return readPrintableAsciiByBytes(p, out);
#else
    // Aligned words, eight bytes a step, to the first byte that is not printable: an aligned
    // word never reaches into the next page, so the bytes it reads before the text or after
    // its NUL cannot fault (the way strlen reads). Those before the text read as 0xFF, which
    // marks them without a borrow into the text, and their marks are dropped.
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    const std::size_t lead = address & 7;
    const char* word = reinterpret_cast<const char*>(address - lead);
    const uint64_t before = lead == 0 ? 0 : ~uint64_t{0} >> (64 - 8 * lead);
    uint64_t bits;
    std::memcpy(&bits, word, 8);
    uint64_t marks = unprintableBytes(bits | before) & ~before;
    while (marks == 0) {
        word += 8;
        std::memcpy(&bits, word, 8);
        marks = unprintableBytes(bits);
    }
    const char* first = word + __builtin_ctzll(marks) / 8;
    if (*first != 0) return false;
    out = std::string_view(p, static_cast<std::size_t>(first - p));
    return true;
#endif
}

}  // namespace veltrane::ffi
