// The first ".csv" file of a zip archive held in memory, read through zlib's minizip (the
// same in-process reader the voice model archives use). The data is bounded while it
// inflates: neither the size an entry claims nor its inflated bytes may pass the limit.
#pragma once

#include <QByteArray>
#include <QString>

namespace veltrane {

inline constexpr qint64 kZippedCsvMaxBytes = 16 * 1024 * 1024;

struct ZippedCsv {
    enum class Outcome { Read, BadZip, NoCsv };
    Outcome outcome = Outcome::BadZip;
    QByteArray data; // empty unless Read
};

// BadZip: not a readable archive, a damaged entry, or an entry over `maxBytes`. NoCsv: no
// file entry (directories and links skipped) whose path ends in ".csv" in any case, or
// an empty one.
ZippedCsv readFirstZippedCsv(const QByteArray& archive, qint64 maxBytes = kZippedCsvMaxBytes);

} // namespace veltrane
