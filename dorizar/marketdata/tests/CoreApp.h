// The one application of the test run: the rings' timers and QSignalSpy::wait need an event loop,
// and the symbol search dialog needs widgets (offscreen).
#pragma once

#include <QApplication>

#include <gtest/gtest.h>

namespace veltrane::test {

inline QCoreApplication& coreApp() {
    static int argc = 1;
    static char name[] = "dorizar_marketdata_tests";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: input devices the key tests create would outlive a static one.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Base of fixtures whose members start timers: the application has to exist before them.
class QtFixture : public ::testing::Test {
protected:
    QtFixture() { coreApp(); }
};

}  // namespace veltrane::test
