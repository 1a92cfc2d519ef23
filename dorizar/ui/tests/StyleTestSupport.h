// The one QApplication of the style tests, with settings in a private folder, and the
// small helpers the ui tests share.
#pragma once

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

namespace veltrane::test {

// Test texts are written in UTF-8.
inline QString q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

inline QApplication& styleTestApp()
{
    // Another suite of this executable may have made the application already.
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    // Settings resolve their folder once, so it is fixed before the first QSettings.
    static QTemporaryDir configDir;
    static const bool configured = [] {
        qputenv("XDG_CONFIG_HOME", configDir.path().toUtf8());
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen"); // no display on the build machines
        return true;
    }();
    (void)configured;
    static int argc = 1;
    static char name[] = "dorizar_ui_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: tearing Qt down after registered fonts and input devices crashes
    // at process exit, and the process is ending anyway.
    static QApplication* app = new QApplication(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltrane Zorevav"));
    QCoreApplication::setApplicationName(QStringLiteral("Veltrane Dorizar"));
    return *app;
}

// Starts each test with the preference keys unset.
class StyleFixture : public ::testing::Test {
protected:
    StyleFixture()
    {
        styleTestApp();
        testing_support::TestSettings settings;
        for (const char* key : {"ui/minimal_mode", "ui/hide_trade_mode_labels", "ui/stream_live_label",
                                "ui/text_scale"})
            settings.remove(QLatin1String(key));
    }
};

} // namespace veltrane::test
