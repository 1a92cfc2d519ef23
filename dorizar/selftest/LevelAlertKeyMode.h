#pragma once

// VELTRANE_LEVELALERTTEST: the key that ties an alert to its level, and when such an alert
// counts as orphaned. A user's own alert must never read as a level's.

#include <cstdio>

namespace veltrane {

// Returns the failure count.
int runLevelAlertTest(std::FILE* out = stderr);

} // namespace veltrane
