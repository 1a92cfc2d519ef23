// Creating an engine broker client blocks until the engine has connected or signed in
// (tens of seconds against a slow gateway), so the call runs on a pool thread and its
// handle comes back on the owner's thread. An owner destroyed meanwhile never sees it:
// the handle is released where it arrives.
#pragma once

#include "brokers/EngineEventSupport.h"

#include <QMetaObject>
#include <QObject>
#include <QRunnable>
#include <QString>
#include <QThreadPool>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace veltrane {

template <typename Handle>
class EngineClientStart {
public:
    using Create = std::function<int32_t(Handle** handle)>;
    using Release = std::function<void(Handle* handle)>;
    // On the owner's thread: the handle, or null with the engine's failure text.
    using Finished = std::function<void(Handle* handle, const QString& failure)>;

    EngineClientStart() = default;
    EngineClientStart(const EngineClientStart&) = delete;
    EngineClientStart& operator=(const EngineClientStart&) = delete;
    ~EngineClientStart() { abandon(); }

    bool running() const { return state_ != nullptr; }

    // `functionName` words the failure ("name: engine's last error", read on the thread
    // that made the call, since the engine keeps one last error per thread).
    void start(QObject* owner, Create create, const char* functionName, Release release, Finished finished)
    {
        auto state = std::make_shared<State>();
        state_ = state;
        auto* job = new Job(this, state, owner, std::move(create), functionName, std::move(release), std::move(finished));
        job->handOver();
        QThreadPool::globalInstance()->start(job);
    }

    // Forgets a start under way: its handle is released when (or if already) it arrives.
    void abandon()
    {
        const std::shared_ptr<State> state = std::exchange(state_, nullptr);
        if (!state)
            return;
        Handle* orphan = nullptr;
        Release release;
        {
            const std::lock_guard<std::mutex> lock(state->mutex);
            state->abandoned = true;
            orphan = std::exchange(state->handle, nullptr);
            release = state->release;
        }
        if (orphan && release)
            release(orphan);
    }

private:
    struct State {
        std::mutex mutex;
        bool abandoned = false;
        Handle* handle = nullptr;
        Release release;
    };

    class Job : public QRunnable {
    public:
        Job(EngineClientStart* start, std::shared_ptr<State> state, QObject* owner, Create create,
            const char* functionName, Release release, Finished finished)
            : start_(start), state_(std::move(state)), owner_(owner), create_(std::move(create)),
              functionName_(functionName), release_(std::move(release)), finished_(std::move(finished))
        {
        }

        // Qt passes the job to its thread under a lock the thread sanitizer cannot see; this
        // one it can. Process-wide, since a lock born with the job would be as unordered.
        static std::mutex& handOverLock()
        {
            static std::mutex lock;
            return lock;
        }
        static void handOver() { const std::lock_guard<std::mutex> lock(handOverLock()); }

        void run() override
        {
            handOver();
            Handle* handle = nullptr;
            const int32_t result = create_(&handle);
            const QString failure = result == 0 ? QString() : engineFailureText(functionName_);
            if (result != 0)
                handle = nullptr;
            // Posted under the lock: an owner that abandons first is still alive until the post is done,
            // and a queued call to an owner destroyed afterwards is dropped with it.
            const std::lock_guard<std::mutex> lock(state_->mutex);
            if (state_->abandoned) {
                if (handle)
                    release_(handle);
                return;
            }
            state_->handle = handle;
            state_->release = release_;
            QMetaObject::invokeMethod(
                owner_,
                // Runs only while the owner, and so the start that is a member of it, is alive.
                [start = start_, state = state_, finished = finished_, failure] {
                    Handle* arrived = nullptr;
                    {
                        const std::lock_guard<std::mutex> ownerLock(state->mutex);
                        if (state->abandoned)
                            return;
                        arrived = std::exchange(state->handle, nullptr);
                        state->abandoned = true;  // taken: nothing left to release
                    }
                    if (start->state_ == state)
                        start->state_.reset();
                    finished(arrived, failure);
                },
                Qt::QueuedConnection);
        }

    private:
        EngineClientStart* start_;
        std::shared_ptr<State> state_;
        QObject* owner_;
        Create create_;
        const char* functionName_;
        Release release_;
        Finished finished_;
    };

    std::shared_ptr<State> state_;
};

} // namespace veltrane
