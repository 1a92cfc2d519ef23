#pragma once

// The one application object the widget-building modes' tests share.

#include <QApplication>

namespace veltrane {

inline QApplication& widgetTestApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    static int argc = 1;
    static char name[] = "dorizar_selftest_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's teardown after widgets crashes at process exit.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

} // namespace veltrane
