#pragma once

// A poor man's profiler for slow start-ups: a background thread interrupts the GUI
// thread at a fixed interval, takes its instruction pointer and a raw copy of its stack,
// and logs (at WARN) some sampled stacks and the most frequent leaf frames.
// Linux cannot suspend another thread, so the interruption is a SIGPROF that the GUI
// thread handles itself: the handler only copies, and the sampler thread does the rest.

#include <pthread.h>

#include <chrono>
#include <memory>

namespace veltrane {

struct StartupSamplerConfig {
    int cycles = 130;
    std::chrono::milliseconds interval{140};
};

class StartupSampler {
public:
    // Samples `target`, whose stack spans [stackLow, stackHigh).
    StartupSampler(pthread_t target, const void* stackLow, const void* stackHigh,
                   StartupSamplerConfig config = {});

    // Samples the calling thread; null when its stack cannot be located.
    static std::unique_ptr<StartupSampler> forCurrentThread(StartupSamplerConfig config = {});

    // Runs every cycle on the calling thread (not the target) and logs the results.
    void run();

private:
    pthread_t target_;
    const void* stackLow_;
    const void* stackHigh_;
    StartupSamplerConfig config_;
};

// Does nothing unless VELTRANE_SAMPLE_STARTUP is set; then samples the calling (GUI)
// thread from a detached thread, at most once per process. Returns at once.
void startStartupSampler(StartupSamplerConfig config = {});

} // namespace veltrane
