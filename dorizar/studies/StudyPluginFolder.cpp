/*
 * Names the folders that study plug-ins live in and does the file work that readies the user's one
 * for loading: deleting the session folder and moving finished builds into place. Deletion goes
 * through removeEntry, which calls itself for subfolders and hands down open folder descriptors
 * rather than paths.
 */
#include "studies/StudyPluginFolder.h"

#include "services/Logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veltrane::studies {

namespace {

const QString kPendingSuffix = QStringLiteral(".pending");
const char* const kSessionFolder = "_session";

// All names are collected before anything is deleted, since POSIX leaves open what readdir returns
// for entries removed during the walk.
std::vector<std::string> entryNames(DIR* dir)
{
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    return names;
}

// Removes one entry of the folder open as `parentFd`. Every step works relative to an
// open folder and refuses to follow links, so a link swapped in mid-way can't redirect it.
bool removeEntry(int parentFd, const char* name)
{
    struct stat info {};
    // An entry that is already gone counts as removed.
    if (::fstatat(parentFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(info.st_mode))
        return ::unlinkat(parentFd, name, 0) == 0;

    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // On success the DIR owns fd and closedir closes it; only on failure is it closed by hand.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    // One failed child doesn't stop the others: the call stands left of &&, so it runs for each
    // name.
    bool allRemoved = true;
    for (const std::string& child : entryNames(dir))
        allRemoved = removeEntry(::dirfd(dir), child.c_str()) && allRemoved;
    ::closedir(dir);
    return ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0 && allRemoved;
}

} // namespace

QString studyPluginsDir()
{
    const QByteArray fromEnv = qgetenv("VELTRANE_STUDIES_DIR");
    const QString folder = !fromEnv.isEmpty()
        ? QString::fromLocal8Bit(fromEnv)
        : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/studies");
    // A relative VELTRANE_STUDIES_DIR is resolved against the current directory; an empty one
    // counts as unset.
    return QDir(folder).absolutePath();
}

QString madeStudyPluginsDir()
{
    const QString folder = studyPluginsDir();
    QDir().mkpath(folder);
    return folder;
}

QString programStudyPluginsDir()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/studies");
}

int promotePendingStudyBuilds(const QString& folder)
{
    int promoted = 0;
    const QDir dir(folder);
    const QStringList pattern{QStringLiteral("*.so") + kPendingSuffix};
    for (const QFileInfo& pending : dir.entryInfoList(pattern, QDir::Files, QDir::Name)) {
        const QString source = pending.absoluteFilePath();
        // "ema.so.pending" loses its last 8 characters and becomes "ema.so". A rename that fails
        // isn't counted and leaves the pending file for a later call.
        const QString target = source.chopped(kPendingSuffix.size());
        // rename() replaces the installed plug-in in one step.
        if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
            ++promoted;
    }
    return promoted;
}

bool removeStudySessionFolder(const QString& folder)
{
    if (folder.isEmpty() || QDir::isRelativePath(folder)) {
        logFormat(LogLevel::Warn, "study plugins: not clearing '{}' of a folder without an absolute path",
                  kSessionFolder);
        return false;
    }
    const int rootFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A missing folder has no session to clear, which counts as success; any other open error
    // doesn't.
    if (rootFd < 0)
        return errno == ENOENT;
    const bool removed = removeEntry(rootFd, kSessionFolder);
    ::close(rootFd);
    return removed;
}

} // namespace veltrane::studies
