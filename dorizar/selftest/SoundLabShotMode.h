#pragma once

// VELTRANE_SOUNDLABSHOT: the headless sound engine, the sound event taxonomy, and the
// sound lab over a library of generated cues — scan, assign with its make-up gain, the
// mixer chain, a manifest staged and applied — with a picture before and after the import.
// One "soundlabshot:" line per check, then "soundlabshot: %d failure(s); renders: …"; the
// failure count is the exit code.

#include <QString>

#include <cstdio>

class QApplication;

namespace veltrane {

int runSoundLabShotMode(QApplication* app, const QString& path, std::FILE* out = stderr);

} // namespace veltrane
