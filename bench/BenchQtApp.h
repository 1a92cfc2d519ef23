// The one application object the Qt benchmarks share: Qt wants exactly one, text
// measuring needs a GUI application (on the offscreen platform), and the event-delivery
// benchmark needs the terminal's own application class.
#pragma once

#include "app/TimedApplication.h"

namespace veltrane::bench {

inline void ensureCoreApp()
{
    static int argc = 1;
    static char name[] = "veltrane_bench";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: at exit, widgets and singletons made by the benchmarks would
    // outlive a destroyed application.
    new TimedApplication(argc, argv);
}

} // namespace veltrane::bench
