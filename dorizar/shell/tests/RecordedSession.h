// The session log as shell tests read it back: a fresh folder per restart, so a test sees
// only the actions of its own run.
#pragma once

#include "replay/SessionRecorder.h"

#include <QList>
#include <QTemporaryDir>

#include <limits>

namespace veltrane::testing_support {

inline void restartTestRecording()
{
    static QTemporaryDir root;
    static int run = 0;
    SessionRecorder::instance().begin(0, root.filePath(QString::number(++run)));
}

// Every action of the recorder's folder, oldest first.
inline QList<SessionEvent> recordedEvents()
{
    return loadSessionEvents(SessionRecorder::instance().dir(), std::numeric_limits<int64_t>::min(),
                             std::numeric_limits<int64_t>::max());
}

} // namespace veltrane::testing_support
