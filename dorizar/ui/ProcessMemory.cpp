/*
 * Turns the VmRSS line of /proc/self/status into bytes, with the parsing kept apart from the file
 * access; a failed open and an unusable line both end as 0.
 */
#include "ui/ProcessMemory.h"

#include <QFile>
#include <QList>

#include <limits>

namespace veltrane {

std::optional<uint64_t> parseVmRssBytes(const QByteArray& statusText)
{
    for (const QByteArray& line : statusText.split('\n')) {
        if (!line.startsWith("VmRSS:"))
            continue;
        // "VmRSS:	  123456 kB": the kernel always reports kibibytes.
        const QList<QByteArray> parts = line.mid(6).simplified().split(' ');
        if (parts.size() != 2 || parts[1] != "kB")
            return std::nullopt;
        bool ok = false;
        const qulonglong kib = parts[0].toULongLong(&ok);
        // Tested before the multiplication, so the product cannot wrap: 123456 kB passes and gives
        // 126418944 bytes.
        if (!ok || kib > std::numeric_limits<uint64_t>::max() / 1024)
            return std::nullopt;
        return uint64_t(kib) * 1024;
    }
    return std::nullopt;
}

uint64_t processWorkingSetBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    return parseVmRssBytes(status.readAll()).value_or(0);
}

} // namespace veltrane
