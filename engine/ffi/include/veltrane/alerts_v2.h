/* Alerts: one alert list in, fixed-size rows and state counts out. Its free
 * function also releases orders and positions results. */
#ifndef VELTRANE_ALERTS_V2_H
#define VELTRANE_ALERTS_V2_H

#include "veltrane/boundary.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Engine-private ownership data closing the alerts, orders and positions
 * results, at the same offset in all three, so veltrane_alerts_v2_free
 * releases any of them. The host never reads or writes it. */
typedef struct VeltraneOwnedRows {
    uint64_t rows_capacity; /* 0 means no row array to release */
    void* rows_start;
    uint64_t rows_length;
} VeltraneOwnedRows;

enum AlertsV2Op {
    ALERTS_V2_ABOVE = 0,
    ALERTS_V2_BELOW = 1,
    ALERTS_V2_CROSSES_UP = 2,
    ALERTS_V2_CROSSES_DOWN = 3
};

enum AlertsV2State {
    ALERTS_V2_ARMED = 0,
    ALERTS_V2_TRIGGERED = 1,
    ALERTS_V2_DISABLED = 2,
    ALERTS_V2_ACKNOWLEDGED = 3,
    ALERTS_V2_CLEARED = 4
};

typedef struct AlertsV2Row {
    char id[40];         /* at most 39 bytes of UTF-8, NUL-padded */
    char symbol[16];     /* at most 15 bytes, NUL-padded */
    uint8_t op;          /* AlertsV2Op */
    uint8_t state;       /* AlertsV2State */
    uint8_t is_rule;     /* 1 for a rule (composite) alert */
    uint8_t reserved[5]; /* always 0 */
    double threshold;
    double current_value;
    int64_t created_ms;
    int64_t triggered_ms;
} AlertsV2Row;

typedef struct AlertsV2Result {
    const AlertsV2Row* rows; /* not to be read when row_count is 0 */
    uint64_t row_count;
    uint64_t armed_count;     /* state 0 */
    uint64_t triggered_count; /* states 1, 3 and 4 */
    uint64_t disabled_count;  /* state 2 */
    VeltraneOwnedRows engine_private;
} AlertsV2Result;

/* Null on failure, with the reason in veltrane_last_error(). */
VELTRANE_API AlertsV2Result* veltrane_alerts_v2_compute(const char* alerts_json);
/* Releases a result of veltrane_alerts_v2_compute, veltrane_orders_v2_compute
 * or veltrane_positions_v2_compute, once; null is ignored. */
VELTRANE_API void veltrane_alerts_v2_free(void* result);

#ifdef __cplusplus
}

#include <cstddef>

static_assert(sizeof(void*) == 8, "result records assume 8-byte pointers");

static_assert(sizeof(VeltraneOwnedRows) == 24);
static_assert(offsetof(VeltraneOwnedRows, rows_start) == 8);
static_assert(offsetof(VeltraneOwnedRows, rows_length) == 16);

static_assert(sizeof(AlertsV2Row) == 96);
static_assert(offsetof(AlertsV2Row, symbol) == 40);
static_assert(offsetof(AlertsV2Row, op) == 56);
static_assert(offsetof(AlertsV2Row, state) == 57);
static_assert(offsetof(AlertsV2Row, is_rule) == 58);
static_assert(offsetof(AlertsV2Row, reserved) == 59);
static_assert(offsetof(AlertsV2Row, threshold) == 64);
static_assert(offsetof(AlertsV2Row, current_value) == 72);
static_assert(offsetof(AlertsV2Row, created_ms) == 80);
static_assert(offsetof(AlertsV2Row, triggered_ms) == 88);

static_assert(sizeof(AlertsV2Result) == 64);
static_assert(offsetof(AlertsV2Result, row_count) == 8);
static_assert(offsetof(AlertsV2Result, armed_count) == 16);
static_assert(offsetof(AlertsV2Result, triggered_count) == 24);
static_assert(offsetof(AlertsV2Result, disabled_count) == 32);
static_assert(offsetof(AlertsV2Result, engine_private) == 40);
#endif

#endif
