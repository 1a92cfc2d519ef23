// The widget application of the alert rule and dialog tests (offscreen).
#pragma once

#include <QApplication>

namespace veltrane::test {

inline QApplication& alertsRulesApp()
{
    static int argc = 1;
    static char name[] = "dorizar_alerts_tests";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    // Leaked on purpose: widgets of other tests may outlive a static one.
    return *new QApplication(argc, argv);
}

} // namespace veltrane::test
