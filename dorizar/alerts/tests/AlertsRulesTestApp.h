// The widget application of the alert rule and dialog tests: the alerts tests' own, so that
// one process never makes two.
#pragma once

#include "alerts/tests/AlertsTestSupport.h"

namespace veltrane::test {

inline QApplication& alertsRulesApp()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return alerts_test::alertsTestApp();
}

} // namespace veltrane::test
