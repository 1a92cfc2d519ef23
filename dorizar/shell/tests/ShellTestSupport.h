#pragma once

// The one QApplication of the shell tests, and the fixture that gives each test a home
// of its own.

#include "IsolatedHomeFixture.h"

#include <QApplication>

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

class ShellFixture : public IsolatedHomeFixture {
protected:
    ShellFixture() { shellTestApp(); }
};

} // namespace veltrane::testing_support
