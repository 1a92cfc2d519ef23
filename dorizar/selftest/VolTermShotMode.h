#pragma once

// VELTRANE_VOLTERMSHOT: the volatility term-structure panel's entry animation, pinned at
// fixed points of its progress once its curve has come in, one picture a frame.

#include <QString>

#include <cstdio>

class QApplication;

namespace veltrane {

// 1 when no curve of two points or more came within `waitMs`, else 0.
int runVolTermShotMode(QApplication* app, const QString& selectorValue, int waitMs = 30000, std::FILE* out = stderr);

} // namespace veltrane
