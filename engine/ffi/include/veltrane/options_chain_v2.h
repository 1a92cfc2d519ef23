/* Options chain: one chain document in, strike rows sorted ascending out. */
#ifndef VELTRANE_OPTIONS_CHAIN_V2_H
#define VELTRANE_OPTIONS_CHAIN_V2_H

#include "veltrane/boundary.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Engine-private bookkeeping at the end of a result record: what its free
 * function releases. Time-and-sales results carry the same tail at the same
 * offset, so veltrane_options_chain_v2_free releases both kinds. The host
 * never reads or writes it. */
typedef struct VeltraneOwnedTail {
    uint64_t array_capacity; /* in elements; 0 means no array to release */
    void* array_start;
    uint64_t array_length;
    char* text_start;
    uint64_t text_length; /* bytes including the NUL */
} VeltraneOwnedTail;

typedef struct OptionsChainV2Row {
    double strike;
    double call_bid;
    double call_ask;
    double call_last;
    double call_iv;
    double call_delta;
    double call_gamma;
    double call_theta;
    double call_vega;
    uint32_t call_oi;
    uint32_t call_volume;
    double put_bid;
    double put_ask;
    double put_last;
    double put_iv;
    double put_delta;
    double put_gamma;
    double put_theta;
    double put_vega;
    uint32_t put_oi;
    uint32_t put_volume;
} OptionsChainV2Row;

typedef struct OptionsChainV2Result {
    const char* underlying;
    int64_t expiry_unix_s;     /* 00:00 UTC of the selected expiry; 0 when unresolved */
    double underlying_price;
    double atm_iv;             /* 0 when there is no at-the-money value */
    const OptionsChainV2Row* rows;
    uint64_t row_count;        /* at least 1 */
    int64_t last_updated_ms;
    VeltraneOwnedTail engine_private;
} OptionsChainV2Result;

/* Null on failure, with the reason in veltrane_last_error(). */
VELTRANE_API OptionsChainV2Result* veltrane_options_chain_v2_compute(const char* symbol, const char* chain_json);
/* Releases an options-chain or time-and-sales result; null is ignored. */
VELTRANE_API void veltrane_options_chain_v2_free(OptionsChainV2Result* result);

#ifdef __cplusplus
}

#include <cstddef>

static_assert(sizeof(void*) == 8, "result records assume 8-byte pointers");
static_assert(sizeof(VeltraneOwnedTail) == 40);
static_assert(offsetof(VeltraneOwnedTail, array_start) == 8);
static_assert(offsetof(VeltraneOwnedTail, array_length) == 16);
static_assert(offsetof(VeltraneOwnedTail, text_start) == 24);
static_assert(offsetof(VeltraneOwnedTail, text_length) == 32);

static_assert(sizeof(OptionsChainV2Row) == 152);
static_assert(offsetof(OptionsChainV2Row, call_iv) == 32);
static_assert(offsetof(OptionsChainV2Row, call_vega) == 64);
static_assert(offsetof(OptionsChainV2Row, call_oi) == 72);
static_assert(offsetof(OptionsChainV2Row, call_volume) == 76);
static_assert(offsetof(OptionsChainV2Row, put_bid) == 80);
static_assert(offsetof(OptionsChainV2Row, put_iv) == 104);
static_assert(offsetof(OptionsChainV2Row, put_vega) == 136);
static_assert(offsetof(OptionsChainV2Row, put_oi) == 144);
static_assert(offsetof(OptionsChainV2Row, put_volume) == 148);

static_assert(sizeof(OptionsChainV2Result) == 96);
static_assert(offsetof(OptionsChainV2Result, expiry_unix_s) == 8);
static_assert(offsetof(OptionsChainV2Result, underlying_price) == 16);
static_assert(offsetof(OptionsChainV2Result, atm_iv) == 24);
static_assert(offsetof(OptionsChainV2Result, rows) == 32);
static_assert(offsetof(OptionsChainV2Result, row_count) == 40);
static_assert(offsetof(OptionsChainV2Result, last_updated_ms) == 48);
static_assert(offsetof(OptionsChainV2Result, engine_private) == 56);
#endif

#endif
