/* The bars registry: one series of bars per 64-bit key, read back recent or decimated. */
#ifndef VELTRANE_BARS_H
#define VELTRANE_BARS_H

#include "veltrane/boundary.h"

#ifndef __cplusplus
#include <assert.h> /* static_assert in C11 */
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One bar; crosses the boundary as is, in arrays of count * 64 bytes.
   aux1 and aux2 are additive quantities summed like volume. */
typedef struct EngineBar {
    int64_t time;
    double open;
    double high;
    double low;
    double close;
    double volume;
    double aux1;
    double aux2;
} EngineBar;

static_assert(sizeof(EngineBar) == 64, "EngineBar is 64 bytes");
static_assert(offsetof(EngineBar, time) == 0, "EngineBar.time at 0");
static_assert(offsetof(EngineBar, open) == 8, "EngineBar.open at 8");
static_assert(offsetof(EngineBar, high) == 16, "EngineBar.high at 16");
static_assert(offsetof(EngineBar, low) == 24, "EngineBar.low at 24");
static_assert(offsetof(EngineBar, close) == 32, "EngineBar.close at 32");
static_assert(offsetof(EngineBar, volume) == 40, "EngineBar.volume at 40");
static_assert(offsetof(EngineBar, aux1) == 48, "EngineBar.aux1 at 48");
static_assert(offsetof(EngineBar, aux2) == 56, "EngineBar.aux2 at 56");

/* Replaces the whole series under `seed` (0 is reserved) by a copy of
   `count` bars; a null `bars` stores an empty series. */
VELTRANE_API int32_t veltrane_ingest_bars(uint64_t seed, const EngineBar* bars, size_t count);

/* The last min(count, n) bars of the series (count 0 means 2, at most 65536).
   On 0 with a non-null *out_bars, release with fix_free_buffer(*out_bars, *out_count);
   no series gives null and 0. */
VELTRANE_API int32_t veltrane_get_recent_bars(size_t count, uint64_t seed, EngineBar** out_bars,
                                              size_t* out_count);

/* The series reduced to at most max_points buckets (0 means 120, at most 65536);
   release as for veltrane_get_recent_bars. */
VELTRANE_API int32_t veltrane_get_decimated_bars(size_t max_points, uint64_t seed, EngineBar** out_bars,
                                                 size_t* out_count);

#ifdef __cplusplus
}
#endif

#endif
