#pragma once
// How long the allocator keeps memory a program let go before handing it back to the system.

namespace veltrane {

// The delay the terminal runs with, in milliseconds.
inline constexpr long kFreedMemoryReturnDelayMs = 1000;

// Sets the delay for the whole process, unless the MIMALLOC_DECOMMIT_DELAY or
// MIMALLOC_SEGMENT_DECOMMIT_DELAY environment variable names one of them already.
void delayReturningFreedMemory();

} // namespace veltrane
