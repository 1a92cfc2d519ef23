/* Scanner: one scanner document in, fixed-size rows and breadth counts out. */
#ifndef VELTRANE_SCANNER_V2_H
#define VELTRANE_SCANNER_V2_H

#include "veltrane/boundary.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ScannerV2Row {
    char symbol[16];     /* at most 15 bytes of UTF-8, NUL-padded */
    char sector[12];     /* at most 11 bytes, NUL-padded */
    uint8_t reserved[4]; /* always 0 */
    double last;
    double change_abs;
    double change_pct;
    double volume;
    double atr_pct;
    double rsi;
    double gap_pct;
    int64_t updated_ms;
} ScannerV2Row;

/* Engine-private ownership data of a ScannerV2Result; only
 * veltrane_scanner_v2_free uses it. The host never reads or writes it. */
typedef struct ScannerV2Owned {
    uint64_t rows_capacity; /* 0 means no row array to release */
    ScannerV2Row* rows_start;
    uint64_t rows_length;
} ScannerV2Owned;

typedef struct ScannerV2Result {
    const ScannerV2Row* rows; /* not to be read when row_count is 0 */
    uint64_t row_count;
    uint64_t up;         /* change_pct >= 0 */
    uint64_t down;       /* every other row */
    uint64_t oversold;   /* 0 < rsi <= 30 */
    uint64_t overbought; /* rsi >= 70 */
    ScannerV2Owned engine_private;
} ScannerV2Result;

/* Null on failure, with the reason in veltrane_last_error(). */
VELTRANE_API ScannerV2Result* veltrane_scanner_v2_compute(const char* scanner_json);
/* Releases a scanner result; null is ignored. */
VELTRANE_API void veltrane_scanner_v2_free(ScannerV2Result* result);

#ifdef __cplusplus
}

#include <cstddef>

static_assert(sizeof(void*) == 8, "result records assume 8-byte pointers");

static_assert(sizeof(ScannerV2Row) == 96);
static_assert(offsetof(ScannerV2Row, sector) == 16);
static_assert(offsetof(ScannerV2Row, reserved) == 28);
static_assert(offsetof(ScannerV2Row, last) == 32);
static_assert(offsetof(ScannerV2Row, change_abs) == 40);
static_assert(offsetof(ScannerV2Row, change_pct) == 48);
static_assert(offsetof(ScannerV2Row, volume) == 56);
static_assert(offsetof(ScannerV2Row, atr_pct) == 64);
static_assert(offsetof(ScannerV2Row, rsi) == 72);
static_assert(offsetof(ScannerV2Row, gap_pct) == 80);
static_assert(offsetof(ScannerV2Row, updated_ms) == 88);

static_assert(sizeof(ScannerV2Owned) == 24);
static_assert(offsetof(ScannerV2Owned, rows_start) == 8);
static_assert(offsetof(ScannerV2Owned, rows_length) == 16);

static_assert(sizeof(ScannerV2Result) == 72);
static_assert(offsetof(ScannerV2Result, row_count) == 8);
static_assert(offsetof(ScannerV2Result, up) == 16);
static_assert(offsetof(ScannerV2Result, down) == 24);
static_assert(offsetof(ScannerV2Result, oversold) == 32);
static_assert(offsetof(ScannerV2Result, overbought) == 40);
static_assert(offsetof(ScannerV2Result, engine_private) == 48);
#endif

#endif
