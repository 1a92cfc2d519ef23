#include "services/UpdateChecker.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace veltrane {

namespace {

QString oldPath(const QString& executablePath)
{
    return executablePath + QStringLiteral(".old");
}

QString prevPath(const QString& executablePath)
{
    return executablePath + QStringLiteral(".prev");
}

} // namespace

bool selfUpdateDisabled()
{
    if (!qEnvironmentVariableIsSet(kNoSelfUpdateEnvVar))
        return false;
    return qEnvironmentVariable(kNoSelfUpdateEnvVar).trimmed() != QLatin1String("0");
}

UpdateChecker::UpdateChecker(const QString& currentVersion, QObject* parent)
    : QObject(parent), currentVersion_(currentVersion)
{
}

void UpdateChecker::cleanupAfterUpdate()
{
    cleanupAfterUpdateFor(QCoreApplication::applicationFilePath());
}

bool UpdateChecker::rollbackAvailable()
{
    return rollbackAvailableFor(QCoreApplication::applicationFilePath());
}

QString UpdateChecker::rollbackVersion()
{
    return rollbackVersionFor(QCoreApplication::applicationFilePath());
}

void UpdateChecker::cleanupAfterUpdateFor(const QString& executablePath)
{
    const QString old = oldPath(executablePath);
    if (!QFileInfo::exists(old))
        return;
    const QString prev = prevPath(executablePath);
    QFile::remove(prev);
    if (QFile::rename(old, prev))
        return;
    // The version key would otherwise name a build that is no longer kept.
    QFile::remove(old);
    QSettings().remove(QLatin1String(kUpdatePrevVersionKey));
}

bool UpdateChecker::rollbackAvailableFor(const QString& executablePath)
{
    const QFileInfo prev(prevPath(executablePath));
    return prev.isFile() && prev.size() > 0;
}

QString UpdateChecker::rollbackVersionFor(const QString& executablePath)
{
    if (!rollbackAvailableFor(executablePath))
        return {};
    return QSettings().value(QLatin1String(kUpdatePrevVersionKey)).toString();
}

} // namespace veltrane
