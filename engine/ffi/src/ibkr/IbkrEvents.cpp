/*
 * Gives the client's errors, statuses and depth books their event names and passes them to the
 * shared emit functions. Only the status with a client id is assembled here; depth payloads arrive
 * finished and go out unchanged.
 */
#include "ibkr/IbkrEvents.h"

#include "BrokerEvents.h"
#include "events/EventChannel.h"
#include "veltrane/core/json/PayloadWriter.h"

#include <string>

namespace veltrane::ffi {

void emit_ibkr_error(std::string_view kind, std::string_view message) {
    emitErrorEvent("ibkr.error", kind, message);
}

void emit_ibkr_options_error(std::string_view message) { emit_ibkr_error("options", message); }

std::string_view ibkr_status_name(IbkrStatus status) {
    switch (status) {
    case IbkrStatus::Connecting: return "connecting";
    case IbkrStatus::Connected: return "connected";
    case IbkrStatus::Disconnected: break;
    }
    // Also reached by a value outside the enum, such as a cast 7.
    return "disconnected";
}

void emit_ibkr_status(IbkrStatus status, uint64_t clientId) {
    // Id 0 stands for no client; id 5 yields {"status":"connected","client_id":5} for a connected
    // one.
    if (clientId == 0) return emitStatusEvent("ibkr.status", ibkr_status_name(status));
    std::string payload;
    json::PayloadWriter writer(payload);
    writer.open('{');
    writer.text("status", ibkr_status_name(status));
    writer.integer("client_id", clientId);
    writer.close('}');
    emitEvent("ibkr.status", reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
}

void emit_ibkr_market_depth(std::string_view payload) {
    emitEvent("ibkr.market_depth", reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
}

}  // namespace veltrane::ffi
