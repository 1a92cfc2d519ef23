#include "veltrane/core/state/DocumentSlot.h"

namespace veltrane::core {

namespace {

// Reusing the held buffer spares a large document a fresh allocation whose
// every page faults in on first write; one far too large is let go instead.
bool reusable(const std::string& held, std::size_t size) noexcept {
    return held.capacity() >= size && held.capacity() / 2 <= size;
}

}  // namespace

void DocumentSlot::replace(std::string_view text) {
    const std::lock_guard lock(mutex_);
    if (text_ && reusable(*text_, text.size())) {
        text_->assign(text);
    } else {
        text_.emplace(text);
    }
}

void DocumentSlot::clear() {
    const std::lock_guard lock(mutex_);
    text_.reset();
}

std::optional<std::string> DocumentSlot::read() const {
    const std::lock_guard lock(mutex_);
    return text_;
}

}  // namespace veltrane::core
