/*
 * Path and file helpers for building fixtures on disk, where a failed write comes back as an empty
 * path and the existence checks take whole lists.
 */
#include "selftest/FixtureFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace veltrane {

QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

QString writeBytesFile(const QString& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    // A short count gives the empty path too, but the file stays in the folder.
    if (file.write(bytes) != bytes.size())
        return {};
    return path;
}

bool allFilesExist(const QStringList& paths)
{
    // An empty list passes, here and in noFileExists.
    return std::all_of(paths.begin(), paths.end(), [](const QString& path) { return QFileInfo::exists(path); });
}

bool noFileExists(const QStringList& paths)
{
    return std::none_of(paths.begin(), paths.end(), [](const QString& path) { return QFileInfo::exists(path); });
}

} // namespace veltrane
