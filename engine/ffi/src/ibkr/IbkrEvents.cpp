#include "ibkr/IbkrEvents.h"

#include "BrokerEvents.h"

namespace veltrane::ffi {

void emit_ibkr_error(std::string_view kind, std::string_view message) {
    emitErrorEvent("ibkr.error", kind, message);
}

void emit_ibkr_options_error(std::string_view message) { emit_ibkr_error("options", message); }

std::string_view ibkr_status_name(int32_t status) {
    switch (status) {
    case 1: return "connecting";
    case 2: return "connected";
    default: return "disconnected";
    }
}

void emit_ibkr_status(int32_t status) { emitStatusEvent("ibkr.status", ibkr_status_name(status)); }

}  // namespace veltrane::ffi
