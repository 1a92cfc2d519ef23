#include "studies/ThreadStudyNote.h"

#include <utility>

namespace veltrane {
namespace {

QString& note()
{
    thread_local QString text;
    return text;
}

} // namespace

QString swapThreadStudyNote(const QString& text) { return std::exchange(note(), text); }

void restoreThreadStudyNote(const QString& saved) { note() = saved; }

QString threadStudyNote() { return note(); }

} // namespace veltrane
