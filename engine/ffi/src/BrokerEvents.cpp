/*
 * Builds small JSON objects from text fields and passes their bytes to the event channel under the
 * caller's event name.
 */
#include "BrokerEvents.h"

#include "events/EventChannel.h"
#include "veltrane/core/json/PayloadWriter.h"

#include <cstdint>

namespace veltrane::ffi {
namespace {

void emitText(const char* eventName, const std::string& payload) {
    // Both callers pass a temporary string, so this pointer is good only until the calling
    // statement ends.
    emitEvent(eventName, reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
}

}  // namespace

std::string errorEventPayload(std::string_view kind, std::string_view message) {
    return json::PayloadWriter::textObject({{"kind", kind}, {"error", message}});
}

void emitErrorEvent(const char* eventName, std::string_view kind, std::string_view message) {
    emitText(eventName, errorEventPayload(kind, message));
}

void emitStatusEvent(const char* eventName, std::string_view status) {
    emitText(eventName, json::PayloadWriter::textObject({{"status", status}}));
}

}  // namespace veltrane::ffi
