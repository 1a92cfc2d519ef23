#pragma once

// The recording side of the film: the session event log with the status-message log
// (VELTRANE_SESSIONLOGTEST), and the voice-note writer with the note event that ties a
// note to its session (VELTRANE_FILMNOTETEST). Both write only into a temporary folder
// of their own; the result is the number of failed checks.

#include <QString>

#include <cstdio>

namespace veltrane {

inline constexpr const char* kSessionLogTestSelector = "VELTRANE_SESSIONLOGTEST";
inline constexpr const char* kFilmNoteTestSelector = "VELTRANE_FILMNOTETEST";

int runSessionLogChecks(std::FILE* out = stderr);
// The same checks recording into `sessions` (a folder that need not exist yet): where the
// recorder cannot write, the checks of what it should have kept fail.
int runSessionLogChecks(const QString& sessions, std::FILE* out = stderr);
int runFilmNoteChecks(std::FILE* out = stderr);
// The same checks writing the notes and the session into `folder`: where the writer cannot
// write, the checks of what it should have kept fail.
int runFilmNoteChecks(const QString& folder, std::FILE* out = stderr);

} // namespace veltrane
