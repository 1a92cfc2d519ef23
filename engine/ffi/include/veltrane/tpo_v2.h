/* TPO: one chart response with footprint levels in; the volume and TPO
 * profiles of the last few trading sessions out. The record layout below is
 * versioned: the host compares veltrane_tpo_v2_abi_version() with
 * VELTRANE_TPO_V2_LAYOUT_VERSION before its first compute call. */
#ifndef VELTRANE_TPO_V2_H
#define VELTRANE_TPO_V2_H

#include "veltrane/boundary.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The layout these declarations describe. */
enum { VELTRANE_TPO_V2_LAYOUT_VERSION = 3 };

/* How sessions are cut (any other value acts as New York). */
enum {
    VELTRANE_TPO_SESSION_NEW_YORK = 0, /* 09:30 to 16:00 New York time */
    VELTRANE_TPO_SESSION_LONDON = 1,   /* 08:00 to 16:30 London time */
    VELTRANE_TPO_SESSION_UTC_DAY = 2   /* whole UTC calendar days */
};

typedef struct TpoV2VolumeRow {
    int64_t row;          /* price = row * tick_size */
    uint64_t volume;      /* buy + sell, plus 1 per level that traded without volume */
    uint64_t buy_volume;
    uint64_t sell_volume;
} TpoV2VolumeRow;

typedef struct TpoV2Row {
    int64_t row;
    uint64_t period_mask;    /* bit p: the price traded in 30-minute period p (letters A-Z, a-z) */
    uint64_t period_mask_hi; /* always 0: periods stop at 51 */
    uint32_t tpo_count;      /* set bits */
    uint8_t single_print;    /* 1 for an isolated single print */
} TpoV2Row;

typedef struct TpoV2Session {
    int64_t day;            /* UTC day number of the window's bars */
    uint32_t session_label; /* 0 regular hours / inside the window, 1 overnight */
    double tick_size;       /* row height, as in TpoV2Result */
    uint32_t vpoc_index;    /* indexes into volume_rows */
    uint32_t vah_index;
    uint32_t val_index;
    double value_area_fraction; /* 0.7 */
    double vpoc;    /* middle of the VPOC row */
    double vah;     /* top of the value area's highest row */
    double val;     /* bottom of its lowest row */
    double tpoc;    /* NaN without a TPO profile, as are tpo_vah and tpo_val */
    double tpo_vah;
    double tpo_val;
    double ib_high; /* first hour; NaN when none */
    double ib_low;
    double price_low;  /* bottom of the first volume row */
    double price_high; /* top of the last volume row */
    uint64_t total_volume;
    uint64_t max_row_volume;
    uint32_t period_count;     /* 30-minute periods the TPO profile spans, 0 without one */
    uint32_t max_tpo_count;
    uint32_t bar_period_count; /* distinct 30-minute periods holding bars */
    const TpoV2VolumeRow* volume_rows; /* ascending by row */
    uint64_t volume_row_count;         /* at least 1 */
    const TpoV2Row* tpo_rows;          /* ascending by row; null when tpo_row_count is 0 */
    uint64_t tpo_row_count;
} TpoV2Session;

/* Engine-private ownership data of a TpoV2Result; only veltrane_tpo_v2_free
 * uses it. The host never reads or writes it. Every session's rows of one
 * kind live in one block. */
typedef struct TpoV2Owned {
    uint64_t sessions_capacity;
    TpoV2Session* sessions_start;
    uint64_t sessions_length;
    uint64_t volume_rows_capacity;
    TpoV2VolumeRow* volume_rows_start;
    uint64_t volume_rows_length;
    uint64_t tpo_rows_capacity;
    TpoV2Row* tpo_rows_start;
    uint64_t tpo_rows_length;
    char* symbol_start;
    uint64_t symbol_length; /* bytes including the NUL */
} TpoV2Owned;

