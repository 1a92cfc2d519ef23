// The one application object the Qt benchmarks share: Qt wants exactly one.
#pragma once

#include <QCoreApplication>

#include <memory>

namespace veltrane::bench {

inline void ensureCoreApp()
{
    static int argc = 1;
    static char name[] = "veltrane_bench";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(argc, argv);
}

} // namespace veltrane::bench
