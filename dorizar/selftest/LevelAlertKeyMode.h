#pragma once

// VELTRANE_LEVELALERTTEST: the key that ties an alert to its level, and when such an alert
// counts as orphaned. A user's own alert must never read as a level's.

#include <QString>

#include <cstdint>
#include <cstdio>
#include <functional>

namespace veltrane {

// Returns the failure count.
int runLevelAlertTest(std::FILE* out = stderr);
// The same checks on another key reader (levelIdFromAlertKey's signature): one that reads
// a user's text as a level's key fails the check of that text.
using LevelKeyReader = std::function<int64_t(const QString& key)>;
int runLevelAlertTest(const LevelKeyReader& levelIdFromAlertKey, std::FILE* out = stderr);

} // namespace veltrane
