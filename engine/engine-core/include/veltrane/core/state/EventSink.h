// The store's way out to the host's event callback. The event channel
// installs the sink on its first registration; until then events are lost.
#pragma once

#include <cstddef>
#include <cstdint>

namespace veltrane::core {

// `kindLength` counts the kind's terminating NUL.
using EventSink = void (*)(const char* kind, std::size_t kindLength, const uint8_t* payload,
                           std::size_t payloadLength);

void installEventSink(EventSink sink) noexcept;
EventSink installedEventSink() noexcept;

}  // namespace veltrane::core
