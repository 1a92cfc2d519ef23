// A voice note of a recorded session placed on the replay's time line.
#pragma once

#include <QString>
#include <QtGlobal>

namespace veltrane {

struct VoiceNoteMark {
    qint64 tMs = 0;
    QString path;  // absolute path of an existing WAV file
};

} // namespace veltrane
