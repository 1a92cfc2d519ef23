/*
 * Holds a one-way stop flag behind a mutex: stop() sets it and wakes waiters, and nothing here
 * clears it. A separate helper appends named JSON arrays to an object being built.
 */
#include "AccountDriverStop.h"

#include "veltrane/core/json/Writer.h"

namespace veltrane::ffi {

void AccountDriverStop::stop() {
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    changed_.notify_all();
}

bool AccountDriverStop::stopped() const {
    const std::lock_guard lock(mutex_);
    return stopped_;
}

bool AccountDriverStop::waitFor(std::chrono::milliseconds period) {
    std::unique_lock lock(mutex_);
    // The predicate runs before sleeping, so an earlier stop() is not missed.
    return changed_.wait_for(lock, period, [this] { return stopped_; });
}

void appendRawRows(std::string& payload, std::string_view name, const std::vector<json::RawValue>& rows) {
    if (!payload.empty() && payload.back() != '{') payload += ',';
    json::appendString(payload, name);
    payload += ":[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) payload += ',';
        // Row text goes in verbatim, without escaping.
        payload += rows[i].text;
    }
    payload += ']';
}

}  // namespace veltrane::ffi
