/* Footprint: one chart response with per-level volume in; per bar, its rows
 * snapped to the tick grid and merged, with point of control and delta. */
#ifndef VELTRANE_FOOTPRINT_V2_H
#define VELTRANE_FOOTPRINT_V2_H

#include "veltrane/boundary.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FootprintV2Level {
    double price; /* tick row times tick_size */
    double buy_volume;
    double sell_volume;
    uint32_t trade_count; /* saturates at 4294967295 */
} FootprintV2Level;

typedef struct FootprintV2Bar {
    int64_t time;
    double open;
    double high;
    double low;
    double close;
    double volume;
    double buy_volume;  /* the bar's own when above 0, else the sum of its rows */
    double sell_volume; /* likewise */
    double delta;       /* buy_volume - sell_volume */
    uint32_t poc_index; /* row with the largest total, lowest price first; 0 without rows */
    const FootprintV2Level* levels; /* lowest price first; null when level_count is 0 */
    uint64_t level_count;
} FootprintV2Bar;

/* Engine-private ownership data of a FootprintV2Result; only
 * veltrane_footprint_v2_free uses it. The host never reads or writes it.
 * Every bar's rows live in one block. */
typedef struct FootprintV2Owned {
    uint64_t bars_capacity;
    FootprintV2Bar* bars_start;
    uint64_t bars_length;
    uint64_t levels_capacity;
    FootprintV2Level* levels_start;
    uint64_t levels_length;
    char* symbol_start;
    uint64_t symbol_length; /* bytes including the NUL */
} FootprintV2Owned;

typedef struct FootprintV2Result {
    const char* symbol;
    double tick_size;
    double price_low;  /* lowest plain low */
    double price_high; /* highest plain high */
    double cumulative_delta;
    double total_volume;
    const FootprintV2Bar* bars;
    uint64_t bar_count; /* at least 1 */
    FootprintV2Owned engine_private;
} FootprintV2Result;

/* Null on failure, with the reason in veltrane_last_error(). The texts are
 * NUL-terminated UTF-8; chart_json is a chart response document. */
VELTRANE_API FootprintV2Result* veltrane_footprint_v2_compute(const char* symbol, const char* chart_json,
                                                              double tick_size);
/* Releases the whole result tree at once; null is ignored. */
VELTRANE_API void veltrane_footprint_v2_free(FootprintV2Result* result);

#ifdef __cplusplus
}

#include <cstddef>

static_assert(sizeof(void*) == 8, "result records assume 8-byte pointers");

static_assert(sizeof(FootprintV2Level) == 32);
static_assert(offsetof(FootprintV2Level, buy_volume) == 8);
static_assert(offsetof(FootprintV2Level, sell_volume) == 16);
static_assert(offsetof(FootprintV2Level, trade_count) == 24);

static_assert(sizeof(FootprintV2Bar) == 96);
static_assert(offsetof(FootprintV2Bar, open) == 8);
static_assert(offsetof(FootprintV2Bar, volume) == 40);
static_assert(offsetof(FootprintV2Bar, buy_volume) == 48);
static_assert(offsetof(FootprintV2Bar, sell_volume) == 56);
static_assert(offsetof(FootprintV2Bar, delta) == 64);
static_assert(offsetof(FootprintV2Bar, poc_index) == 72);
static_assert(offsetof(FootprintV2Bar, levels) == 80);
static_assert(offsetof(FootprintV2Bar, level_count) == 88);

static_assert(sizeof(FootprintV2Owned) == 64);
static_assert(offsetof(FootprintV2Owned, levels_capacity) == 24);
static_assert(offsetof(FootprintV2Owned, symbol_start) == 48);

static_assert(sizeof(FootprintV2Result) == 128);
static_assert(offsetof(FootprintV2Result, tick_size) == 8);
static_assert(offsetof(FootprintV2Result, price_low) == 16);
static_assert(offsetof(FootprintV2Result, price_high) == 24);
static_assert(offsetof(FootprintV2Result, cumulative_delta) == 32);
static_assert(offsetof(FootprintV2Result, total_volume) == 40);
static_assert(offsetof(FootprintV2Result, bars) == 48);
static_assert(offsetof(FootprintV2Result, bar_count) == 56);
static_assert(offsetof(FootprintV2Result, engine_private) == 64);
#endif

#endif
