// The one core application of the audio test program: timers and queued signals need it.
#pragma once

#include <QCoreApplication>

namespace veltrane {

inline QCoreApplication& audioTestApp()
{
    if (auto* existing = QCoreApplication::instance())
        return *existing;
    static int argc = 1;
    static char name[] = "dorizar_audio_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

} // namespace veltrane
