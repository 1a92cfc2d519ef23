#pragma once

// The broker's side of the kill runs: which inbound number carries which message. The
// driver feeds it and the test checks the stores against it, so both read it here.

#include "fix/FixWire.h"

#include <QByteArray>

#include <cstdint>

namespace veltrane::kill_stream {

enum class Kind { Heartbeat, Fill, TestRequest };

// The same seed gives the same stream: about one fill in four, one TestRequest in eight.
inline Kind kindOf(uint64_t seed, uint64_t seq)
{
    uint64_t x = (seed ^ (seq * 0x9E3779B97F4A7C15ull)) + 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 31)) * 0x94D049BB133111EBull;
    x ^= x >> 29;
    const uint64_t roll = x % 8;
    if (roll < 2)
        return Kind::Fill;
    return roll == 2 ? Kind::TestRequest : Kind::Heartbeat;
}

// The ClOrdID the fill at `seq` carries, so the journal tells which number was booked.
inline QByteArray fillClOrdId(uint64_t seq)
{
    return "F" + QByteArray::number(static_cast<qulonglong>(seq));
}

inline QByteArray frameAt(uint64_t seed, uint64_t seq)
{
    const QByteArray number = QByteArray::number(static_cast<qulonglong>(seq));
    const FixFieldList header = {{49, "BROKER"}, {56, "VELTRANE"}, {34, number}, {52, "20261218-12:00:00.000"}};
    FixFieldList fields = header;
    switch (kindOf(seed, seq)) {
    case Kind::Fill:
        fields += FixFieldList{{11, fillClOrdId(seq)}, {17, "E" + number}, {150, "F"}, {39, "2"}, {14, "1"},
                               {6, "100"},        {31, "100"},         {32, "1"}};
        return buildFixFrame("8", fields);
    case Kind::TestRequest:
        fields += FixFieldList{{112, "t" + number}};
        return buildFixFrame("1", fields);
    case Kind::Heartbeat:
        break;
    }
    return buildFixFrame("0", fields);
}

} // namespace veltrane::kill_stream
