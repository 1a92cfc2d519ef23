#pragma once

// Start-up tests run inside one TimedApplication, each in a home of its own.

#include "app/TimedApplication.h"

#include "IsolatedHomeFixture.h"

namespace veltrane::testing_support {

inline TimedApplication& testApp()
{
    static int argc = 1;
    static char name[] = "dorizar_app_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's teardown after windows and fonts crashes at process exit.
    static TimedApplication* app = new TimedApplication(argc, argv);
    return *app;
}

class AppFixture : public IsolatedHomeFixture {
protected:
    AppFixture() { testApp(); }
};

} // namespace veltrane::testing_support
