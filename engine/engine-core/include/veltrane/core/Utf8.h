// UTF-8 validation for texts that arrive from outside (C callers, sockets).
#pragma once

#include <string_view>

namespace veltrane::core {

// Well-formed UTF-8: no overlong forms, surrogates or values past U+10FFFF.
bool isValidUtf8(std::string_view bytes) noexcept;

}  // namespace veltrane::core
