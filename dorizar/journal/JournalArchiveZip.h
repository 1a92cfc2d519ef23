// Reading a journal archive's zip without trusting what it says about itself. The
// central directory is read within the file's own bounds, and an entry is inflated
// with its output counted, stopping one byte past the size the directory records for
// it and at the caller's cap, so no forged header decides how much memory a read takes.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>

namespace veltrane {

struct ArchiveZipEntry {
    QString name;
    // A folder entry (its name ends in "/"); it holds no data and is never read.
    bool isDir = false;
    quint16 method = 0;
    quint16 flags = 0;
    quint32 crc = 0;
    qint64 compressedBytes = 0;
    qint64 bytes = 0;
    qint64 localHeaderOffset = 0;
};

enum class ArchiveEntryRead {
    Read,       // exactly the recorded size, checksum matched
    Missing,    // no such entry
    PastClaim,  // inflates past the size the directory records
    Short,      // ends before the recorded size
    Damaged,    // a broken header, an unknown method, a broken stream or a CRC mismatch
};

class ArchiveZipReader {
public:
    explicit ArchiveZipReader(const QString& path);

    // True when the file opened and its whole central directory was read.
    bool isReadable() const { return readable_; }
    const QList<ArchiveZipEntry>& entries() const { return entries_; }
    const ArchiveZipEntry* find(const QString& name) const;

    // The entry's bytes in `out` when it reads whole; what came out before it stopped
    // otherwise (nothing when it went past its claim).
    ArchiveEntryRead read(const ArchiveZipEntry& entry, QByteArray* out);

private:
    bool readDirectory();

    QFile file_;
    QList<ArchiveZipEntry> entries_;
    QHash<QString, qsizetype> byName_;
    bool readable_ = false;
};

} // namespace veltrane
