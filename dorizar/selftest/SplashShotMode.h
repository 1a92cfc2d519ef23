#pragma once

// VELTRANE_SPLASHSHOT: every painted splash design saved as a picture, for review without
// starting the terminal.

#include <QString>
#include <QStringList>

#include <cstdio>

namespace veltrane {

// "refined", "tradingfloor", "banner", "minimal", "skyline": the designs 0 to 4.
const QStringList& splashShotVariantNames();

// Saves "<prefix>-<variant>.png" for each design, one line per picture; always 0.
int runSplashShotMode(const QString& prefix, const QString& version, std::FILE* out = stderr);

} // namespace veltrane
