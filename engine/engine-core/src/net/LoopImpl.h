// The io_context behind an EventLoop and the one way operations run on it.
// Included only by the net sources (Asio stays out of the public headers).
#pragma once

#include "veltrane/core/net/EventLoop.h"

#include <utility>  // Asio's awaitable needs std::exchange declared first

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <atomic>
#include <chrono>
#include <functional>

namespace veltrane::net {

struct EventLoop::Impl {
    boost::asio::io_context ioc{1};
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> wakeRequested{false};

    enum class Outcome { Done, TimedOut, Stopped };

    // Runs handlers until `done` is true. When `deadline` (read on every turn,
    // so an operation may move it) passes or stop() arrives, `cancel` runs
    // once and the loop keeps going until the cancelled work has finished:
    // no handler is left pending on objects the caller is about to destroy.
    Outcome drive(const bool& done, const std::chrono::steady_clock::time_point& deadline,
                  const std::function<void()>& cancel) {
        ioc.restart();
        Outcome outcome = Outcome::Done;
        while (!done) {
            if (outcome == Outcome::Done) {
                if (stopRequested.load()) {
                    outcome = Outcome::Stopped;
                    cancel();
                    continue;
                }
                if (std::chrono::steady_clock::now() >= deadline) {
                    outcome = Outcome::TimedOut;
                    cancel();
                    continue;
                }
                ioc.run_one_until(deadline);
            } else {
                ioc.run_one();
            }
            if (ioc.stopped()) ioc.restart();
        }
        return outcome;
    }

    // Makes a run_one in progress return so its caller looks at the flags.
    void nudge() {
        boost::asio::post(ioc, [] {});
    }
};

}  // namespace veltrane::net
