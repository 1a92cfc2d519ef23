#include "voice/ModelArchive.h"

#include "services/BackendAddress.h"
#include "voice/ModelInstallStop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <minizip/unzip.h>

namespace veltrane {
namespace {

// What an archive may expand to, counted while inflating: a zip's own sizes are not trusted.
constexpr qint64 kMaxExtractedBytes = 1073741824;  // 1 GiB
constexpr qint64 kMaxArchiveEntries = 10000;
constexpr int kUnzipChunkBytes = 256 * 1024;
constexpr uLong kUnixHost = 3;
constexpr uLong kFileTypeMask = 0170000;
constexpr uLong kSymlinkType = 0120000;
constexpr uLong kUtf8NameFlag = 0x800;

// An archive on disk read through minizip: entry names and attributes first, bytes on demand.
class ModelZipReader {
public:
    struct Entry {
        QString name;
        bool symlink = false;
        bool directory = false;
    };

    explicit ModelZipReader(const QString& path) : zip_(unzOpen64(QFile::encodeName(path).constData())) {}

    static constexpr qsizetype kEndRecordBytes = 22;

    // minizip cannot open a zip without entries; such a zip is one end record naming none.
    static bool isEmptyZip(const QByteArray& bytes)
    {
        return bytes.size() == kEndRecordBytes && bytes.startsWith(QByteArrayLiteral("PK\x05\x06"))
               && bytes.at(10) == 0 && bytes.at(11) == 0;
    }
    ~ModelZipReader()
    {
        if (zip_)
            unzClose(zip_);
    }
    ModelZipReader(const ModelZipReader&) = delete;
    ModelZipReader& operator=(const ModelZipReader&) = delete;

    bool isReadable() const { return zip_ != nullptr; }

    // Every entry in archive order; false when the directory cannot be read or is oversized.
    bool listEntries(QList<Entry>* entries)
    {
        unz_global_info64 global{};
        if (!zip_ || unzGetGlobalInfo64(zip_, &global) != UNZ_OK || global.number_entry > kMaxArchiveEntries)
            return false;
        for (int at = unzGoToFirstFile(zip_); at != UNZ_END_OF_LIST_OF_FILE; at = unzGoToNextFile(zip_)) {
            Entry entry;
            if (at != UNZ_OK || !currentEntry(&entry) || entries->size() >= kMaxArchiveEntries)
                return false;
            entries->append(entry);
        }
        return true;
    }

    // Writes every entry below `root`; entries were checked by the caller. A bad CRC, a
    // read error or more than the extraction bound fails the whole.
    bool extractAll(const QString& root, const std::atomic_bool* cancel)
    {
        qint64 produced = 0;
        QByteArray chunk(kUnzipChunkBytes, Qt::Uninitialized);
        for (int at = unzGoToFirstFile(zip_); at != UNZ_END_OF_LIST_OF_FILE; at = unzGoToNextFile(zip_)) {
            Entry entry;
            if (at != UNZ_OK || !currentEntry(&entry) || entry.symlink || installCancelled(cancel))
                return false;
            const QString target = root + QLatin1Char('/') + QDir::cleanPath(entry.name);
            if (entry.directory) {
                if (!QDir().mkpath(target))
                    return false;
                continue;
            }
            if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !extractCurrent(target, chunk, &produced))
                return false;
        }
        return true;
    }

private:
    bool currentEntry(Entry* entry)
    {
        unz_file_info64 info{};
        QByteArray name(65536, Qt::Uninitialized);
        if (unzGetCurrentFileInfo64(zip_, &info, name.data(), uLong(name.size()), nullptr, 0, nullptr, 0) != UNZ_OK)
            return false;
        name.truncate(qsizetype(info.size_filename));
        entry->name = (info.flag & kUtf8NameFlag) ? QString::fromUtf8(name) : QString::fromLatin1(name);
        entry->symlink = (info.version >> 8) == kUnixHost && ((info.external_fa >> 16) & kFileTypeMask) == kSymlinkType;
        entry->directory = entry->name.endsWith(QLatin1Char('/'));
        return true;
    }

    bool extractCurrent(const QString& target, QByteArray& chunk, qint64* produced)
    {
        QFile out(target);
        if (unzOpenCurrentFile(zip_) != UNZ_OK)
            return false;
        bool ok = out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        while (ok) {
            const int read = unzReadCurrentFile(zip_, chunk.data(), unsigned(chunk.size()));
            if (read == 0)
                break;
            *produced += read;
            ok = read > 0 && *produced <= kMaxExtractedBytes && out.write(chunk.constData(), read) == read;
        }
        // The CRC is checked on close.
        ok = unzCloseCurrentFile(zip_) == UNZ_OK && ok;
        return out.flush() && ok;
    }

    unzFile zip_ = nullptr;
};

// The reason an archive entry may not be extracted; empty when it may.
QString archiveEntryProblem(const ModelZipReader::Entry& entry)
{
    const QString& name = entry.name;
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))
        || (name.size() >= 2 && name.at(1) == QLatin1Char(':')))
        return QStringLiteral("zip-slip: absolute path entry '%1'").arg(name);
    const QString cleaned = QDir::cleanPath(name);
    if (cleaned == QLatin1String("..") || cleaned.startsWith(QLatin1String("../"))
        || cleaned.contains(QLatin1String("/../")) || name.contains(QLatin1Char('\\')) || hasControlChar(name))
        return QStringLiteral("zip-slip: traversal entry '%1'").arg(name);
    // A link extracted first would carry a later entry out of the staging folder.
    if (entry.symlink)
        return QStringLiteral("zip-slip: symbolic link entry '%1'").arg(name);
    return QString();
}

} // namespace

QString extractModelZip(const QString& zipPath, const QByteArray& bytes, const QString& root,
                        const std::atomic_bool* cancel)
{
    if (ModelZipReader::isEmptyZip(bytes))
        return QStringLiteral("archive contains no entries");
    return extractModelZip(zipPath, root, cancel);
}

QString extractModelZip(const QString& zipPath, const QString& root, const std::atomic_bool* cancel)
{
    QFile file(zipPath);
    if (file.size() == ModelZipReader::kEndRecordBytes && file.open(QIODevice::ReadOnly) && ModelZipReader::isEmptyZip(file.readAll()))
        return QStringLiteral("archive contains no entries");
    ModelZipReader zip(zipPath);
    QList<ModelZipReader::Entry> entries;
    if (!zip.isReadable() || !zip.listEntries(&entries))
        return QStringLiteral("archive is not a readable zip");
    if (entries.isEmpty())
        return QStringLiteral("archive contains no entries");
    for (const ModelZipReader::Entry& entry : std::as_const(entries)) {
        if (const QString problem = archiveEntryProblem(entry); !problem.isEmpty())
            return problem;
    }
    // The wording callers and their logs know from when a system tar was tried first.
    if (!zip.extractAll(root, cancel))
        return QStringLiteral("archive extraction failed (tried system tar + in-process unzip)");
    return QString();
}

} // namespace veltrane
