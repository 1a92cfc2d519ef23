#pragma once

// The settings dialog needs a widget application; whichever test comes first makes it.

#include <QApplication>

namespace veltrane::testing_support {

inline QApplication& settingsTestApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    static int argc = 1;
    static char name[] = "dorizar_settings_tests";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

} // namespace veltrane::testing_support
