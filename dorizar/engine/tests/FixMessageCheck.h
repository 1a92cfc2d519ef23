#pragma once

// Recomputes the framing of a FIX message: BodyLength and the CheckSum trailer.

#include <QByteArray>

#include <cstdio>

namespace veltrane::test {

inline constexpr char kSoh = '\x01';

// The value of the first field with this tag, or a null QByteArray.
inline QByteArray fixField(const QByteArray& message, const QByteArray& tag)
{
    const QByteArray start = tag + '=';
    qsizetype at = message.startsWith(start) ? 0 : -1;
    if (at < 0) {
        at = message.indexOf(kSoh + start);
        if (at < 0)
            return {};
        ++at;
    }
    const qsizetype valueAt = at + start.size();
    const qsizetype end = message.indexOf(kSoh, valueAt);
    return message.mid(valueAt, end - valueAt);
}

// True when 9= counts the bytes from after its own field up to "10=", and
// 10= is the sum of all bytes before it modulo 256 in three digits.
inline bool hasValidFraming(const QByteArray& message)
{
    const qsizetype trailer = message.lastIndexOf(QByteArray(1, kSoh) + "10=");
    if (trailer < 0 || !message.endsWith(kSoh) || message.size() - trailer != 8)
        return false;
    unsigned sum = 0;
    for (qsizetype i = 0; i <= trailer; ++i)
        sum += static_cast<unsigned char>(message[i]);
    char expected[4];
    std::snprintf(expected, sizeof expected, "%03u", sum % 256);
    if (message.mid(trailer + 4, 3) != QByteArray(expected))
        return false;
    const qsizetype bodyStart = message.indexOf(kSoh, message.indexOf("9=")) + 1;
    return fixField(message, "9").toLongLong() == trailer + 1 - bodyStart;
}

} // namespace veltrane::test
