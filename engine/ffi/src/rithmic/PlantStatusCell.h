// The latest connection state of one plant, written by the plant's driver and
// read by any number of callers.
#pragma once

#include <cstdint>
#include <mutex>
#include <shared_mutex>

namespace veltrane::ffi::rithmic {

// Declared order matters: the status query reports these as 0, 1, 0 and 2.
// Connected means the link is up and the login still under way; LoggedIn
// means the plant takes commands. Both count as up.
enum class PlantConnectionState { Connected, Reconnecting, LoggedIn, Disconnected };

int32_t plantStatusCode(PlantConnectionState state);

class PlantStatusCell {
public:
    explicit PlantStatusCell(PlantConnectionState initial = PlantConnectionState::Disconnected) : state_(initial) {}

    void publish(PlantConnectionState state) {
        const std::unique_lock lock(mutex_);
        state_ = state;
    }

    PlantConnectionState read() const {
        const std::shared_lock lock(mutex_);
        return state_;
    }

private:
    mutable std::shared_mutex mutex_;
    PlantConnectionState state_;
};

}  // namespace veltrane::ffi::rithmic
