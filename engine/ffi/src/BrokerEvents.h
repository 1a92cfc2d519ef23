// Events the broker clients write for the desktop: compact JSON built here
// once, so every client escapes texts the same way.
#pragma once

#include <string>
#include <string_view>

namespace veltrane::ffi {

// {"kind":<kind>,"error":<message>}
std::string errorEventPayload(std::string_view kind, std::string_view message);

// Emits `eventName` (a static text such as "ibkr.error") with the payload above.
void emitErrorEvent(const char* eventName, std::string_view kind, std::string_view message);

// Emits `eventName` with {"status":<status>}.
void emitStatusEvent(const char* eventName, std::string_view status);

}  // namespace veltrane::ffi
