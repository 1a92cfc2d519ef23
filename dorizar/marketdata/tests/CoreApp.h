// The one QCoreApplication of the test run: the rings' timers and QSignalSpy::wait need an event loop.
#pragma once

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace veltrane::test {

inline QCoreApplication& coreApp() {
    static int argc = 1;
    static char name[] = "dorizar_marketdata_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Base of fixtures whose members start timers: the application has to exist before them.
class QtFixture : public ::testing::Test {
protected:
    QtFixture() { coreApp(); }
};

}  // namespace veltrane::test
