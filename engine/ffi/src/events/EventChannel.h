// Emission of engine events to the host's one callback.
#pragma once

#include "veltrane/core/PoisonMutex.h"

#include <cstddef>
#include <cstdint>

namespace veltrane::ffi {

// Calls the registered callback on this thread, outside the registration
// lock; drops the event when none is registered. `kind` must be static.
void emitEvent(const char* kind, const uint8_t* payload, std::size_t length);

// Test seam: the registration lock, so a test can poison it.
core::PoisonMutex& eventChannelMutexForTesting() noexcept;

}  // namespace veltrane::ffi
