#pragma once

// VELTRANE_EVALWINDOWTEST: an evaluation run inside a drill window over a synthetic tape
// played to its end: the order cap, the daily-loss lockout and its flattening, the end of
// the run with its report, and the retry offered after a failed load. A value ending in
// ".png" is also the path of a picture of the window. The exit code is the failure count,
// 1 when the journal is not sandboxed.

#include <QByteArray>
#include <QString>

#include <cstdio>

class QApplication;

namespace veltrane {

inline constexpr const char* kEvalWindowTestSelector = "VELTRANE_EVALWINDOWTEST";

// 600 prints of ES from 2026-09-21 13:30 UTC, 20 ms apart: a two-second rise of 4 points,
// then an eight-second fall of about 9; compact JSON.
QByteArray evalWindowTestTape();

int runEvalWindowChecks(QApplication* app, const QString& selectorValue, std::FILE* out = stderr);

} // namespace veltrane
