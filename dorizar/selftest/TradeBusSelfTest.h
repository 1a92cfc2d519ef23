#pragma once

// The trade bus's promises, checked without a window: nothing lost or reordered in normal
// flow, an overflowing ring counts what it refused and delivers what it took, and a
// synthetic print arrives at once. Check lines and the summary go to `out`.

#include <cstdio>

namespace veltrane {

// The number of failed checks.
int tradeBusSelfTest(std::FILE* out = stderr);

} // namespace veltrane
