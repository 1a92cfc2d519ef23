#pragma once

// VELTRANE_LEVELSTEST: the levels store against a fresh journal in the "levelstest" harness
// sandbox: inserts of the three kinds, queries by symbol, every field's round trip, update
// in place, the mute flag on disk, the schema and removal.
// VELTRANE_LEVELSCORETEST: four backdated levels and nineteen touches graded by kind, by
// symbol, by reaction size and by age, and the best kind, in the "levelscoretest" sandbox.

#include <QString>

#include <cstdio>

class QCoreApplication;

namespace veltrane {

// Each returns the failure count; the selector's value, unless "1", names the report file.
int runLevelsStoreTest(QCoreApplication* app, const QString& selectorValue, std::FILE* out = stderr);
int runLevelScoreTest(QCoreApplication* app, const QString& selectorValue, std::FILE* out = stderr);

} // namespace veltrane
