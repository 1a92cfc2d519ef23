#include "events/EventChannel.h"

#include "veltrane/core/state/EventSink.h"
#include "veltrane/events.h"

#include <cstring>
#include <mutex>

using namespace veltrane;

namespace veltrane::ffi {

namespace {

struct CallbackSlot {
    bool registered = false;
    VeltraneEventCallback callback = nullptr;
    void* userData = nullptr;
};

// A poisoned registration lock is used as if sound: the slot holds plain
// values that no fault can leave half-written.
core::PoisonMutex registrationMutex;
CallbackSlot slot;
std::once_flag sinkInstalled;

void sinkEntry(const char* kind, std::size_t /*kindLength*/, const uint8_t* payload, std::size_t payloadLength) {
    emitEvent(kind, payload, payloadLength);
}

}  // namespace

void emitEvent(const char* kind, const uint8_t* payload, std::size_t length) {
    CallbackSlot current;
    {
        const core::PoisonGuard guard(registrationMutex);
        current = slot;
    }
    if (!current.registered || !current.callback) return;
    current.callback(kind, length == 0 ? nullptr : payload, length, current.userData);
}

core::PoisonMutex& eventChannelMutexForTesting() noexcept { return registrationMutex; }

}  // namespace veltrane::ffi

extern "C" {

// These three never fail and always answer 0; the catches only keep a host
// callback that throws, against the rules, from unwinding out of the engine.
int32_t veltrane_set_event_callback(VeltraneEventCallback callback, void* user_data) {
    try {
        std::call_once(ffi::sinkInstalled, [] { core::installEventSink(ffi::sinkEntry); });
        const core::PoisonGuard guard(ffi::registrationMutex);
        ffi::slot = {true, callback, user_data};
    } catch (...) {
    }
    return 0;
}

int32_t veltrane_clear_event_callback(void) {
    try {
        const core::PoisonGuard guard(ffi::registrationMutex);
        ffi::slot.registered = false;
    } catch (...) {
    }
    return 0;
}

int32_t veltrane_heartbeat(void) {
    try {
        const double now = veltrane_wall_clock_ms();
        uint8_t payload[sizeof now];
        std::memcpy(payload, &now, sizeof now);
        ffi::emitEvent("heartbeat", payload, sizeof payload);
    } catch (...) {
    }
    return 0;
}

}  // extern "C"
