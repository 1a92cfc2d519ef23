#pragma once

// A test with a home of its own: settings, data folder and log in a temporary folder,
// the logger open for the length of the test. Suites create their application object
// in their own constructor before this one's SetUp runs.

#include "services/Logger.h"
#include "services/SettingsBehind.h"

#include "LogTestSupport.h"
#include "ScopedSettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace veltrane::testing_support {

class IsolatedHomeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A change an earlier test of the process handed to the settings writer lands first,
        // in that test's store: none is read here as on its way.
        waitForSettingsBehind();
        ASSERT_TRUE(temp_.isValid());
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("Veltrane Zorevav"));
        QCoreApplication::setApplicationName(QStringLiteral("Veltrane Dorizar"));
        settings_.emplace(temp_.filePath(QStringLiteral("config")));
        // Emptied through the store, which the writer lands: a QSettings of the file's name
        // would write it on this thread and keep a copy that a later read may take as current.
        SettingsBatch emptied;
        emptied.clear();
        ASSERT_TRUE(emptied.syncNow());
        // A test before this one in the process may have left the logger open on its own file.
        shutdownLogging();
        initLogging();
    }

    void TearDown() override
    {
        // What the test handed to the settings writer lands in its own store: no change on
        // its way is read by the next test.
        waitForSettingsBehind();
        shutdownLogging();
    }

    static std::string logText()
    {
        flushLogging();
        QFile file(logFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }
    static bool logged(const std::string& line, std::size_t from = 0)
    {
        return logText().find(line, from) != std::string::npos;
    }

    QTemporaryDir temp_{QDir::tempPath() + QStringLiteral("/isolated-XXXXXX")};
    // Ends before the folder goes: what the test's objects left pending is written into it,
    // and later writes go elsewhere.
    std::optional<ScopedSettingsStore> settings_;
    ScopedEnv home_{"HOME", temp_.path().toStdString()};
    ScopedEnv level_{"VELTRANE_LOG_LEVEL", "debug"};
};

} // namespace veltrane::testing_support
