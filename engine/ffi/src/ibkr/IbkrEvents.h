// The events of the IBKR client: "ibkr.error" {"kind":..,"error":..} and
// "ibkr.status" {"status":..}, emitted from the drivers' threads.
#pragma once

#include <cstdint>
#include <string_view>

namespace veltrane::ffi {

void emit_ibkr_error(std::string_view kind, std::string_view message);
// The same with the kind "options".
void emit_ibkr_options_error(std::string_view message);

// 0 disconnected, 1 connecting, 2 connected; anything else is "disconnected".
std::string_view ibkr_status_name(int32_t status);
void emit_ibkr_status(int32_t status);

}  // namespace veltrane::ffi
