#include "services/SettingsLocks.h"

#include "services/Logger.h"
#include "services/SettingsBehind.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace veltrane {

QStringList settingsFolders()
{
    QStringList folders{
        QFileInfo(settingsStoreFileName()).absolutePath(),
        QFileInfo(settingsStoreFileNameIn(QStringLiteral("Veltrane"), QStringLiteral("Terminal"))).absolutePath(),
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
    };
    folders.removeAll(QString());
    folders.removeDuplicates();
    return folders;
}

QStringList removeEmptySettingsLocks(const QStringList& folders)
{
    QStringList removed;
    for (const QString& folder : folders) {
        const QFileInfoList locks =
            QDir(folder).entryInfoList({QStringLiteral("*.conf.lock"), QStringLiteral("*.ini.lock")},
                                       QDir::Files | QDir::Hidden | QDir::NoSymLinks);
        for (const QFileInfo& lock : locks) {
            if (lock.size() != 0)
                continue;
            const QString path = lock.absoluteFilePath();
            if (!QFile::remove(path)) {
                logFormat(LogLevel::Warn, "settings: could not remove the empty lock {} a killed run left behind",
                          QDir::toNativeSeparators(path).toStdString());
                continue;
            }
            logFormat(LogLevel::Warn, "settings: removed the empty lock {} a killed run left behind",
                      QDir::toNativeSeparators(path).toStdString());
            removed.append(path);
        }
    }
    return removed;
}

} // namespace veltrane
