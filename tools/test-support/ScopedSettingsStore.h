#pragma once

// Points the user-scope settings store (both formats) at a test's own folder while it lives.
// The store's folder is a process-wide setting that outlives the test: left pointing into a
// folder the test has removed, the next settings write anywhere in the program makes that
// folder again, to hold one settings file. So an ending scope points the store back at the
// scope around it, or at the program's own folder.

#include "ProgramSettingsStore.h"

#include <QDir>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <utility>

namespace veltrane::testing_support {

class ScopedSettingsStore {
public:
    explicit ScopedSettingsStore(QString folder) : folder_(std::move(folder)), outer_(innermost())
    {
        innermost() = this;
        pointStoreAt(folder_);
    }
    ~ScopedSettingsStore()
    {
        QSettings().sync(); // what is still pending lands here, while the folder is there
        innermost() = outer_;
        pointStoreAt(outer_ ? outer_->folder_ : programFolder());
    }
    ScopedSettingsStore(const ScopedSettingsStore&) = delete;
    ScopedSettingsStore& operator=(const ScopedSettingsStore&) = delete;

    const QString& folder() const { return folder_; }

private:
    static ScopedSettingsStore*& innermost()
    {
        static ScopedSettingsStore* scope = nullptr;
        return scope;
    }
    static QString programFolder()
    {
        const QString own = programSettingsFolder();
        if (!own.isEmpty())
            return own;
        static const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/settings-XXXXXX"));
        return folder.path();
    }
    static void pointStoreAt(const QString& folder)
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
    }

    QString folder_;
    ScopedSettingsStore* outer_;
};

} // namespace veltrane::testing_support
