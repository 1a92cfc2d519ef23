#pragma once

// The one QApplication of the harness's widget tests, made on first use and kept for the
// rest of the process.

#include <QApplication>

namespace veltrane::testing_support {

inline QApplication& selftestTestApp()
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

} // namespace veltrane::testing_support
