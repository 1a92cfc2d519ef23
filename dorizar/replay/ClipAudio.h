// The audio track of a clip: voice notes read from their WAV files and laid on the clip's
// time line.
#pragma once

#include "replay/VoiceNoteMark.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

namespace veltrane {

// The self-tests' name for a voice note laid on a clip.
using ClipSound = VoiceNoteMark;

// 16-bit PCM, mono or stereo (averaged to mono). False for anything else; `out` is
// cleared first. A "data" size left unpatched (0, all ones, or past the end) reads to the
// end of the file.
bool readWavMono16(const QString& path, std::vector<int16_t>& out, int* sampleRate);

// durationMs of clip at sampleRate, the tape from startMs played `speed` times faster;
// each note in the span plays at its own speed from where it falls. `mixedCount` gets the
// notes that were read.
std::vector<int16_t> mixClipAudio(const QList<VoiceNoteMark>& notes, qint64 startMs, double speed, qint64 durationMs,
                                  int sampleRate, int* mixedCount);

} // namespace veltrane
