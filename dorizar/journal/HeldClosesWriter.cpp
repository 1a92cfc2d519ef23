/*
 * Posted writes queue up under a mutex and one worker thread runs them in order, recording each
 * outcome for later collection. One condition variable wakes the worker, the other wakes a flush
 * waiting for its job number to be reached.
 */
#include "journal/HeldClosesWriter.h"

#include <utility>

namespace veltrane {

// The thread member is declared last, so everything the loop uses exists before it starts.
HeldClosesWriter::HeldClosesWriter(std::function<void()> landedReady)
    : landedReady_(std::move(landedReady)), thread_([this] { run(); })
{
}

HeldClosesWriter::~HeldClosesWriter()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        // A hold is lifted so that queued writes still run; the loop returns only once the queue
        // is empty.
        held_ = false;
    }
    wake_.notify_all();
    thread_.join();
}

uint64_t HeldClosesWriter::post(Write write)
{
    const uint64_t job = ++posted_;
    {
        const std::lock_guard lock(mutex_);
        jobs_.emplace_back(job, std::move(write));
    }
    wake_.notify_one();
    return job;
}

void HeldClosesWriter::flush()
{
    std::unique_lock lock(mutex_);
    const uint64_t until = posted_;
    idle_.wait(lock, [&] { return done_ >= until; });
}

std::vector<HeldClosesWriter::Landed> HeldClosesWriter::takeLanded()
{
    const std::lock_guard lock(mutex_);
    return std::exchange(landed_, {});
}

void HeldClosesWriter::holdForTests(bool held)
{
    {
        const std::lock_guard lock(mutex_);
        held_ = held;
    }
    wake_.notify_all();
}

void HeldClosesWriter::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || (!held_ && !jobs_.empty()); });
        if (jobs_.empty())
            return;
        // Jobs posted during this batch go into a fresh queue, leaving the one being walked
        // untouched.
        std::vector<std::pair<uint64_t, Write>> taken = std::exchange(jobs_, {});
        for (auto& [job, write] : taken) {
            // Unlocked while writing, so posting never waits on the disk.
            lock.unlock();
            QString failure = write();
            lock.lock();
            landed_.push_back({job, std::move(failure)});
            done_ = job;
            idle_.notify_all();
            if (landedReady_) {
                // Unlocked again, since the callback may call back into this class, whose mutex is
                // not recursive.
                lock.unlock();
                landedReady_();
                lock.lock();
            }
        }
    }
}

} // namespace veltrane
