#pragma once

// Moving a resting paper order: ids stay, prices snap to the tick, bad requests are
// refused, bracket children keep their group and a stop may move through the entry.
// Check lines and the summary go to `out`.

#include <cstdio>

namespace veltrane {

// 1 when any check failed, else 0.
int modifySelfTest(std::FILE* out = stderr);

} // namespace veltrane
