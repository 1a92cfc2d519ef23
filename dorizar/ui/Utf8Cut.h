// Text cut to a byte budget (a fixed buffer, a painted row) without splitting a character.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>

namespace veltrane {

// The length of the longest start of `utf8` of at most `maxBytes` bytes that ends on a
// whole character: a character the budget would split is left out whole.
inline qsizetype wholeUtf8Length(QByteArrayView utf8, qsizetype maxBytes)
{
    if (utf8.size() <= maxBytes)
        return utf8.size();
    qsizetype length = std::max<qsizetype>(maxBytes, 0);
    while (length > 0 && (uchar(utf8[length]) & 0xC0) == 0x80)
        --length;
    return length;
}

inline QByteArray cutToWholeUtf8(QByteArray utf8, qsizetype maxBytes)
{
    utf8.truncate(wholeUtf8Length(utf8, maxBytes));
    return utf8;
}

} // namespace veltrane
