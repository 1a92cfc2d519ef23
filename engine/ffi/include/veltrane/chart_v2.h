/* Chart: one chart response in; plain and Heikin-Ashi candles, climax tiers,
 * the Heikin-Ashi price range and footprint swing levels out. */
#ifndef VELTRANE_CHART_V2_H
#define VELTRANE_CHART_V2_H

#include "veltrane/boundary.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ChartV2Bar {
    int64_t time;
    double ha_open;
    double ha_high;
    double ha_low;
    double ha_close;
    /* The plain close stands before the plain open, high and low. */
    double close;
    double open;
    double high;
    double low;
    double volume;
    double buy_volume;
    double sell_volume;
    uint8_t climax_tier; /* 0 none; 1-3 buying climax; 4-6 selling climax */
} ChartV2Bar;

typedef struct ChartV2SwingLevel {
    uint32_t bar_index;
    double price; /* the level's tick row times tick_size */
    double buy_volume;
    double sell_volume;
    uint8_t sell_dominant; /* 0 when buy_volume > sell_volume, otherwise 1 */
} ChartV2SwingLevel;

/* Engine-private ownership data of a ChartV2Result; only
 * veltrane_chart_v2_free uses it. The host never reads or writes it. */
typedef struct ChartV2Owned {
    uint64_t bars_capacity;
    ChartV2Bar* bars_start;
    uint64_t bars_length;
    uint64_t swing_levels_capacity;
    ChartV2SwingLevel* swing_levels_start;
    uint64_t swing_levels_length;
    char* symbol_start;
    uint64_t symbol_length; /* bytes including the NUL */
} ChartV2Owned;

typedef struct ChartV2Result {
    const char* symbol;
    double tick_size;
    double price_low;  /* lowest ha_low */
    double price_high; /* highest ha_high */
    const ChartV2Bar* bars;
    uint64_t bar_count; /* at least 1 */
    const ChartV2SwingLevel* swing_levels; /* null when swing_level_count is 0 */
    uint64_t swing_level_count;
    ChartV2Owned engine_private;
} ChartV2Result;

/* Null on failure, with the reason in veltrane_last_error(). The texts are
 * NUL-terminated UTF-8; chart_json is a chart response document. */
VELTRANE_API ChartV2Result* veltrane_chart_v2_compute(const char* symbol, const char* chart_json, double tick_size);
/* Releases the whole result tree at once; null is ignored. */
VELTRANE_API void veltrane_chart_v2_free(ChartV2Result* result);

#ifdef __cplusplus
}

#include <cstddef>

static_assert(sizeof(void*) == 8, "result records assume 8-byte pointers");

static_assert(sizeof(ChartV2Bar) == 104);
static_assert(offsetof(ChartV2Bar, ha_open) == 8);
static_assert(offsetof(ChartV2Bar, ha_close) == 32);
static_assert(offsetof(ChartV2Bar, close) == 40);
static_assert(offsetof(ChartV2Bar, open) == 48);
static_assert(offsetof(ChartV2Bar, high) == 56);
static_assert(offsetof(ChartV2Bar, low) == 64);
static_assert(offsetof(ChartV2Bar, volume) == 72);
static_assert(offsetof(ChartV2Bar, buy_volume) == 80);
static_assert(offsetof(ChartV2Bar, sell_volume) == 88);
static_assert(offsetof(ChartV2Bar, climax_tier) == 96);

static_assert(sizeof(ChartV2SwingLevel) == 40);
static_assert(offsetof(ChartV2SwingLevel, price) == 8);
static_assert(offsetof(ChartV2SwingLevel, buy_volume) == 16);
static_assert(offsetof(ChartV2SwingLevel, sell_volume) == 24);
static_assert(offsetof(ChartV2SwingLevel, sell_dominant) == 32);

static_assert(sizeof(ChartV2Owned) == 64);
static_assert(offsetof(ChartV2Owned, swing_levels_capacity) == 24);
static_assert(offsetof(ChartV2Owned, symbol_start) == 48);

static_assert(sizeof(ChartV2Result) == 128);
static_assert(offsetof(ChartV2Result, tick_size) == 8);
static_assert(offsetof(ChartV2Result, price_low) == 16);
static_assert(offsetof(ChartV2Result, price_high) == 24);
static_assert(offsetof(ChartV2Result, bars) == 32);
static_assert(offsetof(ChartV2Result, bar_count) == 40);
static_assert(offsetof(ChartV2Result, swing_levels) == 48);
static_assert(offsetof(ChartV2Result, swing_level_count) == 56);
static_assert(offsetof(ChartV2Result, engine_private) == 64);
#endif

#endif
