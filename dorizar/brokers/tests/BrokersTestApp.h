// The one application object of the brokers tests.
#pragma once

#include <QApplication>

namespace veltrane {

inline void ensureApp()
{
    static int argc = 1;
    static char name[] = "dorizar_brokers_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QApplication(argc, argv); // leaked on purpose: a static one crashes at exit
}

} // namespace veltrane
