#pragma once

// A settings store in its own temporary file, fresh for each test.

#include <QSettings>
#include <QTemporaryDir>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <memory>

namespace veltrane::testing_support {

class WorkspaceSettingsTest : public ::testing::Test {
protected:
    SettingsBatch& store() { return *settings_; }

    // Reads the file back through a second object, as the next start would.
    std::unique_ptr<SettingsBatch> reopen()
    {
        settings_->sync();
        return std::make_unique<testing_support::TestSettings>(path());
    }

private:
    QString path() const { return dir_.filePath(QStringLiteral("workspace.ini")); }

    QTemporaryDir dir_;
    std::unique_ptr<SettingsBatch> settings_ = std::make_unique<testing_support::TestSettings>(path());
};

} // namespace veltrane::testing_support
