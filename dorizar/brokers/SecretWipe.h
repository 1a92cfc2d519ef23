// Overwrites a secret before its memory goes back. A shared Qt buffer is detached by
// data(), so only the holder of the last reference reaches the original bytes: every
// holder wipes its own.
#pragma once

#include <QByteArray>
#include <QString>

namespace veltrane {

inline void wipeSecretBytes(QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    volatile char* data = bytes.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        data[i] = '\0';
    bytes.clear();
}

inline void wipeSecretText(QString& text)
{
    if (text.isEmpty())
        return;
    volatile char16_t* data = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < text.size(); ++i)
        data[i] = u'\0';
    text.clear();
}

} // namespace veltrane
