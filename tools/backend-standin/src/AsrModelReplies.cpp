/*
 * Generates a fake speech model in memory and serves it over HTTP, file by file or as one zip.
 * Both manifests, the archive and the single downloads derive from one static file list, so the
 * announced hashes and sizes match the bytes sent. The list and the archive are built on first use
 * and kept for the life of the process, which makes the first request slower than later ones.
 * asrModelReply routes a request path to these pieces.
 */
#include "AsrModelReplies.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <minizip/zip.h>

namespace veltrane::standin {

// A 32-bit xorshift generator that emits the low byte of each state. Equal arguments give equal
// bytes, so hashes stay the same from run to run. Seed 1 steps to 0x42021, so its first byte is
// 0x21.
QByteArray asrFillerBytes(qint64 size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // Zero would stay zero through every shift and xor and fill the buffer with zeros, so another
    // start value replaces it.
    quint32 state = seed ? seed : 0x9e3779b9u;
    for (qint64 i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = char(state & 0xff);
    }
    return bytes;
}

// Builds about 41.5 MiB and hashes it on the first call; later calls return the same list, so the
// reference stays valid.
const QList<AsrModelFile>& asrModelFiles()
{
    static const QList<AsrModelFile> files = [] {
        // One "word id" pair a line, numbered from 0: "<blk> 0" up to "NQ 8".
        QByteArray tokens;
        const char* words[] = {"<blk>", "<sos/eos>", "<unk>", "OPEN", "WATCHLIST", "CHART", "LADDER", "ES", "NQ"};
        int id = 0;
        for (const char* word : words)
            tokens += QByteArray(word) + ' ' + QByteArray::number(id++) + '\n';
        QList<AsrModelFile> list{{QStringLiteral("tokens.txt"), tokens, {}},
                                 {QStringLiteral("encoder-epoch-99-avg-1-chunk-16-left-128.int8.onnx"),
                                  asrFillerBytes(40 * 1024 * 1024, 11), {}},
                                 {QStringLiteral("decoder-epoch-99-avg-1-chunk-16-left-128.int8.onnx"),
                                  asrFillerBytes(1024 * 1024, 12), {}},
                                 {QStringLiteral("joiner-epoch-99-avg-1-chunk-16-left-128.int8.onnx"),
                                  asrFillerBytes(512 * 1024, 13), {}}};
        // Hashes are filled in from the finished bytes, so editing an entry above cannot leave a
        // stale one.
        for (AsrModelFile& file : list)
            file.sha256 = QString::fromLatin1(QCryptographicHash::hash(file.bytes, QCryptographicHash::Sha256).toHex());
        return list;
    }();
    return files;
}

// The top-level "sha256" covers the files' hex hashes joined in list order, not their contents.
// Changing a file or reordering the list changes it.
QJsonObject asrModelManifest()
{
    QJsonArray entries;
    QCryptographicHash identity(QCryptographicHash::Sha256);
    qint64 total = 0;
    for (const AsrModelFile& file : asrModelFiles()) {
        entries.append(QJsonObject{{QStringLiteral("name"), file.name},
                                   {QStringLiteral("sha256"), file.sha256},
                                   {QStringLiteral("bytes"), double(file.bytes.size())}});
        identity.addData(file.sha256.toLatin1());
        total += file.bytes.size();
    }
    return {{QStringLiteral("sha256"), QString::fromLatin1(identity.result().toHex())},
            {QStringLiteral("unpackDir"), QString::fromLatin1(kAsrModelFolder)},
            {QStringLiteral("bytes"), double(total)},
            {QStringLiteral("files"), entries}};
}

// Writes the zip to a temporary file, because the minizip calls used here work on a path, and
// reads it back before the folder is removed on return.
QByteArray zipArchiveBytes(const QList<ZipEntrySpec>& entries)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("archive.zip"));
    zipFile zip = dir.isValid() ? zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE) : nullptr;
    if (!zip)
        return {};
    constexpr uLong kUnixZip = (3u << 8) | 20u;  // made on Unix, version 2.0
    constexpr uLong kUtf8Names = 0x800;
    bool ok = true;
    for (const ZipEntrySpec& entry : entries) {
        zip_fileinfo info{};
        // Unix file type and permissions in octal: link, folder or plain file. A name ending in
        // "/" makes a folder unless the entry is marked as a link.
        const uLong mode = entry.symlink ? 0120777u : entry.name.endsWith(QLatin1Char('/')) ? 040755u : 0100644u;
        // The Unix mode belongs in the upper 16 bits: 0100644 is 0x81A4 and becomes 0x81A40000.
        // Readers interpret it so because kUnixZip names Unix as the maker.
        info.external_fa = mode << 16;
        const QByteArray name = entry.name.toUtf8();
        // Once a step fails, `ok` skips the remaining entries. The negative window size selects
        // raw deflate without a zlib header, as zip requires; level 1 favours speed.
        ok = ok
             && zipOpenNewFileInZip4_64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1, 0,
                                        -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, kUnixZip,
                                        kUtf8Names, 1)
                    == ZIP_OK
             && zipWriteInFileInZip(zip, entry.bytes.constData(), unsigned(entry.bytes.size())) == ZIP_OK
             && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose stands first so that it runs even after a failed entry: it writes the central
    // directory and releases the handle.
    ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    QFile file(path);
    return ok && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QByteArray& asrModelArchive()
{
    static const QByteArray archive = [] {
        // The folder gets its own entry ahead of the files inside it.
        QList<ZipEntrySpec> entries{{QStringLiteral("%1/").arg(QLatin1String(kAsrModelFolder)), {}}};
        for (const AsrModelFile& file : asrModelFiles())
            entries.append({QStringLiteral("%1/%2").arg(QLatin1String(kAsrModelFolder), file.name), file.bytes});
        return zipArchiveBytes(entries);
    }();
    return archive;
}

QJsonObject asrArchiveManifest()
{
    // This hash is over the zip bytes, so it differs from the one in asrModelManifest.
    const QByteArray& archive = asrModelArchive();
    return {{QStringLiteral("sha256"),
             QString::fromLatin1(QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex())},
            {QStringLiteral("archive"), QString::fromLatin1(kAsrModelArchive)},
            {QStringLiteral("bytes"), double(archive.size())}};
}

// `form` affects the manifest alone.
HttpReply asrModelReply(const HttpRequest& request, AsrModelForm form)
{
    const QString path = request.path();
    if (path == QLatin1String("/models/asr/manifest.json"))
        return HttpReply::json(200, form == AsrModelForm::Archive ? asrArchiveManifest() : asrModelManifest());
    if (path == QStringLiteral("/models/asr/%1").arg(QLatin1String(kAsrModelArchive))) {
        HttpReply reply;
        reply.headers.emplaceBack("Content-Type", "application/zip");
        reply.body = asrModelArchive();
        return reply;
    }
    const QString prefix = QStringLiteral("/models/asr/%1/").arg(QLatin1String(kAsrModelFolder));
    if (path.startsWith(prefix)) {
        // The name is compared with the list and never used as a disk path, so anything unlisted
        // ends in the 404.
        const QString name = path.mid(prefix.size());
        for (const AsrModelFile& file : asrModelFiles()) {
            if (file.name != name)
                continue;
            HttpReply reply;
            reply.headers.emplaceBack("Content-Type", "application/octet-stream");
            reply.body = file.bytes;
            return reply;
        }
    }
    // Cut to 200 characters so that a huge path is not echoed whole.
    return HttpReply::error(404, QStringLiteral("not found: %1").arg(path.left(200)));
}

}  // namespace veltrane::standin
