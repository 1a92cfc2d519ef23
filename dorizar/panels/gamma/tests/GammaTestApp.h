// The one application of the gamma test program: widgets need a QApplication, and the
// answer readers only an event loop, so every test asks for the same one.
#pragma once

#include <QApplication>

namespace veltrane::testing_support {

inline QCoreApplication& gammaTestApp()
{
    if (QCoreApplication* existing = QCoreApplication::instance())
        return *existing;
    static int argc = 1;
    static char name[] = "dorizar_panels_gamma_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: widgets of a failed test may outlive a static one.
    return *new QApplication(argc, argv);
}

} // namespace veltrane::testing_support
