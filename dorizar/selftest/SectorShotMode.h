#pragma once

// VELTRANE_SECTORSHOT: the sector treemap fed a fixture file, saved to the selector's path
// and judged by the background census with an ink floor of 0.05 ("sectorshot: PASS …").
// 0 on pass, else 1.

#include <QString>

#include <cstdio>

class QApplication;

namespace veltrane {

int runSectorShotMode(QApplication* app, const QString& path, std::FILE* out = stderr);

} // namespace veltrane
