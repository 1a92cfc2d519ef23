#pragma once

// VELTRANE_LEVELSCORECARDSHOT: four levels and their touches seeded into this run's own
// journal through the levels store, then the journal's level scorecard saved as a
// picture ("levelscorecardshot: saved -> <path> (…)"). 0 when saved, else 1.

#include <QString>

#include <cstdio>

class QApplication;

namespace veltrane {

int runLevelScorecardShotMode(QApplication* app, const QString& path, std::FILE* out = stderr);

} // namespace veltrane
