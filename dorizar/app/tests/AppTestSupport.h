#pragma once

// Start-up tests run inside one TimedApplication, with settings, data and log in a
// temporary folder of their own.

#include "app/TimedApplication.h"
#include "services/Logger.h"

#include "LogTestSupport.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace veltrane::testing_support {

inline TimedApplication& testApp()
{
    static int argc = 1;
    static char name[] = "dorizar_app_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's teardown after windows and fonts crashes at process exit.
    static TimedApplication* app = new TimedApplication(argc, argv);
    return *app;
}

class AppFixture : public ::testing::Test {
protected:
    AppFixture() { testApp(); }

    void SetUp() override
    {
        ASSERT_TRUE(temp_.isValid());
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("Veltrane Zorevav"));
        QCoreApplication::setApplicationName(QStringLiteral("Veltrane Dorizar"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, temp_.path() + QStringLiteral("/config"));
        initLogging();
    }

    void TearDown() override { shutdownLogging(); }

    static std::string logText()
    {
        QFile file(logFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }
    static bool logged(const std::string& line) { return logText().find(line) != std::string::npos; }

    QTemporaryDir temp_{QDir::tempPath() + QStringLiteral("/apptest-XXXXXX")};
    ScopedEnv home_{"HOME", temp_.path().toStdString()};
    ScopedEnv level_{"VELTRANE_LOG_LEVEL", "debug"};
};

} // namespace veltrane::testing_support
