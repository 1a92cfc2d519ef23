/*
 * Chooses a directory private to the current user and writes small files with plain POSIX calls.
 * The runtime directory from the environment is preferred, a per-user folder under the temp path
 * is the fallback, and both must pass the same check. A refusal comes back as an empty path, which
 * the writers reject, so a caller can chain the calls and test the last result.
 */
#include "services/RunFiles.h"

#include "services/PoolTask.h"

#include <QDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veltrane {

namespace {

// Ours alone: a real directory (not a link), owned by this user, no group or other access.
bool isPrivateDirectory(const QByteArray& path)
{
    struct stat info {};
    if (lstat(path.constData(), &info) != 0)
        return false;
    // Mode 0750 fails, for example, since 0750 & 077 leaves 050.
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

QString privateTempDirectory()
{
    const QString path = QDir::tempPath() + QStringLiteral("/veltrane-%1").arg(geteuid());
    const QByteArray native = QFile::encodeName(path);
    if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    // mkdir reports EEXIST for a link or another user's directory too, so the path counts only
    // after this check.
    return isPrivateDirectory(native) ? path : QString();
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // One call may take only part of the bytes, so the loop resumes where it stopped.
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

bool writeAndClose(int fd, const QByteArray& bytes)
{
    const bool written = writeAll(fd, bytes);
    // close stands first so that the descriptor is released even after a failed write.
    return ::close(fd) == 0 && written;
}

} // namespace

QString runFileDirectory()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/') && isPrivateDirectory(runtime))
        return QFile::decodeName(runtime);
    return privateTempDirectory();
}

QString runFilePath(const QString& name)
{
    const QString folder = runFileDirectory();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name;
}

bool writeRunFileExclusive(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL below refuses a name that exists, so the old file goes first; a missing one is fine.
    if (::unlink(native.constData()) != 0 && errno != ENOENT)
        return false;
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    return fd >= 0 && writeAndClose(fd, bytes);
}

void writeRunFileExclusiveBehind(QObject* receiver, const QString& path, const QByteArray& bytes,
                                 std::function<void(bool written)> done)
{
    runOnPool(
        receiver, [path, bytes] { return writeRunFileExclusive(path, bytes); },
        [done = std::move(done)](bool written) {
            if (done)
                done(written);
        });
}

bool appendRunFileLine(const QString& path, const QByteArray& line, bool truncate)
{
    if (path.isEmpty())
        return false;
    // A link at the path makes the open fail, and 0600 applies only when the file is created.
    const int flags = O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC | (truncate ? O_TRUNC : 0);
    const int fd = ::open(QFile::encodeName(path).constData(), flags, 0600);
    return fd >= 0 && writeAndClose(fd, line + '\n');
}

} // namespace veltrane
