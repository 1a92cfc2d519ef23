/* Time and sales: one tape document in, prints with decided sides and a
 * summary out. The result is released by veltrane_options_chain_v2_free. */
#ifndef VELTRANE_TIME_SALES_V2_H
#define VELTRANE_TIME_SALES_V2_H

#include "veltrane/boundary.h"
#include "veltrane/options_chain_v2.h"

#ifdef __cplusplus
extern "C" {
#endif

enum TimeSalesV2Side {
    TIME_SALES_V2_BUY = 0,
    TIME_SALES_V2_SELL = 1,
    TIME_SALES_V2_NEITHER = 2
};

typedef struct TimeSalesV2Print {
    int64_t ts;    /* milliseconds since the Unix epoch, as the tape wrote it */
    double price;
    uint32_t size;
    uint8_t side;  /* TimeSalesV2Side */
} TimeSalesV2Print;

typedef struct TimeSalesV2Result {
    const char* symbol;
    const TimeSalesV2Print* prints;
    uint64_t print_count;  /* at least 1 */
    double price_low;      /* over prices above 0; 0 when there is none */
    double price_high;
    double net_delta;      /* buy sizes minus sell sizes */
    double total_size;
    VeltraneOwnedTail engine_private;
} TimeSalesV2Result;

/* Null on failure, with the reason in veltrane_last_error(). Release the
 * result with veltrane_options_chain_v2_free, once. */
VELTRANE_API TimeSalesV2Result* veltrane_time_sales_v2_compute(const char* symbol, const char* tape_json);

#ifdef __cplusplus
}

#include <cstddef>

static_assert(sizeof(TimeSalesV2Print) == 24);
static_assert(offsetof(TimeSalesV2Print, price) == 8);
static_assert(offsetof(TimeSalesV2Print, size) == 16);
static_assert(offsetof(TimeSalesV2Print, side) == 20);

static_assert(sizeof(TimeSalesV2Result) == 96);
static_assert(offsetof(TimeSalesV2Result, prints) == 8);
static_assert(offsetof(TimeSalesV2Result, print_count) == 16);
static_assert(offsetof(TimeSalesV2Result, price_low) == 24);
static_assert(offsetof(TimeSalesV2Result, price_high) == 32);
static_assert(offsetof(TimeSalesV2Result, net_delta) == 40);
static_assert(offsetof(TimeSalesV2Result, total_size) == 48);
// The shared release function finds the tail here in both kinds.
static_assert(offsetof(TimeSalesV2Result, engine_private) == offsetof(OptionsChainV2Result, engine_private));
#endif

#endif
