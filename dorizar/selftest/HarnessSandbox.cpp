#include "selftest/HarnessSandbox.h"

#include "replay/SessionRecorder.h"
#include "services/Logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <unistd.h>

namespace veltrane {

namespace {

QString harnessDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

} // namespace

QString enterHarnessSandbox(QCoreApplication* app, const QString& mode)
{
    Q_UNUSED(app); // the name is process-wide; the argument keeps the call site explicit
    QCoreApplication::setApplicationName(QStringLiteral("Veltrane Dorizar/harness/%1").arg(mode));
    QStandardPaths::setTestModeEnabled(true);
    const QString folder = harnessDataFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return {};
    return folder;
}

bool isInsideHarnessSandbox(const QString& path)
{
    if (!QStandardPaths::isTestModeEnabled()
        || !QCoreApplication::applicationName().startsWith(QLatin1String("Veltrane Dorizar/harness/")))
        return false;
    const QString folder = QDir::cleanPath(QFileInfo(harnessDataFolder()).absoluteFilePath());
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return !folder.isEmpty() && target.startsWith(folder + QLatin1Char('/'));
}

bool removeSandboxedFolder(const QString& path)
{
    if (path.isEmpty() || !isInsideHarnessSandbox(path))
        return false;
    return QDir(path).removeRecursively();
}

void hardExit(int status)
{
    // No exit handler runs past _exit: the log's and the session's queued lines are
    // written first.
    SessionRecorder::instance().flush();
    flushLogging();
    std::fflush(nullptr);
    ::_exit(status);
}

// A template of its own: the default one is named after the application, and the harness
// name's slashes point into folders that do not exist, which left the sandbox inactive.
TemporarySettingsSandbox::TemporarySettingsSandbox()
    : folder_(QDir::tempPath() + QStringLiteral("/veltrane-harness-settings-XXXXXX"))
{
    if (!folder_.isValid())
        return;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder_.path());
    settingsStoreMoved();
}

TemporarySettingsSandbox::~TemporarySettingsSandbox()
{
    if (!folder_.isValid())
        return;
    QSettings::setDefaultFormat(QSettings::NativeFormat);
    settingsStoreMoved();
}

void storeHarnessSettings(QList<SettingChange> changes)
{
    writeSettingsBehind(std::move(changes));
    waitForSettingsBehind();
}

} // namespace veltrane
