/*
 * Holds one process-wide event callback in an atomic, readable without a lock; null means none is
 * installed.
 */
#include "veltrane/core/state/EventSink.h"

#include <atomic>

namespace veltrane::core {

namespace {
std::atomic<EventSink> sink{nullptr};
}  // namespace

// Release pairs with the acquire load below: whatever was written before installing is visible to
// a thread that gets the pointer.
void installEventSink(EventSink entry) noexcept { sink.store(entry, std::memory_order_release); }

EventSink installedEventSink() noexcept { return sink.load(std::memory_order_acquire); }

}  // namespace veltrane::core
