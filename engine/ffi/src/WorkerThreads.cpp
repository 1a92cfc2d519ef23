/*
 * Runs queued tasks on a fixed set of threads that share one mutex, condition variable and deque.
 * Posting wakes one thread; shutdown sets the stop flag, empties the queue, wakes all threads and
 * joins them.
 */
#include "WorkerThreads.h"

#include <pthread.h>

namespace veltrane::ffi {

WorkerThreads::WorkerThreads(std::string name, std::size_t count) : name_(std::move(name)) {
    if (name_.size() > 15) name_.resize(15);
    threads_.reserve(count);
    try {
        for (std::size_t i = 0; i < count; ++i) threads_.emplace_back([this] { run(); });
    } catch (...) {
        // The destructor does not run when a constructor throws, and destroying a joinable
        // std::thread terminates the process, so the threads already started are joined here.
        shutdown();
        throw;
    }
}

WorkerThreads::~WorkerThreads() { shutdown(); }

bool WorkerThreads::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
    return true;
}

void WorkerThreads::shutdown() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(tasks_);
    }
    wake_.notify_all();
    for (std::thread& thread : threads_)
        if (thread.joinable()) thread.join();
    // Released after the join so a dropped task's captures never outlive
    // the runtime on a worker.
    dropped.clear();
}

void WorkerThreads::run() {
    pthread_setname_np(pthread_self(), name_.c_str());
    while (true) {
        // Declared inside the loop so a finished task's captures are released before the next
        // wait.
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            // Stopping wins over queued work.
            if (stopping_) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        try {
            task();
        } catch (...) {
        }
    }
}

}  // namespace veltrane::ffi
