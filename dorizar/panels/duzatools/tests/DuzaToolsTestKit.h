// What the duza tool tests share: one QApplication and a settings store in a temporary folder.
#pragma once

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane::test {

inline QApplication* duzaToolsTestApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return existing;
    static int argc = 1;
    static char name[] = "dorizar_panels_duzatools_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

// Settings and the application data location both live in the fixture's folder.
class DuzaToolsTest : public ::testing::Test {
protected:
    DuzaToolsTest() { duzaToolsTestApp(); }

    void SetUp() override
    {
        ASSERT_TRUE(temp_.isValid());
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("Veltrane Zorevav"));
        QCoreApplication::setApplicationName(QStringLiteral("Veltrane Dorizar"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, temp_.filePath(QStringLiteral("config")));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, temp_.filePath(QStringLiteral("config")));
        QSettings().clear();
    }

    QTemporaryDir temp_{QDir::tempPath() + QStringLiteral("/duzatools-XXXXXX")};
};

} // namespace veltrane::test