typedef struct TpoV2Result {
    const char* symbol;
    double tick_size;     /* the tick_size argument times aggregation */
    uint32_t aggregation; /* ticks per row, 1 to 32 */
    double price_low;     /* over the returned sessions */
    double price_high;
    const TpoV2Session* sessions; /* oldest first */
    uint64_t session_count;       /* 1 to 8 */
    TpoV2Owned engine_private;
} TpoV2Result;

/* The layout version of the records above: 3. */
VELTRANE_API int32_t veltrane_tpo_v2_abi_version(void);
/* Null on failure, with the reason in veltrane_last_error(). The texts are
 * NUL-terminated UTF-8; chart_json is a chart response document. */
VELTRANE_API TpoV2Result* veltrane_tpo_v2_compute(const char* symbol, const char* chart_json, double tick_size,
                                                  uint32_t num_sessions, float profile_height_px,
                                                  float min_row_height_px, uint32_t session_mode);
/* Releases the whole result tree at once; null is ignored. */
VELTRANE_API void veltrane_tpo_v2_free(TpoV2Result* result);

#ifdef __cplusplus
}

#include <cstddef>

static_assert(sizeof(void*) == 8, "result records assume 8-byte pointers");

static_assert(sizeof(TpoV2VolumeRow) == 32);
static_assert(offsetof(TpoV2VolumeRow, volume) == 8);
static_assert(offsetof(TpoV2VolumeRow, buy_volume) == 16);
static_assert(offsetof(TpoV2VolumeRow, sell_volume) == 24);

static_assert(sizeof(TpoV2Row) == 32);
static_assert(offsetof(TpoV2Row, period_mask) == 8);
static_assert(offsetof(TpoV2Row, period_mask_hi) == 16);
static_assert(offsetof(TpoV2Row, tpo_count) == 24);
static_assert(offsetof(TpoV2Row, single_print) == 28);

static_assert(sizeof(TpoV2Session) == 192);
static_assert(offsetof(TpoV2Session, session_label) == 8);
static_assert(offsetof(TpoV2Session, tick_size) == 16);
static_assert(offsetof(TpoV2Session, vpoc_index) == 24);
static_assert(offsetof(TpoV2Session, vah_index) == 28);
static_assert(offsetof(TpoV2Session, val_index) == 32);
static_assert(offsetof(TpoV2Session, value_area_fraction) == 40);
static_assert(offsetof(TpoV2Session, vpoc) == 48);
static_assert(offsetof(TpoV2Session, tpoc) == 72);
static_assert(offsetof(TpoV2Session, ib_high) == 96);
static_assert(offsetof(TpoV2Session, price_low) == 112);
static_assert(offsetof(TpoV2Session, price_high) == 120);
static_assert(offsetof(TpoV2Session, total_volume) == 128);
static_assert(offsetof(TpoV2Session, max_row_volume) == 136);
static_assert(offsetof(TpoV2Session, period_count) == 144);
static_assert(offsetof(TpoV2Session, max_tpo_count) == 148);
static_assert(offsetof(TpoV2Session, bar_period_count) == 152);
static_assert(offsetof(TpoV2Session, volume_rows) == 160);
static_assert(offsetof(TpoV2Session, volume_row_count) == 168);
static_assert(offsetof(TpoV2Session, tpo_rows) == 176);
static_assert(offsetof(TpoV2Session, tpo_row_count) == 184);

static_assert(sizeof(TpoV2Owned) == 88);
static_assert(offsetof(TpoV2Owned, volume_rows_start) == 32);
static_assert(offsetof(TpoV2Owned, tpo_rows_start) == 56);
static_assert(offsetof(TpoV2Owned, symbol_start) == 72);

static_assert(sizeof(TpoV2Result) == 144);
static_assert(offsetof(TpoV2Result, tick_size) == 8);
static_assert(offsetof(TpoV2Result, aggregation) == 16);
static_assert(offsetof(TpoV2Result, price_low) == 24);
static_assert(offsetof(TpoV2Result, price_high) == 32);
static_assert(offsetof(TpoV2Result, sessions) == 40);
static_assert(offsetof(TpoV2Result, session_count) == 48);
static_assert(offsetof(TpoV2Result, engine_private) == 56);
#endif

#endif
