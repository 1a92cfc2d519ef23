#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace veltrane::studies {

// One per plug-in load, shared by every instance its factory makes. Compute threads set
// and clear `busySince` around each call; the GUI thread's watchdog may set `faulted`.
struct PluginHealth {
    explicit PluginHealth(std::string id) : typeId(std::move(id)) {}

    // 0 while the plug-in may run; 1 once it is turned off, for good.
    std::atomic<int32_t> faulted{0};
    // Wall-clock ms when the running compute started; 0 when none runs.
    std::atomic<int64_t> busySince{0};
    const std::string typeId;
};

// A compute running longer than this is treated as wedged.
inline constexpr int64_t kWedgedComputeMs = 10000;

// Appends a record to the process-wide list; the list keeps it only while others hold it.
void registerPluginHealth(const std::shared_ptr<PluginHealth>& health);

// The live records in creation order, taken under the list's lock; records nobody
// holds any more are dropped from the list on the way.
std::vector<std::shared_ptr<PluginHealth>> pluginHealthSnapshot();

// One watchdog pass: turns off every study whose compute has run more than
// kWedgedComputeMs at `nowMs`, and returns the type ids this pass turned off. The
// exchange makes exactly one pass, on any thread, report a study.
std::vector<std::string> faultWedgedStudies(const std::vector<std::shared_ptr<PluginHealth>>& snapshot,
                                            int64_t nowMs);

} // namespace veltrane::studies
