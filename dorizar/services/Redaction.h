#pragma once

#include "services/LocalUserName.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace veltrane {

// Copies `text` into `out` with credentials, JWTs, the local account name and long
// high-entropy strings replaced by short placeholders that keep only a length.
// Control bytes become blanks, so the result never holds a line break. Writes no
// terminating zero; when the result does not fit it ends with "..." and the
// capacity is returned. Allocation-free, so crash handling may call it.
std::size_t redactInto(char* out, std::size_t capacity, std::string_view text) noexcept;

// The same with an explicit account name instead of this process's.
std::size_t redactInto(char* out, std::size_t capacity, std::string_view text,
                       const LocalUserName& user) noexcept;

// The whole redacted text; never cut.
std::string redactToString(std::string_view text);

} // namespace veltrane
