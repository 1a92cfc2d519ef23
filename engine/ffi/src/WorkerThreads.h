// A broker client's own worker runtime: a fixed number of named threads that
// run long tasks (a driver loop, a sign-in) one per thread at a time. The
// destructor stops taking tasks, drops those not yet started and joins; a
// running task must be told to return by its owner first.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace veltrane::ffi {

class WorkerThreads {
public:
    // `name` is cut to the 15 bytes a thread name can hold. Throws
    // std::system_error when a thread cannot be started.
    WorkerThreads(std::string name, std::size_t count);
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // Queues a task for the next free thread; false once shut down. A task's
    // exception is swallowed (a task reports its own failures).
    bool post(std::function<void()> task);

    // Queues `task` and returns its future; the future holds the task's
    // exception, or std::future_error (broken promise) when it was dropped.
    template <class F>
    auto submit(F task) -> std::future<std::invoke_result_t<F&>> {
        using R = std::invoke_result_t<F&>;
        auto packaged = std::make_shared<std::packaged_task<R()>>(std::move(task));
        std::future<R> result = packaged->get_future();
        post([packaged] { (*packaged)(); });
        return result;
    }

    // Stops taking tasks, drops the queued ones and joins every thread.
    // Idempotent; must not be called from one of the workers.
    void shutdown();

    std::size_t size() const { return threads_.size(); }

private:
    void run();

    std::string name_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace veltrane::ffi
