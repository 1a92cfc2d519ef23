#pragma once

// VELTRANE_WALLTEST: multi-monitor wall layouts without monitors or a shell. Slugs, screen
// matching and rectangle remapping, then the whole life of a stored layout in the wall
// layout manager through a host of fakes that record what it is asked (capture, reload,
// apply with re-placed and folded floats, palette commands, rename, delete, stored layouts
// of other versions, refusals), and last the wall-mode screen records. A value other than
// "1" names a file that receives the lines. Exit code: the failure count.

#include <QString>

#include <cstdio>

namespace veltrane {

inline constexpr char kWallTestSelector[] = "VELTRANE_WALLTEST";

int runWallTestMode(const QString& selectorValue, std::FILE* out = stderr);

} // namespace veltrane
