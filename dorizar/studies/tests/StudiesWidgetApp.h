#pragma once

// The one widget application of the studies test program, made by whichever dialog test
// runs first and kept to the end.

#include <QApplication>

namespace veltrane::testing_support {

inline QApplication& studiesWidgetApp()
{
    static int argc = 1;
    static char name[] = "dorizar_studies_tests";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

} // namespace veltrane::testing_support
