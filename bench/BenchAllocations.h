// This thread's heap allocations so far, so a benchmark can show its loop makes none.
#pragma once

namespace veltrane::bench {

long heapAllocations();

} // namespace veltrane::bench
