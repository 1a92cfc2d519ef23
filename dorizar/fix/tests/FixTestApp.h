#pragma once

#include <QCoreApplication>

namespace veltrane {

// The session's sockets and timers need an application object; leaked, because a
// static one crashes at exit.
inline void ensureFixTestApp()
{
    static int argc = 1;
    static char name[] = "dorizar_fix_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

} // namespace veltrane
