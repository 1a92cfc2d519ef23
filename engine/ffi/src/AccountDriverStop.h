// A broker client's account poll: its period, and its stop, which the handle
// sets and the driver waits on between polls.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "veltrane/core/json/Reader.h"

namespace veltrane::ffi {

struct AccountDriverTiming {
    std::chrono::milliseconds period{5000};
};

class AccountDriverStop {
public:
    void stop();
    bool stopped() const;
    // True once stopped, at once or during the wait.
    bool waitFor(std::chrono::milliseconds period);

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stopped_ = false;
};

// `"<name>":[row,row,...]` after the members written so far (a comma first
// unless the object was just opened).
void appendRawRows(std::string& payload, std::string_view name, const std::vector<json::RawValue>& rows);

}  // namespace veltrane::ffi
