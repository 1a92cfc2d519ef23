// Where helper processes live and how their model folders are probed.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace veltrane {

// The helper beside the program; Linux builds carry no ".exe". Existence is not checked.
inline QString helperExePath(const QString& name)
{
#ifdef Q_OS_WIN
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name + QLatin1String(".exe");
#else
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
#endif
}

// True at the first name, in list order, that is an existing file in `dir`.
inline bool anyFileExistsIn(const QString& dir, const QStringList& names)
{
    for (const QString& name : names) {
        if (QFileInfo(dir + QLatin1Char('/') + name).isFile())
            return true;
    }
    return false;
}

// The bytes of every file below `root`, sub-folders included: a model cut short shows here.
inline qint64 modelFolderBytes(const QString& root)
{
    qint64 total = 0;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

} // namespace veltrane
