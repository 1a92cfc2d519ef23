// Broker and alert-store words mapped to small codes: exact, case-sensitive
// matches against listed forms; any other word takes a fallback code.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace veltrane::ffi {

struct WordCode {
    std::string_view word;
    uint8_t code;
};

constexpr uint8_t codeOfWord(std::string_view word, std::span<const WordCode> table, uint8_t otherwise) noexcept {
    for (const WordCode& entry : table) {
        if (entry.word == word) return entry.code;
    }
    return otherwise;
}

}  // namespace veltrane::ffi
