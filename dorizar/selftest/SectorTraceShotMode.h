#pragma once

// VELTRANE_SECTORTRACESHOT: the entry animations of the sector treemap and the sector
// rotation panels, pinned at fixed points of their progress and saved one picture a frame.

#include <QString>

#include <cstdio>

class QApplication;

namespace veltrane {

// A base path without a trailing ".png": "base.png" and "base" name the same frames.
QString frameBasePath(const QString& selectorValue);
// "<base><infix>_t<hundredths>.png", the hundredths truncated.
QString framePath(const QString& base, const QString& infix, double progress);

// `payloadPath` is the sector payload both panels are fed. 1 when it cannot be read, else 0.
int runSectorTraceShotMode(QApplication* app, const QString& selectorValue, const QString& payloadPath,
                           std::FILE* out = stderr);

} // namespace veltrane
