#pragma once

// Where a mode may keep state apart from the user's own: the harness sandbox (its own
// application name and test-mode standard locations), a throw-away settings store, and
// the way out that skips teardown.

#include "services/SettingsBehind.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

class QCoreApplication;

namespace veltrane {

// Renames the application to "Veltrane Dorizar/harness/<mode>", switches the standard
// locations to their test mode and creates the sandbox's data folder. Returns that
// folder; empty when it could not be created.
QString enterHarnessSandbox(QCoreApplication* app, const QString& mode);

// True when `path` lies inside the sandbox's data folder (checked before a mode deletes
// a store it is about to seed).
bool isInsideHarnessSandbox(const QString& path);

// Removes the folder with everything in it, only when it lies inside the sandbox's data
// folder: an empty path would name the working folder, another one the user's own files.
// False when it was refused or could not be removed.
bool removeSandboxedFolder(const QString& path);

// Flushes every C stream and ends the process at once with `status`: no destructors, no
// event-loop teardown.
[[noreturn]] void hardExit(int status);

// Sets a mode's settings through the terminal's settings writer, in order behind every
// change already on its way (a direct write could be overtaken by one of those landing
// after it), and returns once they are in the file, where a plain QSettings reads them.
void storeHarnessSettings(QList<SettingChange> changes);
inline void storeHarnessSetting(const QString& key, const QVariant& value)
{
    storeHarnessSettings({{key, value}});
}

// While alive, every default-constructed QSettings reads and writes an INI file in a
// temporary folder that is removed afterwards. Inactive when the folder could not be made.
class TemporarySettingsSandbox {
public:
    TemporarySettingsSandbox();
    ~TemporarySettingsSandbox();
    TemporarySettingsSandbox(const TemporarySettingsSandbox&) = delete;
    TemporarySettingsSandbox& operator=(const TemporarySettingsSandbox&) = delete;

    bool isActive() const { return folder_.isValid(); }
    QString path() const { return folder_.path(); }

private:
    QTemporaryDir folder_;
};

} // namespace veltrane
