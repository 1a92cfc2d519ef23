#pragma once

// The one QApplication of the shell tests, and a fixture that gives each test its own
// settings, data folder and log.

#include "services/Logger.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace veltrane::testing_support {

// Never destroyed: Qt's teardown after windows and fonts crashes at process exit.
inline QApplication* shellTestApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return existing;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "dorizar_shell_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

class ShellFixture : public ::testing::Test {
protected:
    ShellFixture() { shellTestApp(); }

    void SetUp() override
    {
        ASSERT_TRUE(temp_.isValid());
        qputenv("HOME", temp_.path().toUtf8());
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("Veltrane Zorevav"));
        QCoreApplication::setApplicationName(QStringLiteral("Veltrane Dorizar"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, temp_.filePath(QStringLiteral("config")));
        QSettings().clear();
        initLogging();
    }

    void TearDown() override { shutdownLogging(); }

    static std::string logText()
    {
        QFile file(logFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }
    static bool logged(const std::string& line) { return logText().find(line) != std::string::npos; }

    QTemporaryDir temp_{QDir::tempPath() + QStringLiteral("/shelltest-XXXXXX")};
};

} // namespace veltrane::testing_support
