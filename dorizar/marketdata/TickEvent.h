// One trade tick as the coalescer's ring carries it: exactly one 64-byte cache line.
#pragma once

#include "ui/Utf8Cut.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace veltrane {

struct TickEvent {
    static constexpr uint8_t kTradeKind = 1;
    static constexpr std::size_t kSymbolBytes = 24;  // at most 23 bytes of text and a zero

    uint8_t kind = 0;
    uint8_t isSell = 0;
    uint8_t reserved[6] = {};
    int64_t timeNs = 0;       // receive time, nanoseconds since the epoch
    uint64_t symbolHash = 0;  // reserved, written as 0
    double price = 0.0;
    uint64_t size = 0;
    char symbol[kSymbolBytes] = {};
};

static_assert(sizeof(TickEvent) == 64);
static_assert(offsetof(TickEvent, kind) == 0);
static_assert(offsetof(TickEvent, isSell) == 1);
static_assert(offsetof(TickEvent, timeNs) == 8);
static_assert(offsetof(TickEvent, symbolHash) == 16);
static_assert(offsetof(TickEvent, price) == 24);
static_assert(offsetof(TickEvent, size) == 32);
static_assert(offsetof(TickEvent, symbol) == 40);

// Writes the symbol's UTF-8 text, cut to at most 23 bytes at a character
// boundary so the field always holds valid UTF-8, and zero-fills the rest.
inline void setTickSymbol(TickEvent& event, QStringView symbol) {
    std::memset(event.symbol, 0, TickEvent::kSymbolBytes);
    const qsizetype asciiLength = qMin<qsizetype>(symbol.size(), TickEvent::kSymbolBytes - 1);
    const char16_t* units = symbol.utf16();
    bool ascii = true;
    for (qsizetype i = 0; i < asciiLength && ascii; ++i)
        ascii = units[i] < 0x80;
    // ASCII is its own UTF-8 and has no character to split.
    if (ascii) {
        for (qsizetype i = 0; i < asciiLength; ++i)
            event.symbol[i] = static_cast<char>(units[i]);
        return;
    }
    const QByteArray utf8 = symbol.toUtf8();
    const qsizetype length = wholeUtf8Length(utf8, TickEvent::kSymbolBytes - 1);
    std::memcpy(event.symbol, utf8.constData(), static_cast<std::size_t>(length));
}

inline QString tickSymbol(const TickEvent& event) {
    return QString::fromUtf8(event.symbol, static_cast<qsizetype>(qstrnlen(event.symbol, TickEvent::kSymbolBytes)));
}

}  // namespace veltrane

Q_DECLARE_METATYPE(veltrane::TickEvent)
