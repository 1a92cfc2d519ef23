#include "BrokerEvents.h"

#include "events/EventChannel.h"
#include "veltrane/core/json/Writer.h"

#include <cstdint>

namespace veltrane::ffi {
namespace {

void emitText(const char* eventName, const std::string& payload) {
    emitEvent(eventName, reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
}

}  // namespace


std::string errorEventPayload(std::string_view kind, std::string_view message) {
    std::string payload = "{\"kind\":";
    json::appendString(payload, kind);
    payload += ",\"error\":";
    json::appendString(payload, message);
    payload.push_back('}');
    return payload;
}

void emitErrorEvent(const char* eventName, std::string_view kind, std::string_view message) {
    emitText(eventName, errorEventPayload(kind, message));
}

void emitStatusEvent(const char* eventName, std::string_view status) {
    std::string payload = "{\"status\":";
    json::appendString(payload, status);
    payload.push_back('}');
    emitText(eventName, payload);
}

}  // namespace veltrane::ffi
