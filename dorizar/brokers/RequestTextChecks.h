// Checks on text that goes into a broker request (a header, a path, a URL): control
// characters would split headers or lines, and secrets may only travel encrypted.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QUrl>

namespace veltrane {

inline bool isControlCode(unsigned code)
{
    return code < 0x20 || code == 0x7f;
}

inline bool holdsControlCharacters(const QString& text)
{
    for (const QChar c : text) {
        if (isControlCode(c.unicode()))
            return true;
    }
    return false;
}

inline bool holdsControlCharacters(const QByteArray& bytes)
{
    for (const char c : bytes) {
        if (isControlCode(static_cast<unsigned char>(c)))
            return true;
    }
    return false;
}

// https, or plain http to a stand-in on this machine.
inline bool isSafeSecretTransport(const QUrl& url)
{
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    const QString host = url.host();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

} // namespace veltrane
