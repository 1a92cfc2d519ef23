#pragma once

// VELTRANE_CLIPEXPORTTEST: from a replayed tape to an MP4 clip: voice-note WAV files read
// back, voice notes laid on a clip's audio at its speed, the platform's H.264/AAC encoder,
// and the film room filming a stretch of tape, refused with under a second left. A value
// ending in ".png" is also the path of a picture of the film window. The exit code is the
// failure count.

#include <QByteArray>
#include <QString>

#include <cstdio>

class QApplication;

namespace veltrane {

inline constexpr const char* kClipExportTestSelector = "VELTRANE_CLIPEXPORTTEST";

// One second of a 440 Hz tone at amplitude 8000, 16-bit mono PCM at 16000 Hz, as a WAVE
// file; without its sizes the RIFF and data sizes are 0, as in a recording never finished.
QByteArray toneWavBytes(bool withSizes);
bool writeToneWav(const QString& path, bool withSizes);

// 600 prints of ES from 2026-09-21 13:30 UTC, 20 ms apart, swinging 1.6 points; compact JSON.
QByteArray clipExportTestTape();

int runClipExportChecks(QApplication* app, const QString& selectorValue, std::FILE* out = stderr);

} // namespace veltrane
