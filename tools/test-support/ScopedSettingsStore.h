#pragma once

// Points the user-scope settings store (both formats) at a test's own folder while it lives.
// The store's folder is a process-wide setting that outlives the test: left pointing into a
// folder the test has removed, the next settings write anywhere in the program makes that
// folder again, to hold one settings file. So an ending scope points the store back at the
// scope around it, or at the program's own folder.

#include "ProgramSettingsStore.h"

#include "services/SettingsBehind.h"

#include <QDir>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <utility>

namespace veltrane::testing_support {

// Sets `key` in the store the product reads, and waits until the file holds it: a test seeds
// settings this way, not by writing the file, which the product reads once per store.
inline void storeSetting(const QString& key, const QVariant& value)
{
    writeSettingBehind(key, value);
    waitForSettingsBehind();
}

// A test's QSettings over the store the product reads: each change is in the store at once
// and in the file before the call returns, as a QSettings of the test's own would have it.
class TestSettings : public SettingsBatch {
public:
    TestSettings() = default;
    explicit TestSettings(QString file) : SettingsBatch(std::move(file)) {}
    TestSettings(QString file, QSettings::Format) : SettingsBatch(std::move(file)) {}

    void setValue(const QString& key, const QVariant& value)
    {
        SettingsBatch::setValue(key, value);
        syncNow();
    }
    void remove(const QString& key)
    {
        SettingsBatch::remove(key);
        syncNow();
    }
    void clear()
    {
        SettingsBatch::clear();
        syncNow();
    }
    void sync() { syncNow(); }
    QSettings::Status status() const { return written() ? QSettings::NoError : QSettings::AccessError; }
};

class ScopedSettingsStore {
public:
    explicit ScopedSettingsStore(QString folder) : folder_(std::move(folder)), outer_(innermost())
    {
        innermost() = this;
        pointStoreAt(folder_);
    }
    ~ScopedSettingsStore()
    {
        waitForSettingsBehind(); // what is still pending lands here, while the folder is there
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
        settingsStoreMoved();
    }

    QString folder_;
    ScopedSettingsStore* outer_;
};

} // namespace veltrane::testing_support
