#pragma once

// The paper engine's exposure and flatten rules: a flatten closes at a real print and
// leaves nothing behind, no order fills without a print of its own symbol, gapped stops
// fill at the print, market orders wait for a fresh print and the session-end close uses
// the last print. Check lines and the summary go to `out`.

#include <cstdio>

namespace veltrane {

// The number of failed checks.
int flattenSelfTest(std::FILE* out = stderr);

} // namespace veltrane
