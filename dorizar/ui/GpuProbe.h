// The GPU self-test verdict: a GL self-test in a child process of this executable, run
// once per driver signature and stored, so that a faulty driver can hang or crash only
// the child.
#pragma once

#include "services/AppVersion.h"
#include "ui/GpuRenderPolicy.h"

#include <QString>

#include <chrono>
#include <optional>

namespace veltrane {

inline constexpr int kGpuVerdictPending = 0;
inline constexpr int kGpuVerdictSafe = 1;
inline constexpr int kGpuVerdictUnsafe = 2;

// The stored verdict, in the default settings store.
inline constexpr auto kGpuProbeSigKey = "render/gpu_probe_sig";
inline constexpr auto kGpuProbeVerdictKey = "render/gpu_probe_verdict";
inline constexpr auto kGpuProbeRendererKey = "render/gpu_probe_renderer";
inline constexpr auto kGpuProbeDetailKey = "render/gpu_probe_detail";
inline constexpr auto kGpuProbeDefinitiveKey = "render/gpu_probe_definitive";

// A new probe version re-runs the self-test on every machine.
inline constexpr auto kGpuProbeVersion = kAppVersion;

struct GpuProbeVerdict {
    int verdict = kGpuVerdictPending;
    QString renderer;
    QString detail;
};

struct GpuProbeState : GpuProbeVerdict {
    bool known = false;   // final for this process
    bool running = false; // a self-test is scheduled or its child is running
};

// Where the self-test child comes from and what the verdict is judged against.
struct GpuProbeSetup {
    QString program;   // empty: this executable
    QString runFolder; // empty: the per-user run-file folder
    std::chrono::milliseconds budget{30000};
    std::chrono::milliseconds scheduleDelay{12000};
    std::optional<GpuRenderPolicy> policy; // empty: gpuRenderPolicy()
    bool (*underWine)() = nullptr; // the Wine check; none: not under Wine
};

// adapter|driver|probe version: a new adapter, driver or probe version re-runs the test.
QString gpuDriverSignature(const GpuCaps& caps);

class GpuProbe {
public:
    // The verdict for this process: final once known, else the stored verdict for the
    // current driver signature, else pending (read again from the store next time).
    static GpuProbeVerdict persistedVerdict();

    // Starts the self-test child after the schedule delay, once per process, when the
    // verdict is pending.
    static void scheduleAsyncSelfTest();

    // Forgets the stored verdict and runs the self-test on the next event-loop turn.
    static void runManualRetest();

    static QString statusText();

    // Replaces the setup and puts the state back to pending; a self-test still under way
    // is disowned. Call before anything above.
    static void configure(const GpuProbeSetup& setup);
};

} // namespace veltrane
