#pragma once

// What this process has written through write() so far, on every thread: a download written
// to disk as it arrives shows here while its end is still awaited.

#include <QByteArray>
#include <QFile>

namespace veltrane::test {

inline qint64 processBytesWritten()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

} // namespace veltrane::test
