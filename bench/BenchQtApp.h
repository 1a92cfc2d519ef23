// The one application object the Qt benchmarks share: Qt wants exactly one, and
// text measuring needs a GUI application (on the offscreen platform).
#pragma once

#include <QGuiApplication>

#include <memory>

namespace veltrane::bench {

inline void ensureCoreApp()
{
    static int argc = 1;
    static char name[] = "veltrane_bench";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QGuiApplication> app;
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace veltrane::bench
