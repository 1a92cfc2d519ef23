// The settings folder of one test program, set before its first test. The programs of a run
// share one home, and with it Qt's test-mode settings file: a setting one program changed
// for a moment (a language, say) was read by another as its own.

#include "ProgramSettingsStore.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace {

const bool programSettingsStoreSet = [] {
    using veltrane::testing_support::kProgramSettingsVariable;
    QString folder = qEnvironmentVariable(kProgramSettingsVariable);
    if (folder.isEmpty()) {
        static const QTemporaryDir made(QDir::tempPath() + QStringLiteral("/test-settings-XXXXXX"));
        folder = made.path();
        qputenv(kProgramSettingsVariable, QFile::encodeName(folder));
    }
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
    return true;
}();

} // namespace
