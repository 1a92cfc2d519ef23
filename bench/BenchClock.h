// The wall clock the depth benchmarks pin, so the age of every book is the same on
// every run.
#pragma once

#include <cstdint>

namespace veltrane::bench {

inline constexpr int64_t kBenchNowMs = 1'772'721'000'000;

} // namespace veltrane::bench
