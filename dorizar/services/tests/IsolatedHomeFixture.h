#pragma once

// A test with a home of its own: settings, data folder and log in a temporary folder,
// the logger open for the length of the test. Suites create their application object
// in their own constructor before this one's SetUp runs.

#include "services/Logger.h"

#include "LogTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace veltrane::testing_support {

class IsolatedHomeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp_.isValid());
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("Veltrane Zorevav"));
        QCoreApplication::setApplicationName(QStringLiteral("Veltrane Dorizar"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, temp_.filePath(QStringLiteral("config")));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, temp_.filePath(QStringLiteral("config")));
        QSettings().clear();
        // A test before this one in the process may have left the logger open on its own file.
        shutdownLogging();
        initLogging();
    }

    void TearDown() override { shutdownLogging(); }

    // Settings written as the test's objects went are still pending; flushed now, while the
    // folder exists, they are not written at exit into a folder made again under /tmp.
    ~IsolatedHomeFixture() override { QSettings().sync(); }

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
    ScopedEnv home_{"HOME", temp_.path().toStdString()};
    ScopedEnv level_{"VELTRANE_LOG_LEVEL", "debug"};
};

} // namespace veltrane::testing_support
