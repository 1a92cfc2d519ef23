/*
 * Keeps one unsigned 64-bit number in a small text file, with a marker file beside it. Both ways
 * of writing share one store-then-marker sequence and differ only in how a file is replaced: one
 * syncs before its rename, the other leaves that to a later syncStoredNumber call. Reading checks
 * the text strictly and answers with a status, using the marker to tell a first run from a lost
 * store.
 */
#include "fix/StoredNumberFile.h"

#include "services/DiskSync.h"
#include "services/GuiThreadWork.h"
#include "services/SaveFileCommit.h"
#include "services/WriteLeftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

namespace veltrane {

namespace {

// Far more than any well-formed store; a bigger file is damaged anyway.
constexpr qint64 kMaxStoreBytes = 64;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

void makeFolderOf(const QString& path)
{
    // The result of mkpath is not needed: without the folder, the caller's open fails and reports
    // the reason.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
}

bool writeWhole(const QString& path, const QByteArray& content, QString* error)
{
    makeFolderOf(path);
    QSaveFile file(path);
    // QSaveFile syncs the temporary file to disk before the rename replaces the old one.
    if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size()
        && commitSaveFile(file, "StoredNumberFile writeWhole"))
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

// A whole file put in place through a temporary one beside it and a rename, with no wait for
// the disk: once the call returns, a killed process leaves the new content.
bool putWhole(const QString& path, const QByteArray& content, QString* error)
{
    makeFolderOf(path);
    // Sharing the target's folder keeps the temporary file on the same file system, which the
    // rename needs to swap it in one step.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    // The flush hands Qt's buffer to the system, so the bytes outlive the process and a write
    // error shows before the old file is replaced.
    if (!file.open() || file.write(content) != content.size() || !file.flush()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    file.close();
    noteGuiThreadWork(BlockingWork::Rename, content.size(), "StoredNumberFile putWhole");
    std::error_code failed;
    std::filesystem::rename(file.fileName().toStdU16String(), path.toStdU16String(), failed);
    if (!failed) {
        // After the rename the temporary name is gone; on the failure path auto-removal stays on
        // and deletes the file.
        file.setAutoRemove(false);
        return true;
    }
    if (error)
        *error = QString::fromStdString(failed.message());
    return false;
}

bool syncFile(const QString& path, QString* error)
{
    QFile file(path);
    noteGuiThreadWork(BlockingWork::Fsync, 0, "StoredNumberFile syncFile");
    if (file.open(QIODevice::ReadOnly) && syncDescriptorToDisk(file.handle()))
        return true;
    if (error)
        *error = file.errorString().isEmpty() ? QStringLiteral("could not flush to disk") : file.errorString();
    return false;
}

// The folder's entry of a renamed file reaches the disk with the folder.
void syncFolder(const QString& folder)
{
#ifndef Q_OS_WIN
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (descriptor < 0)
        return;
    noteGuiThreadWork(BlockingWork::Fsync, 0, "StoredNumberFile syncFolder");
    ::fsync(descriptor);
    ::close(descriptor);
#else
    Q_UNUSED(folder);
#endif
}

} // namespace

std::optional<uint64_t> parseStoredNumber(QByteArrayView content)
{
    if (!content.endsWith('\n'))
        return std::nullopt;
    content.chop(1);
    if (content.endsWith('\r'))
        content.chop(1);
    // With " 42 \r\n" the line ending is already off here: begin stops at 1, end at 3, and "42"
    // remains.
    qsizetype begin = 0;
    qsizetype end = content.size();
    while (begin < end && isBlank(content[begin]))
        ++begin;
    while (end > begin && isBlank(content[end - 1]))
        --end;
    const QByteArrayView digits = content.sliced(begin, end - begin);
    // The largest uint64_t, 18446744073709551615, has 20 digits; a larger 20-digit number passes
    // here and is refused by toULongLong below.
    if (digits.isEmpty() || digits.size() > 20)
        return std::nullopt;
    // Checked by hand because toULongLong would accept a sign, as in "+5".
    for (const char c : digits)
        if (c < '0' || c > '9')
            return std::nullopt;
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok);
    if (!ok || value == 0)
        return std::nullopt;
    return value;
}

StoredNumber readStoredNumber(const QString& path)
{
    if (!QFileInfo::exists(path))
        return {QFileInfo::exists(storedNumberMarker(path)) ? StoredNumberStatus::Missing : StoredNumberStatus::Fresh};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {StoredNumberStatus::Damaged};
    const std::optional<uint64_t> value = parseStoredNumber(file.read(kMaxStoreBytes + 1));
    // The size is checked as well: the first 65 bytes of a longer file could end in a line feed
    // and parse as a number.
    if (!value || file.size() > kMaxStoreBytes)
        return {StoredNumberStatus::Damaged};
    return {StoredNumberStatus::Read, *value};
}

QString storedNumberMarker(const QString& path)
{
    const QFileInfo store(path);
    // Only the last suffix is replaced, so two stores in one folder must differ in more than that,
    // or they would share a marker.
    return store.path() + QLatin1Char('/') + store.completeBaseName() + QStringLiteral(".started");
}

namespace {

using WholeFileWrite = bool (*)(const QString& path, const QByteArray& content, QString* error);

// The value must not be 0, which parseStoredNumber refuses on the next read.
bool storeNumberWith(WholeFileWrite write, const QString& path, uint64_t value, QString* error)
{
    if (!write(path, QByteArray::number(static_cast<qulonglong>(value)) + '\n', error))
        return false;
    // The marker follows the first store: put first, a kill between the two would read
    // as a store lost after a run.
    const QString marker = storedNumberMarker(path);
    return QFileInfo::exists(marker) || write(marker, QByteArrayLiteral("started\n"), error);
}

} // namespace

bool writeStoredNumber(const QString& path, uint64_t value, QString* error)
{
    return storeNumberWith(writeWhole, path, value, error);
}

bool putStoredNumber(const QString& path, uint64_t value, QString* error)
{
    return storeNumberWith(putWhole, path, value, error);
}

int sweepStoredNumberLeftovers(const QString& path)
{
    return removeWriteLeftovers(path) + removeWriteLeftovers(storedNumberMarker(path));
}

bool syncStoredNumber(const QString& path, QString* error)
{
    // File contents are synced before the folder that names them, and an absent marker is skipped.
    if (!syncFile(path, error))
        return false;
    const QString marker = storedNumberMarker(path);
    if (QFileInfo::exists(marker) && !syncFile(marker, error))
        return false;
    syncFolder(QFileInfo(path).absolutePath());
    return true;
}

} // namespace veltrane
