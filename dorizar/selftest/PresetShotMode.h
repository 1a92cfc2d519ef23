#pragma once

#include <QString>

class QApplication;

namespace veltrane {

// A preset ES chart (VWAP, volume profile, gamma walls) over the seeded tape, saved to
// `path` and judged by the top-colour test. Without a path nothing is drawn: "presetshot:
// FAIL no output path" and 1. Else 0 when saved and not blank, 1 otherwise.
int runPresetShotMode(QApplication* app, const QString& path);

} // namespace veltrane
