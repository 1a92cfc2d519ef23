/*
 * Maps a plant to its refusal text and status cell, and a connection state to the number the
 * status export returns.
 */
#include "rithmic/RithmicHandle.h"

namespace veltrane::ffi::rithmic {

std::string_view plantAbsentText(Plant plant) {
    switch (plant) {
    case Plant::Ticker: return "Rithmic Ticker plant not configured";
    case Plant::Order: return "Rithmic handle is shut down";
    case Plant::History: return "Rithmic History plant not configured";
    case Plant::Pnl: return "Rithmic PnL plant not configured";
    }
    return "Rithmic handle is shut down";
}

// Connected and LoggedIn both give 0, so a caller cannot tell them apart. A value outside the
// enumeration gives 2, like Disconnected.
int32_t plantStatusCode(PlantConnectionState state) {
    switch (state) {
    case PlantConnectionState::Connected: return 0;
    case PlantConnectionState::Reconnecting: return 1;
    case PlantConnectionState::LoggedIn: return 0;
    case PlantConnectionState::Disconnected: return 2;
    }
    return 2;
}

}  // namespace veltrane::ffi::rithmic

const veltrane::ffi::rithmic::PlantStatusCell* RithmicHandle::statusCell(int32_t plant) const {
    using veltrane::ffi::rithmic::Plant;
    // The cast is defined for every int32_t because Plant has a fixed underlying type; numbers
    // without a case fall through to null.
    switch (static_cast<Plant>(plant)) {
    case Plant::Ticker: return ticker.status.get();
    case Plant::Order: return order.status.get();
    case Plant::History: return history.status.get();
    case Plant::Pnl: return pnl.status.get();
    }
    return nullptr;
}
