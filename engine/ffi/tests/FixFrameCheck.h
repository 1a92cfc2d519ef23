// Reading FIX messages back in tests: golden messages are written with '|'
// for SOH and get their CheckSum computed here, independently of the engine.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace fixcheck {

inline std::string visible(std::string_view message) {
    std::string text(message);
    std::replace(text.begin(), text.end(), '\x01', '|');
    return text;
}

inline std::string fromVisible(std::string_view text) {
    std::string bytes(text);
    std::replace(bytes.begin(), bytes.end(), '|', '\x01');
    return bytes;
}

// The golden bytes followed by "10=" and the sum of all of them modulo 256.
inline std::string withChecksum(std::string_view goldenWithoutChecksum) {
    const std::string bytes = fromVisible(goldenWithoutChecksum);
    unsigned sum = 0;
    for (const char c : bytes) sum += static_cast<unsigned char>(c);
    char field[8];
    std::snprintf(field, sizeof field, "10=%03u\x01", sum % 256);
    return bytes + field;
}

// BodyLength counts the bytes after its own field up to the CheckSum field.
inline ::testing::AssertionResult hasCorrectBodyLength(std::string_view message) {
    const std::size_t lengthStart = message.find("\x01" "9=");
    const std::size_t bodyStart = message.find('\x01', lengthStart + 1) + 1;
    const std::size_t checksumStart = message.rfind("\x01" "10=") + 1;
    if (lengthStart == std::string_view::npos || checksumStart == 0) {
        return ::testing::AssertionFailure() << "no BodyLength or CheckSum in " << visible(message);
    }
    const std::string written(message.substr(lengthStart + 3, bodyStart - lengthStart - 4));
    const std::string actual = std::to_string(checksumStart - bodyStart);
    if (written != actual) {
        return ::testing::AssertionFailure() << "BodyLength " << written << ", body has " << actual << " bytes";
    }
    return ::testing::AssertionSuccess();
}

// Value of the first field with this tag.
inline std::optional<std::string> fieldValue(std::string_view message, std::string_view tag) {
    std::size_t start = 0;
    while (start < message.size()) {
        const std::size_t end = message.find('\x01', start);
        const std::string_view field = message.substr(start, end - start);
        if (field.size() > tag.size() && field.starts_with(tag) && field[tag.size()] == '=') {
            return std::string(field.substr(tag.size() + 1));
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace fixcheck
