#pragma once

// VELTRANE_PANELRESOLVE: a typed or spoken panel request resolves to the right key of a
// small catalogue, and filler words or unknown names resolve to nothing. Exit code: the
// failure count.

#include <cstdio>

namespace veltrane {

inline constexpr char kPanelResolveSelector[] = "VELTRANE_PANELRESOLVE";

int runPanelResolveMode(std::FILE* out = stderr);

} // namespace veltrane
