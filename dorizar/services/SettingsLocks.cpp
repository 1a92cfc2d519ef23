/*
 * Finds the folders that hold settings files and clears from them the locks and half-written files
 * that a killed run left behind. The sweep picks leftovers by file name alone; for a lock it also
 * reads the owner inside and keeps the file if that owner may still be running. Unfinished writes
 * carry no owner to check, so the sweep has to run while nobody is writing settings.
 */
#include "services/SettingsLocks.h"

#include "services/Logger.h"
#include "services/SettingsBehind.h"
#include "services/WriteLeftovers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>

#include <signal.h>

namespace veltrane {
namespace {

const QString kWriting = QStringLiteral(".writing");

bool isSettingsFileName(const QString& name)
{
    return name.endsWith(QLatin1String(".conf")) || name.endsWith(QLatin1String(".ini"));
}

// The settings file a leftover belongs to, empty when it is no leftover of one.
QString settingsFileOfLeftover(const QString& name)
{
    // "a.conf.writing.lock" also ends in ".lock", but chopping that leaves "a.conf.writing", which
    // is no settings name; the second suffix then gives "a.conf".
    for (const QString& suffix : {QStringLiteral(".lock"), kWriting + QStringLiteral(".lock"), kWriting}) {
        if (name.endsWith(suffix) && isSettingsFileName(name.chopped(suffix.size())))
            return name.chopped(suffix.size());
    }
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString writing = name.left(dot);
    if (dot > 0 && writing.endsWith(kWriting) && isTemporaryNameOf(name, writing)
        && isSettingsFileName(writing.chopped(kWriting.size())))
        return writing.chopped(kWriting.size());
    return QString();
}

// QLockFile's content: the owner's process number, its name and its machine's, a line each.
bool lockOfALiveOther(const QString& path)
{
    QFile lock(path);
    if (!lock.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = lock.read(4096).split('\n');
    // An empty file splits into a single empty line, so a lock whose owner was never written
    // counts as abandoned here.
    if (lines.size() < 3 || lines.at(0).isEmpty())
        return false;
    // A process number can only be tested on its own machine, so a lock from elsewhere counts as
    // live.
    if (QString::fromUtf8(lines.at(2)) != QSysInfo::machineHostName())
        return true;
    bool numbered = false;
    const qint64 pid = lines.at(0).toLongLong(&numbered);
    if (!numbered || pid <= 0 || pid == QCoreApplication::applicationPid())
        return false;
    // Signal 0 is not delivered, it only tests for the process. EPERM means it exists under
    // another user, so ESRCH alone counts as gone.
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

} // namespace

QStringList settingsFolders()
{
    QStringList folders{
        QFileInfo(settingsStoreFileName()).absolutePath(),
        QFileInfo(settingsStoreFileNameIn(QStringLiteral("Veltrane"), QStringLiteral("Terminal"))).absolutePath(),
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
    };
    // QDir takes an empty path for the working directory, and the sweep would then delete files
    // there.
    folders.removeAll(QString());
    folders.removeDuplicates();
    return folders;
}

QStringList sweepSettingsLeftovers(const QStringList& folders)
{
    QStringList removed;
    for (const QString& folder : folders) {
        const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
        for (const QFileInfo& entry : entries) {
            const QString name = entry.fileName();
            if (settingsFileOfLeftover(name).isEmpty())
                continue;
            const QString path = entry.absoluteFilePath();
            if (name.endsWith(QLatin1String(".lock")) && lockOfALiveOther(path))
                continue;
            const std::string shown = QDir::toNativeSeparators(path).toStdString();
            const char* what = !name.endsWith(QLatin1String(".lock")) ? "" : entry.size() == 0 ? "the empty lock " : "the lock ";
            if (!QFile::remove(path)) {
                logFormat(LogLevel::Warn, "settings: could not remove {}{} a killed run left behind", what, shown);
                continue;
            }
            logFormat(LogLevel::Warn, "settings: removed {}{} a killed run left behind", what, shown);
            removed.append(path);
        }
    }
    return removed;
}

} // namespace veltrane
