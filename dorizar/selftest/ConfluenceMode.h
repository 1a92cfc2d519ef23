#pragma once

// VELTRANE_CONFLUENCETEST: how many profile nodes and resting shelves agree with a gamma
// wall, held with fixed inputs. One "confluence:" line per check, then
// "CONFLUENCETEST fails=%d".

#include <cstdio>

namespace veltrane {

// Returns the failure count.
int runConfluenceChecks(std::FILE* out);

} // namespace veltrane
