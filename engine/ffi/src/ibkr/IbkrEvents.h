// The events of the IBKR client: "ibkr.error" {"kind":..,"error":..},
// "ibkr.status" {"status":..} and "ibkr.market_depth", emitted from the
// drivers' threads.
#pragma once

#include <cstdint>
#include <string_view>

namespace veltrane::ffi {

enum class IbkrStatus : uint8_t { Disconnected = 0, Connecting = 1, Connected = 2 };

void emit_ibkr_error(std::string_view kind, std::string_view message);
// The same with the kind "options".
void emit_ibkr_options_error(std::string_view message);

// "disconnected", "connecting", "connected".
std::string_view ibkr_status_name(IbkrStatus status);
// {"status":word}, and "client_id" after it when `clientId` is not 0: a
// session takes only its own client's status.
void emit_ibkr_status(IbkrStatus status, uint64_t clientId = 0);
// The status byte as the C interface reports it; other values read as disconnected.
inline void emit_ibkr_status(int32_t status, uint64_t clientId = 0) {
    emit_ibkr_status(status == 1 ? IbkrStatus::Connecting : status == 2 ? IbkrStatus::Connected : IbkrStatus::Disconnected,
                     clientId);
}

// The payload as written by write_market_depth_event.
void emit_ibkr_market_depth(std::string_view payload);

}  // namespace veltrane::ffi
