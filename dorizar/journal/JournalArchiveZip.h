// Reading a journal archive's zip without trusting what it says about itself. The
// central directory is read within the file's own bounds, and an entry is streamed a
// chunk at a time: its compressed data read no further than its headers claim, its
// output counted while it inflates and stopped one byte past the size the directory
// records, so no entry, however large or forged, takes more memory than a chunk.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>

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
    Stopped,    // the sink refused a chunk
};

// Takes each chunk of an entry's bytes as it is inflated; false stops the read.
using ArchiveChunkSink = std::function<bool(QByteArrayView chunk)>;

// The most an entry's read holds at once, in and out.
inline constexpr qint64 kArchiveReadChunkBytes = 64 * 1024;

class ArchiveZipReader {
public:
    explicit ArchiveZipReader(const QString& path);

    // True when the file opened and its whole central directory was read.
    bool isReadable() const { return readable_; }
    const QList<ArchiveZipEntry>& entries() const { return entries_; }
    const ArchiveZipEntry* find(const QString& name) const;

    // The entry's bytes handed to `sink` in order, none past the size the directory
    // records; `produced` counts what was handed. The checksum is known only at the end, so
    // the sink keeps nothing it was given unless the read comes back Read.
    ArchiveEntryRead stream(const ArchiveZipEntry& entry, const ArchiveChunkSink& sink, qint64* produced = nullptr);
    // The same collected in `out`, for an entry small enough to hold (the manifest): its
    // bytes when it reads whole, what came out when it was short, nothing otherwise.
    ArchiveEntryRead read(const ArchiveZipEntry& entry, QByteArray* out);

private:
    bool readDirectory();
    // Where the entry's data starts, after its local header; -1 when the header is broken
    // or disagrees with the directory about the compressed size.
    qint64 dataStart(const ArchiveZipEntry& entry);
    ArchiveEntryRead streamStored(const ArchiveZipEntry& entry, const ArchiveChunkSink& sink);
    ArchiveEntryRead streamDeflated(const ArchiveZipEntry& entry, const ArchiveChunkSink& sink);

    QFile file_;
    QList<ArchiveZipEntry> entries_;
    QHash<QString, qsizetype> byName_;
    bool readable_ = false;
};

} // namespace veltrane
