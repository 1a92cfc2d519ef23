/*
 * Lets minizip read an archive straight from a byte array, without a temporary file.
 * readFirstZippedCsv() hands a MemoryStream to the callbacks, walks the entries in archive order
 * and settles on the first regular file with a matching name. inflateCurrent() then unpacks that
 * entry in chunks.
 */
#include "panels/publicfeeds/ZippedCsv.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>

namespace veltrane {

namespace {

constexpr uLong kUnixHost = 3;
constexpr uLong kFileTypeMask = 0170000;
constexpr uLong kSymlinkType = 0120000;
constexpr int kInflateChunkBytes = 64 * 1024;

// minizip's file functions over a byte array: read-only, one stream.
struct MemoryStream {
    const QByteArray* bytes = nullptr;
    ZPOS64_T at = 0;
};

voidpf ZCALLBACK memoryOpen(voidpf opaque, const void*, int mode)
{
    // The returned pointer becomes the stream argument of the other callbacks, so they all work on
    // the caller's MemoryStream. Opening for writing is refused.
    return (mode & ZLIB_FILEFUNC_MODE_WRITE) ? nullptr : opaque;
}

uLong ZCALLBACK memoryRead(voidpf, voidpf stream, void* buffer, uLong size)
{
    auto* memory = static_cast<MemoryStream*>(stream);
    const ZPOS64_T total = ZPOS64_T(memory->bytes->size());
    // Gives only what is left: with 100 bytes in total and the position at 90, a request for 64
    // returns 10. At the end it returns 0.
    const uLong count = uLong(std::min<ZPOS64_T>(size, total > memory->at ? total - memory->at : 0));
    std::memcpy(buffer, memory->bytes->constData() + memory->at, count);
    memory->at += count;
    return count;
}

uLong ZCALLBACK memoryWrite(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T ZCALLBACK memoryTell(voidpf, voidpf stream)
{
    return static_cast<MemoryStream*>(stream)->at;
}

long ZCALLBACK memorySeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* memory = static_cast<MemoryStream*>(stream);
    const ZPOS64_T total = ZPOS64_T(memory->bytes->size());
    ZPOS64_T target = offset;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        target = memory->at + offset;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        target = total + offset;
    // A position exactly at the end is valid. A failed seek leaves the old position as it was.
    if (target > total)
        return -1;
    memory->at = target;
    return 0;
}

int ZCALLBACK memoryClose(voidpf, voidpf)
{
    // Nothing to release, as the stream lives on the caller's stack.
    return 0;
}

int ZCALLBACK memoryError(voidpf, voidpf)
{
    return 0;
}

// The current entry's bytes, or false when it is damaged or passes the bound.
bool inflateCurrent(unzFile zip, qint64 maxBytes, QByteArray* data)
{
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return false;
    QByteArray chunk(kInflateChunkBytes, Qt::Uninitialized);
    bool ok = true;
    for (;;) {
        const int read = unzReadCurrentFile(zip, chunk.data(), unsigned(chunk.size()));
        if (read == 0)
            break;
        // Tested before the append, so data never grows past maxBytes; a total exactly equal to it
        // passes.
        if (read < 0 || data->size() + read > maxBytes) {
            ok = false;
            break;
        }
        data->append(chunk.constData(), read);
    }
    // The CRC is checked on close.
    return unzCloseCurrentFile(zip) == UNZ_OK && ok;
}

} // namespace

ZippedCsv readFirstZippedCsv(const QByteArray& archive, qint64 maxBytes)
{
    // Borrows the archive and must outlive zip, which is closed before this function returns.
    MemoryStream stream{&archive, 0};
    zlib_filefunc64_def functions{};
    functions.zopen64_file = memoryOpen;
    functions.zread_file = memoryRead;
    functions.zwrite_file = memoryWrite;
    functions.ztell64_file = memoryTell;
    functions.zseek64_file = memorySeek;
    functions.zclose_file = memoryClose;
    functions.zerror_file = memoryError;
    functions.opaque = &stream;
    // The name is only a label, because memoryOpen() ignores the path.
    unzFile zip = unzOpen2_64("memory", &functions);
    if (!zip)
        return {};
    ZippedCsv result{ZippedCsv::Outcome::NoCsv, {}};
    for (int at = unzGoToFirstFile(zip); at != UNZ_END_OF_LIST_OF_FILE; at = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        QByteArray name(4096, Qt::Uninitialized);
        if (at != UNZ_OK || unzGetCurrentFileInfo64(zip, &info, name.data(), uLong(name.size()), nullptr, 0, nullptr, 0) != UNZ_OK) {
            result.outcome = ZippedCsv::Outcome::BadZip;
            break;
        }
        // size_filename is the full length in the archive and can exceed the buffer, hence the
        // minimum.
        name.truncate(qsizetype(std::min<uLong>(info.size_filename, uLong(name.size()))));
        // The high byte of version names the host system, and only for Unix do the upper 16 bits
        // of external_fa hold a file mode. A link's 0120777 masked with 0170000 gives 0120000.
        const bool symlink = (info.version >> 8) == kUnixHost && ((info.external_fa >> 16) & kFileTypeMask) == kSymlinkType;
        if (name.endsWith('/') || symlink || !name.toLower().endsWith(".csv"))
            continue;
        QByteArray data;
        if (info.uncompressed_size > ZPOS64_T(maxBytes) || !inflateCurrent(zip, maxBytes, &data)) {
            result.outcome = ZippedCsv::Outcome::BadZip;
            break;
        }
        // An empty entry leaves NoCsv in place, and the search still ends here: later CSV files
        // are not tried.
        if (!data.isEmpty())
            result = {ZippedCsv::Outcome::Read, data};
        break;
    }
    unzClose(zip);
    return result;
}

} // namespace veltrane
