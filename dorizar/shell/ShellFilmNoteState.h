#pragma once

// The film note being recorded while its key is held: the WAV file beside the session's log,
// when it began and the symbol it was recorded on. Held by the main window; read by its film
// note and voice sources.

#include "replay/VoiceNoteWriter.h"

#include <QString>
#include <QtGlobal>

#include <memory>

namespace veltrane {

struct ShellFilmNoteState {
    // Used on the file writer's thread only: opened, written and finished there, in order.
    std::shared_ptr<VoiceNoteWriter> writer;
    // From the key's press until the capture's last chunks are handed to the writer.
    bool recording = false;
    QString path;
    // Epoch ms of the note's start; 0 when none is being recorded.
    qint64 startMs = 0;
    QString symbol;
};

} // namespace veltrane
