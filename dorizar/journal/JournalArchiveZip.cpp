#include "journal/JournalArchiveZip.h"

#include "services/BoundedInflate.h"

#include <zlib.h>

#include <algorithm>

namespace veltrane {

namespace {

constexpr quint32 kZipEndSignature = 0x06054b50;
constexpr quint32 kZipCentralSignature = 0x02014b50;
constexpr quint32 kZipLocalSignature = 0x04034b50;
constexpr qint64 kZipEndBytes = 22;
constexpr qint64 kZipCentralBytes = 46;
constexpr qint64 kZipLocalBytes = 30;
// The end record's comment is at most this long, so the record sits within the last
// kZipEndBytes + kZipMaxComment bytes.
constexpr qint64 kZipMaxComment = 0xffff;
// A 32-bit field at its maximum stands for a Zip64 value, which no archive of ours holds.
constexpr quint32 kZip64Marker = 0xffffffff;
constexpr quint16 kZipMethodStored = 0;
constexpr quint16 kZipMethodDeflated = 8;
constexpr quint16 kZipFlagEncrypted = 0x0001;

quint16 le16(const QByteArray& bytes, qint64 at)
{
    return quint16(quint8(bytes[at]) | (quint8(bytes[at + 1]) << 8));
}

quint32 le32(const QByteArray& bytes, qint64 at)
{
    return quint32(le16(bytes, at)) | (quint32(le16(bytes, at + 2)) << 16);
}

quint32 crc32Of(const QByteArray& bytes)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const uInt step = uInt(std::min<qint64>(left, 1 << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), step);
        data += step;
        left -= step;
    }
    return quint32(crc);
}

// The offset of the end record in `tail` (the file's last bytes), -1 when there is none.
qint64 endRecordIn(const QByteArray& tail)
{
    for (qint64 at = tail.size() - kZipEndBytes; at >= 0; --at) {
        if (le32(tail, at) == kZipEndSignature && at + kZipEndBytes + le16(tail, at + 20) == tail.size())
            return at;
    }
    return -1;
}

} // namespace

ArchiveZipReader::ArchiveZipReader(const QString& path) : file_(path)
{
    readable_ = file_.open(QIODevice::ReadOnly) && readDirectory();
}

const ArchiveZipEntry* ArchiveZipReader::find(const QString& name) const
{
    const auto found = byName_.constFind(name);
    return found == byName_.constEnd() ? nullptr : &entries_[*found];
}

bool ArchiveZipReader::readDirectory()
{
    const qint64 fileBytes = file_.size();
    if (fileBytes < kZipEndBytes)
        return false;
    const qint64 tailStart = std::max<qint64>(0, fileBytes - kZipEndBytes - kZipMaxComment);
    if (!file_.seek(tailStart))
        return false;
    const QByteArray tail = file_.read(fileBytes - tailStart);
    const qint64 end = endRecordIn(tail);
    if (end < 0)
        return false;
    const quint16 disk = le16(tail, end + 4);
    const quint16 directoryDisk = le16(tail, end + 6);
    const quint16 entriesHere = le16(tail, end + 8);
    const quint16 entryCount = le16(tail, end + 10);
    const qint64 directoryBytes = le32(tail, end + 12);
    const qint64 directoryOffset = le32(tail, end + 16);
    if (disk != 0 || directoryDisk != 0 || entriesHere != entryCount
        || directoryOffset + directoryBytes > tailStart + end)
        return false;
    if (!file_.seek(directoryOffset))
        return false;
    const QByteArray directory = file_.read(directoryBytes);
    if (directory.size() != directoryBytes)
        return false;

    qint64 at = 0;
    entries_.reserve(entryCount);
    for (int i = 0; i < entryCount; ++i) {
        if (at + kZipCentralBytes > directory.size() || le32(directory, at) != kZipCentralSignature)
            return false;
        const qint64 nameBytes = le16(directory, at + 28);
        const qint64 next = at + kZipCentralBytes + nameBytes + le16(directory, at + 30) + le16(directory, at + 32);
        if (next > directory.size())
            return false;
        ArchiveZipEntry entry;
        entry.flags = le16(directory, at + 8);
        entry.method = le16(directory, at + 10);
        entry.crc = le32(directory, at + 16);
        const quint32 compressed = le32(directory, at + 20);
        const quint32 inflated = le32(directory, at + 24);
        const quint32 offset = le32(directory, at + 42);
        if (compressed == kZip64Marker || inflated == kZip64Marker || offset == kZip64Marker)
            return false;
        entry.compressedBytes = compressed;
        entry.bytes = inflated;
        entry.localHeaderOffset = offset;
        entry.name = QString::fromUtf8(directory.constData() + at + kZipCentralBytes, nameBytes);
        entry.isDir = entry.name.endsWith(QLatin1Char('/'));
        // A repeated name keeps its first entry here; callers see every entry in the list.
        byName_.insert(entry.name, entries_.size());
        entries_.append(std::move(entry));
        at = next;
    }
    return true;
}

ArchiveEntryRead ArchiveZipReader::read(const ArchiveZipEntry& entry, QByteArray* out)
{
    out->clear();
    if (!readable_ || !find(entry.name))
        return ArchiveEntryRead::Missing;
    if ((entry.flags & kZipFlagEncrypted) != 0 || !file_.seek(entry.localHeaderOffset))
        return ArchiveEntryRead::Damaged;
    const QByteArray local = file_.read(kZipLocalBytes);
    if (local.size() != kZipLocalBytes || le32(local, 0) != kZipLocalSignature)
        return ArchiveEntryRead::Damaged;
    const qint64 dataStart = entry.localHeaderOffset + kZipLocalBytes + le16(local, 26) + le16(local, 28);
    if (dataStart + entry.compressedBytes > file_.size() || !file_.seek(dataStart))
        return ArchiveEntryRead::Damaged;
    const QByteArray compressed = file_.read(entry.compressedBytes);
    if (compressed.size() != entry.compressedBytes)
        return ArchiveEntryRead::Damaged;

    if (entry.method == kZipMethodStored) {
        *out = compressed.left(entry.bytes);
        if (compressed.size() > entry.bytes) {
            out->clear();
            return ArchiveEntryRead::PastClaim;
        }
    } else if (entry.method == kZipMethodDeflated) {
        if (entry.bytes == 0 && compressed.isEmpty())
            return crc32Of({}) == entry.crc ? ArchiveEntryRead::Read : ArchiveEntryRead::Damaged;
        InflateOutcome outcome = InflateOutcome::Damaged;
        *out = inflateRawBounded(compressed, entry.bytes, &outcome);
        if (outcome == InflateOutcome::OverLimit)
            return ArchiveEntryRead::PastClaim;
        if (outcome != InflateOutcome::Inflated)
            return ArchiveEntryRead::Damaged;
    } else {
        return ArchiveEntryRead::Damaged;
    }
    if (out->size() < entry.bytes)
        return ArchiveEntryRead::Short;
    if (crc32Of(*out) != entry.crc) {
        out->clear();
        return ArchiveEntryRead::Damaged;
    }
    return ArchiveEntryRead::Read;
}

} // namespace veltrane
