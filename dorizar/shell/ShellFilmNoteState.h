#pragma once

// The film note being recorded while its key is held: the WAV file beside the session's log,
// when it began and the symbol it was recorded on. Held by the main window; read by its film
// note and voice sources.

#include "replay/VoiceNoteWriter.h"

#include <QString>
#include <QtGlobal>

namespace veltrane {

struct ShellFilmNoteState {
    // Open only from the key's press until the capture's last chunks are written.
    VoiceNoteWriter writer;
    // Epoch ms of the note's start; 0 when none is being recorded.
    qint64 startMs = 0;
    QString symbol;
};

} // namespace veltrane
