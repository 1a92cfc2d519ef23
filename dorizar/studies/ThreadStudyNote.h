// The symbol a thread is computing studies for, so a study plug-in can ask which chart
// it runs on. One note per thread, empty until set. Lives with the studies because the
// plug-in host reads it; the charts set it.
#pragma once

#include <QString>

namespace veltrane {

// Stores text as the calling thread's note and returns the note it replaces.
QString swapThreadStudyNote(const QString& text);
// Puts back a note returned by swapThreadStudyNote.
void restoreThreadStudyNote(const QString& saved);
// The calling thread's note.
QString threadStudyNote();

// The same note under the names the plug-in host reads it by.
inline QString swapThreadStudySymbol(const QString& symbol) { return swapThreadStudyNote(symbol); }
inline void restoreThreadStudySymbol(const QString& saved) { restoreThreadStudyNote(saved); }
inline QString threadStudySymbol() { return threadStudyNote(); }

// Puts the thread's note back however the compute ends.
class StudyNoteScope {
public:
    explicit StudyNoteScope(const QString& symbol) : saved_(swapThreadStudyNote(symbol)) {}
    ~StudyNoteScope() { restoreThreadStudyNote(saved_); }
    StudyNoteScope(const StudyNoteScope&) = delete;
    StudyNoteScope& operator=(const StudyNoteScope&) = delete;

private:
    QString saved_;
};

} // namespace veltrane
