// A plant driver's command queue: unbounded, many producers, one consumer,
// first in first out. Once the driver has exited the queue is closed and
// refuses every later command.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace veltrane::ffi::rithmic {

template <class Command>
class CommandQueue {
public:
    // False when closed; the command is then dropped.
    bool offer(Command command) {
        const std::lock_guard lock(mutex_);
        if (closed_) return false;
        commands_.push_back(std::move(command));
        return true;
    }

    std::optional<Command> take() {
        const std::lock_guard lock(mutex_);
        if (commands_.empty()) return std::nullopt;
        Command command = std::move(commands_.front());
        commands_.pop_front();
        return command;
    }

    // Called when the driver exits; whatever was still queued goes with it.
    void close() {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        commands_.clear();
    }

private:
    std::mutex mutex_;
    std::deque<Command> commands_;
    bool closed_ = false;
};

}  // namespace veltrane::ffi::rithmic
