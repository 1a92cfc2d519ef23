// Measuring and decoding audio files without the device: the loudness make-up gain of a
// cue, a file's length and a mono decode. Any thread; each call opens and closes its own
// decoder, in the file's own format.
#pragma once

#include <QList>
#include <QString>

namespace veltrane {

// 0.1 / rms of the first 60 s, clamped to 0.25..4.0; 1.0 with measured false when there is
// nothing to measure (missing, undecodable or silent).
float loudnessMakeupGain(const QString& path, bool* measured = nullptr);

// Decoded length in seconds; 0 when it is missing, does not decode or has no known length.
double audioFileDurationSec(const QString& path);

// Each frame as the mean of its channels, at most 30 s plus one chunk; empty (rate 0) when
// unreadable.
QList<float> decodeAudioFileMono(const QString& path, int* sampleRate = nullptr);

} // namespace veltrane
