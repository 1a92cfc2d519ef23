// The voice test program's one application object, made by whichever case needs it first.
#pragma once

#include <QApplication>

namespace veltrane::testing_support {

inline QApplication* voiceTestApp()
{
    if (QCoreApplication* existing = QCoreApplication::instance())
        return qobject_cast<QApplication*>(existing);
    static int argc = 1;
    static char name[] = "dorizar_voice_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

} // namespace veltrane::testing_support
