// The one application of the audio test program: timers, queued signals and the sound lab's
// widgets need it.
#pragma once

#include <QApplication>

namespace veltrane {

inline QCoreApplication& audioTestApp()
{
    if (auto* existing = QCoreApplication::instance())
        return *existing;
    // The platform goes on the command line, not in the environment: the engine reads an
    // offscreen QT_QPA_PLATFORM as a headless run, and the device children must not be one.
    static char name[] = "dorizar_audio_tests";
    static char platformFlag[] = "-platform";
    static char platform[] = "offscreen";
    static char* argv[] = {name, platformFlag, platform, nullptr};
    static int argc = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ? 3 : 1;
    static QApplication app(argc, argv);
    return app;
}

} // namespace veltrane
