// The process-wide store of bar series, one per 64-bit key.
#pragma once

#include "veltrane/bars.h"
#include "veltrane/core/PoisonMutex.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace veltrane::ffi {

class BarsRegistry {
public:
    // Replaces the series under `seed` whole; throws Failure on refusal.
    int32_t ingest(uint64_t seed, const EngineBar* bars, std::size_t count);

    // Copies the series into `into` under the lock; false (and `into`
    // emptied) when the seed has no series or an earlier fault left the
    // lock poisoned.
    bool copySeries(uint64_t seed, std::vector<EngineBar>& into) const;

    // Test seam: lets a test poison the lock and heal it again.
    core::PoisonMutex& mutexForTesting() noexcept { return mutex_; }

private:
    mutable core::PoisonMutex mutex_;
    std::unordered_map<uint64_t, std::vector<EngineBar>> series_;
};

BarsRegistry& barsRegistry();

}  // namespace veltrane::ffi
