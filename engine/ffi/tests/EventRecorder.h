// Collects the events the engine delivers to a registered callback.
#pragma once

#include "veltrane/events.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace veltrane::test {

struct RecordedEvent {
    std::string kind;
    std::string payload;
    bool payloadPointerNull = false;
    std::thread::id thread;
};

class EventRecorder {
public:
    // Registers this recorder as the engine's callback (user data = this).
    int32_t registerWithEngine() { return veltrane_set_event_callback(&EventRecorder::callback, this); }

    static void callback(const char* kind, const uint8_t* payload, size_t length, void* userData) {
        auto* self = static_cast<EventRecorder*>(userData);
        RecordedEvent e{kind, {}, payload == nullptr, std::this_thread::get_id()};
        if (payload) e.payload.assign(reinterpret_cast<const char*>(payload), length);
        const std::lock_guard lock(self->mutex_);
        self->events_.push_back(std::move(e));
    }

    void clear() {
        const std::lock_guard lock(mutex_);
        events_.clear();
    }

    std::vector<RecordedEvent> events() const {
        const std::lock_guard lock(mutex_);
        return events_;
    }

    // Payloads of the "data_refreshed" events, in arrival order.
    std::vector<std::string> refreshedKeys() const {
        std::vector<std::string> keys;
        for (const RecordedEvent& e : events()) {
            if (e.kind == "data_refreshed") keys.push_back(e.payload);
        }
        return keys;
    }

private:
    mutable std::mutex mutex_;
    std::vector<RecordedEvent> events_;
};

}  // namespace veltrane::test
