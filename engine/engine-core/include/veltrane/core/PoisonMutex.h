// A mutex that remembers a section which left by exception: the data it
// guards may be half-changed, so owners decide whether to trust it again.
#pragma once

#include <atomic>
#include <exception>
#include <mutex>

namespace veltrane::core {

class PoisonMutex {
public:
    void lock() { mutex_.lock(); }
    void unlock() noexcept { mutex_.unlock(); }

    bool isPoisoned() const noexcept { return poisoned_.load(std::memory_order_acquire); }
    void markPoisoned() noexcept { poisoned_.store(true, std::memory_order_release); }
    // For tests that poison a process-wide lock and must leave it sound.
    void clearPoison() noexcept { poisoned_.store(false, std::memory_order_release); }

private:
    std::mutex mutex_;
    std::atomic<bool> poisoned_{false};
};

// Holds a PoisonMutex for one section; an exception leaving the section
// poisons it.
class PoisonGuard {
public:
    explicit PoisonGuard(PoisonMutex& mutex) : mutex_(mutex), exceptionsAtEntry_(std::uncaught_exceptions()) {
        mutex_.lock();
    }
    ~PoisonGuard() {
        if (std::uncaught_exceptions() > exceptionsAtEntry_) mutex_.markPoisoned();
        mutex_.unlock();
    }
    PoisonGuard(const PoisonGuard&) = delete;
    PoisonGuard& operator=(const PoisonGuard&) = delete;

    // Whether an earlier section left the lock poisoned.
    bool poisoned() const noexcept { return mutex_.isPoisoned(); }

private:
    PoisonMutex& mutex_;
    const int exceptionsAtEntry_;
};

}  // namespace veltrane::core
