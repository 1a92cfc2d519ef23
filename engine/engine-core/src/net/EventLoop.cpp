/*
 * Wake and stop set their flag before nudging the loop, so the turn that follows already sees the
 * request.
 */
#include "LoopImpl.h"

namespace veltrane::net {

EventLoop::EventLoop() : impl_(std::make_unique<Impl>()) {}

EventLoop::~EventLoop() = default;

void EventLoop::wake() {
    impl_->wakeRequested.store(true);
    impl_->nudge();
}

void EventLoop::stop() {
    impl_->stopRequested.store(true);
    impl_->nudge();
}

bool EventLoop::stopped() const {
    return impl_->stopRequested.load();
}

}  // namespace veltrane::net
