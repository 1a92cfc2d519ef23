// The one QApplication of the panel framework tests.
#pragma once

#include <QApplication>

namespace veltrane::testing_support {

inline QApplication* frameworkTestApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return existing;
    static int argc = 1;
    static char name[] = "dorizar_panels_framework_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's teardown after windows and fonts crashes at process exit.
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

} // namespace veltrane::testing_support
