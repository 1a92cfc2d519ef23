// The symbol a worker thread is computing studies for, so a study plug-in can ask
// which chart it runs on. One note per thread, empty until set.
#pragma once

#include <QString>

namespace veltrane {

// Stores text as the calling thread's note and returns the note it replaces.
QString swapThreadStudyNote(const QString& text);
// Puts back a note returned by swapThreadStudyNote.
void restoreThreadStudyNote(const QString& saved);
// The calling thread's note.
QString threadStudyNote();

} // namespace veltrane
