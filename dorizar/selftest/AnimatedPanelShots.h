#pragma once

// Frames of the panels' entry animations pinned at fixed progress, one picture per frame:
// the volatility term structure (VELTRANE_VOLTERMSHOT, fed by its own public source) and
// the sector treemap and rotation panels (VELTRANE_SECTORTRACESHOT, fed from a file). The
// selector's value is the output base; a trailing ".png" is dropped.

#include <QString>

#include <cstdio>

class QApplication;

namespace veltrane {

// The base without a trailing ".png" (exact case); "%1<infix>_t%2.png" for `hundredths`.
QString animationFramePath(const QString& selectorValue, const QString& infix, int hundredths);

// 0 when the curve came (at least two points) within 30 s and every frame was saved.
int runVolTermShotMode(QApplication* app, const QString& selectorValue, std::FILE* out = stderr);
// 0 when the payload file opened and every frame was saved.
int runSectorTraceShotMode(QApplication* app, const QString& selectorValue, std::FILE* out = stderr);

} // namespace veltrane
