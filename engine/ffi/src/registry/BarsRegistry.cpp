#include "registry/BarsRegistry.h"

#include "Guard.h"

#include <limits>
#include <string>

namespace veltrane::ffi {

namespace {

std::vector<EngineBar> copyOfCallerBars(const EngineBar* bars, std::size_t count) {
    if (!bars) return {};
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(EngineBar)) {
        fail(kInvalidArgument, "veltrane_ingest_bars: bar count " + std::to_string(count) + " is too large");
    }
    return std::vector<EngineBar>(bars, bars + count);
}

}  // namespace

int32_t BarsRegistry::ingest(uint64_t seed, const EngineBar* bars, std::size_t count) {
    if (seed == 0) fail(kInvalidArgument, "veltrane_ingest_bars: seed 0 is reserved");
    // Copied before the lock so readers never wait on the caller's array.
    std::vector<EngineBar> copy = copyOfCallerBars(bars, count);
    std::vector<EngineBar> replaced;  // released after the lock
    {
        const core::PoisonGuard guard(mutex_);
        if (guard.poisoned()) fail(kInternalError, "veltrane_ingest_bars: registry lock poisoned");
        auto [it, inserted] = series_.try_emplace(seed);
        replaced.swap(it->second);
        it->second.swap(copy);
    }
    return kOk;
}

bool BarsRegistry::copySeries(uint64_t seed, std::vector<EngineBar>& into) const {
    into.clear();
    if (seed == 0) return false;
    const core::PoisonGuard guard(mutex_);
    if (guard.poisoned()) return false;
    const auto it = series_.find(seed);
    if (it == series_.end()) return false;
    into.assign(it->second.begin(), it->second.end());
    return true;
}

BarsRegistry& barsRegistry() {
    static BarsRegistry registry;
    return registry;
}

}  // namespace veltrane::ffi
