#include "journal/JournalArchiveZip.h"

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
// The sizes follow the data instead of being in the local header.
constexpr quint16 kZipFlagDataDescriptor = 0x0008;
constexpr int kRawInflateWindowBits = -15;

quint16 le16(const QByteArray& bytes, qint64 at)
{
    return quint16(quint8(bytes[at]) | (quint8(bytes[at + 1]) << 8));
}

quint32 le32(const QByteArray& bytes, qint64 at)
{
    return quint32(le16(bytes, at)) | (quint32(le16(bytes, at + 2)) << 16);
}

// A raw inflate stream ended however the read ends.
class RawInflater {
public:
    RawInflater() { ready_ = inflateInit2(&stream_, kRawInflateWindowBits) == Z_OK; }
    ~RawInflater()
    {
        if (ready_)
            inflateEnd(&stream_);
    }
    RawInflater(const RawInflater&) = delete;
    RawInflater& operator=(const RawInflater&) = delete;

    bool ready() const { return ready_; }
    z_stream& stream() { return stream_; }

private:
    z_stream stream_{};
    bool ready_ = false;
};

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

qint64 ArchiveZipReader::dataStart(const ArchiveZipEntry& entry)
{
    if (!file_.seek(entry.localHeaderOffset))
        return -1;
    const QByteArray local = file_.read(kZipLocalBytes);
    if (local.size() != kZipLocalBytes || le32(local, 0) != kZipLocalSignature)
        return -1;
    // Where the local header records the compressed size, both claims must agree: the read
    // never goes past either.
    if ((le16(local, 6) & kZipFlagDataDescriptor) == 0 && le32(local, 18) != entry.compressedBytes)
        return -1;
    const qint64 start = entry.localHeaderOffset + kZipLocalBytes + le16(local, 26) + le16(local, 28);
    return start + entry.compressedBytes <= file_.size() ? start : -1;
}

ArchiveEntryRead ArchiveZipReader::stream(const ArchiveZipEntry& entry, const ArchiveChunkSink& sink, qint64* produced)
{
    if (produced)
        *produced = 0;
    if (!readable_ || !find(entry.name))
        return ArchiveEntryRead::Missing;
    if ((entry.flags & kZipFlagEncrypted) != 0)
        return ArchiveEntryRead::Damaged;
    const qint64 start = dataStart(entry);
    if (start < 0 || !file_.seek(start))
        return ArchiveEntryRead::Damaged;

    uLong crc = crc32(0L, Z_NULL, 0);
    qint64 handed = 0;
    const ArchiveChunkSink checked = [&](QByteArrayView chunk) {
        crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.data()), uInt(chunk.size()));
        handed += chunk.size();
        return sink(chunk);
    };
    ArchiveEntryRead outcome = ArchiveEntryRead::Damaged;
    if (entry.method == kZipMethodStored)
        outcome = streamStored(entry, checked);
    else if (entry.method == kZipMethodDeflated)
        outcome = streamDeflated(entry, checked);
    if (produced)
        *produced = handed;
    if (outcome != ArchiveEntryRead::Read)
        return outcome;
    if (handed < entry.bytes)
        return ArchiveEntryRead::Short;
    return quint32(crc) == entry.crc ? ArchiveEntryRead::Read : ArchiveEntryRead::Damaged;
}

ArchiveEntryRead ArchiveZipReader::streamStored(const ArchiveZipEntry& entry, const ArchiveChunkSink& sink)
{
    if (entry.compressedBytes > entry.bytes)
        return ArchiveEntryRead::PastClaim;
    QByteArray buffer(std::min(entry.compressedBytes, kArchiveReadChunkBytes), Qt::Uninitialized);
    for (qint64 left = entry.compressedBytes; left > 0;) {
        const qint64 got = file_.read(buffer.data(), std::min(left, kArchiveReadChunkBytes));
        if (got <= 0)
            return ArchiveEntryRead::Damaged;
        left -= got;
        if (!sink(QByteArrayView(buffer.constData(), got)))
            return ArchiveEntryRead::Stopped;
    }
    return ArchiveEntryRead::Read;
}

ArchiveEntryRead ArchiveZipReader::streamDeflated(const ArchiveZipEntry& entry, const ArchiveChunkSink& sink)
{
    if (entry.compressedBytes == 0)
        return entry.bytes == 0 ? ArchiveEntryRead::Read : ArchiveEntryRead::Damaged;
    RawInflater inflater;
    if (!inflater.ready())
        return ArchiveEntryRead::Damaged;
    z_stream& z = inflater.stream();
    QByteArray in(std::min(entry.compressedBytes, kArchiveReadChunkBytes), Qt::Uninitialized);
    QByteArray out(kArchiveReadChunkBytes, Qt::Uninitialized);
    qint64 compressedLeft = entry.compressedBytes;
    qint64 inflated = 0;
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        if (z.avail_in == 0) {
            // The claimed data used up before the stream's end: it was cut short.
            if (compressedLeft == 0)
                return ArchiveEntryRead::Damaged;
            const qint64 got = file_.read(in.data(), std::min(compressedLeft, kArchiveReadChunkBytes));
            if (got <= 0)
                return ArchiveEntryRead::Damaged;
            compressedLeft -= got;
            z.next_in = reinterpret_cast<Bytef*>(in.data());
            z.avail_in = uInt(got);
        }
        // Never more than one byte past the claim, whatever the stream holds.
        const qint64 room = std::min(kArchiveReadChunkBytes, entry.bytes + 1 - inflated);
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(room);
        result = inflate(&z, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END)
            return ArchiveEntryRead::Damaged;
        const qint64 got = room - z.avail_out;
        if (inflated + got > entry.bytes)
            return ArchiveEntryRead::PastClaim;
        inflated += got;
        if (got > 0 && !sink(QByteArrayView(out.constData(), got)))
            return ArchiveEntryRead::Stopped;
    }
    return ArchiveEntryRead::Read;
}

ArchiveEntryRead ArchiveZipReader::read(const ArchiveZipEntry& entry, QByteArray* out)
{
    out->clear();
    const ArchiveEntryRead outcome = stream(entry, [out](QByteArrayView chunk) {
        out->append(chunk);
        return true;
    });
    if (outcome != ArchiveEntryRead::Read && outcome != ArchiveEntryRead::Short)
        out->clear();
    return outcome;
}

} // namespace veltrane
