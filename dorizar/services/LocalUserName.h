#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace veltrane {

// The account name that redaction replaces by "<user>", kept in a fixed buffer
// so crash handling can use it without allocating.
struct LocalUserName {
    static constexpr std::size_t kMaxBytes = 63;
    static constexpr std::size_t kMinBytes = 3;

    std::array<char, kMaxBytes + 1> bytes{};
    uint32_t length = 0; // 0 disables the user-name rule

    std::string_view view() const noexcept { return {bytes.data(), length}; }
};

// A name of fewer than 3 bytes gives length 0 (too likely to match ordinary words);
// a longer one is cut to its first 63 bytes.
LocalUserName makeLocalUserName(std::string_view name) noexcept;

// Reads USERNAME, else USER, else the password database, afresh on every call.
LocalUserName userNameFromEnvironment() noexcept;

// The process's account name, read once on first use.
const LocalUserName& localUserName() noexcept;

} // namespace veltrane
