// The entry libFuzzer calls for each input; every target defines it, and the replay
// driver calls it the same way.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
