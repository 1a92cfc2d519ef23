// The one QApplication of the statistics panel tests.
#pragma once

#include <QApplication>

namespace veltrane::testing_support {

inline QApplication* statisticsTestApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return existing;
    static int argc = 1;
    static char name[] = "dorizar_panels_statistics_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

} // namespace veltrane::testing_support
