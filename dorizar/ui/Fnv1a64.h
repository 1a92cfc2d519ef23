// The program's stable string hash: keys, engine series ids and seeds.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string_view>

namespace veltrane {

constexpr uint64_t fnv1a64(std::string_view bytes) noexcept {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// Hashes the UTF-8 bytes, not the UTF-16 units.
inline uint64_t fnv1a64(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return fnv1a64(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

// The name the quote tile and the index marquee know it by.
inline uint64_t fnv1aHashUtf8(const QString& text) {
    return fnv1a64(text);
}

}  // namespace veltrane
