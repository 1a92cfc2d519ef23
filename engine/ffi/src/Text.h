// Validation of text arguments at the boundary.
#pragma once

#include "veltrane/core/Utf8.h"

#include <cstddef>
#include <cstdint>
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

// One pass over a C string that is not null: its view, and true when every byte is printable
// ASCII (0x20 to 0x7F), which makes it UTF-8 without a control byte. False says nothing
// either way: the caller checks the long way.
bool readPrintableAscii(const char* p, std::string_view& out) noexcept;

}  // namespace veltrane::ffi
