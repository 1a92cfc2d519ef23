// The one QApplication of the quant panel tests, and the backend stand-in holder the panels'
// fetchers are pointed at through.
#pragma once

#include "BackendStandin.h"
#include "StandinOnLoopback.h"

#include <QApplication>

namespace veltrane::testing_support {

inline QApplication* quantTestApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return existing;
    static int argc = 1;
    static char name[] = "dorizar_panels_quant_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

} // namespace veltrane::testing_support
