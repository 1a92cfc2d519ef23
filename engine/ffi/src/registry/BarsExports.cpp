// The registry's C functions: ingest, and the two readers that hand out
// engine arrays released with fix_free_buffer.
#include "veltrane/bars.h"

#include "Guard.h"
#include "EngineArray.h"
#include "registry/BarsRegistry.h"
#include "registry/Decimation.h"

#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using namespace veltrane;

namespace {

constexpr std::size_t kMaxBarsPerRead = 65536;
constexpr std::size_t kDefaultRecentCount = 2;
constexpr std::size_t kDefaultDecimatedPoints = 120;

// Each reading thread copies series into one buffer it keeps, so steady reads
// of a large series neither allocate nor fault in fresh pages; a buffer grown
// past twice the read cap is let go after the read.
constexpr std::size_t kScratchKeepBars = 2 * kMaxBarsPerRead;

std::vector<EngineBar>& scratchSeries() {
    thread_local std::vector<EngineBar> scratch;
    return scratch;
}

void releaseIfOversized(std::vector<EngineBar>& scratch) {
    if (scratch.capacity() > kScratchKeepBars) std::vector<EngineBar>().swap(scratch);
}

// The shared frame of both readers: out-pointer checks, the cap, reading the
// series copy; `countFor` sizes the handed-out array from the series length
// and the wanted count, and `fill` writes it from the copy.
template <class Count, class Fill>
int32_t readBars(std::string_view function, std::size_t requested, std::size_t defaultCount, uint64_t seed,
                 EngineBar** outBars, std::size_t* outCount, Count countFor, Fill fill) {
    if (!outBars || !outCount) ffi::fail(ffi::kNullPointer, std::string(function) + ": null out-pointer");
    *outBars = nullptr;
    *outCount = 0;
    const std::size_t wanted = requested == 0 ? defaultCount : requested;
    if (wanted > kMaxBarsPerRead) {
        ffi::fail(ffi::kInvalidArgument, std::string(function) + ": requested " + std::to_string(wanted) +
                                             " bars > " + std::to_string(kMaxBarsPerRead) + " cap");
    }
    std::vector<EngineBar>& series = scratchSeries();
    const bool found = ffi::barsRegistry().copySeries(seed, series);
    const std::size_t count = found ? countFor(series.size(), wanted) : 0;
    if (count > 0) {
        ffi::EngineArray<EngineBar> bars(count);
        fill(std::span<const EngineBar>(series), std::span<EngineBar>(bars.data(), count));
        *outBars = bars.release();
        *outCount = count;
    }
    releaseIfOversized(series);
    return ffi::kOk;
}

std::size_t recentCount(std::size_t barCount, std::size_t wanted) { return std::min(barCount, wanted); }

void copyRecent(std::span<const EngineBar> series, std::span<EngineBar> out) {
    std::memcpy(out.data(), series.data() + (series.size() - out.size()), out.size_bytes());
}

}  // namespace

extern "C" {

int32_t veltrane_ingest_bars(uint64_t seed, const EngineBar* bars, size_t count) {
    return ffi::guarded(ffi::kInternalError, [&] { return ffi::barsRegistry().ingest(seed, bars, count); });
}

int32_t veltrane_get_recent_bars(size_t count, uint64_t seed, EngineBar** out_bars, size_t* out_count) {
    return ffi::guarded(ffi::kInternalError, [&] {
        return readBars("veltrane_get_recent_bars", count, kDefaultRecentCount, seed, out_bars, out_count,
                        recentCount, copyRecent);
    });
}

int32_t veltrane_get_decimated_bars(size_t max_points, uint64_t seed, EngineBar** out_bars, size_t* out_count) {
    return ffi::guarded(ffi::kInternalError, [&] {
        return readBars("veltrane_get_decimated_bars", max_points, kDefaultDecimatedPoints, seed, out_bars,
                        out_count, ffi::decimatedCount, ffi::decimateBars);
    });
}

}  // extern "C"
