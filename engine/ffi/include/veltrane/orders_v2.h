/* Orders and positions: a blotter or a position list in, fixed-size rows and
 * summary figures out. Both results are released by veltrane_alerts_v2_free. */
#ifndef VELTRANE_ORDERS_V2_H
#define VELTRANE_ORDERS_V2_H

#include "veltrane/boundary.h"
#include "veltrane/alerts_v2.h"

#ifdef __cplusplus
extern "C" {
#endif

enum OrdersV2Status {
    ORDERS_V2_WORKING = 0,
    ORDERS_V2_PARTIAL = 1,
    ORDERS_V2_FILLED = 2,
    ORDERS_V2_CANCELLED = 3,
    ORDERS_V2_REJECTED = 4,
    ORDERS_V2_PENDING_NEW = 5,
    ORDERS_V2_PENDING_CANCEL = 6,
    ORDERS_V2_PENDING_REPLACE = 7
};

enum OrdersV2Side { ORDERS_V2_BUY = 0, ORDERS_V2_SELL = 1, ORDERS_V2_SELL_SHORT = 2 };

enum OrdersV2Type {
    ORDERS_V2_MARKET = 0,
    ORDERS_V2_LIMIT = 1,
    ORDERS_V2_STOP = 2,
    ORDERS_V2_STOP_LIMIT = 3
};

enum OrdersV2Tif { ORDERS_V2_DAY = 0, ORDERS_V2_GTC = 1, ORDERS_V2_IOC = 2, ORDERS_V2_FOK = 3 };

enum PositionsV2Kind { POSITIONS_V2_NOT_OPTION = 0, POSITIONS_V2_CALL = 1, POSITIONS_V2_PUT = 2 };

typedef struct OrdersV2Row {
    char id[24];         /* at most 23 bytes of UTF-8, NUL-padded */
    char symbol[16];     /* at most 15 bytes, NUL-padded */
    uint8_t side;        /* OrdersV2Side */
    uint8_t status;      /* OrdersV2Status */
    uint8_t order_type;  /* OrdersV2Type */
    uint8_t tif;         /* OrdersV2Tif */
    uint8_t reserved[4]; /* always 0 */
    double qty;
    double filled;
    double limit;
    double stop;
    double avg_fill;
    int64_t placed_ms;
} OrdersV2Row;

typedef struct OrdersV2Result {
    const OrdersV2Row* rows; /* not to be read when row_count is 0 */
    uint64_t row_count;
    uint64_t working_count;   /* statuses other than 2, 3 and 4 */
    uint64_t filled_count;    /* status 2 */
    uint64_t cancelled_count; /* statuses 3 and 4 */
    VeltraneOwnedRows engine_private;
} OrdersV2Result;

typedef struct PositionsV2Row {
    char symbol[16]; /* at most 15 bytes of UTF-8, NUL-padded */
    double qty;
    double avg;
    double mark;
    double pnl_u;
    double pnl_r;
    double mult;         /* 1.0 when the document's is not above 0 */
    uint8_t kind;        /* PositionsV2Kind */
    uint8_t reserved[7]; /* always 0 */
    double strike;
    double dte;
    double iv;
    double spot;
    double rate;
} PositionsV2Row;

typedef struct PositionsV2Result {
    const PositionsV2Row* rows; /* not to be read when row_count is 0 */
    uint64_t row_count;
    double net_liq; /* sum of qty * mark * mult */
    double total_pnl_u;
    double total_pnl_r;
    VeltraneOwnedRows engine_private;
} PositionsV2Result;

/* Null on failure, with the reason in veltrane_last_error(). Release the
 * result with veltrane_alerts_v2_free, once. */
VELTRANE_API OrdersV2Result* veltrane_orders_v2_compute(const char* orders_json);
VELTRANE_API PositionsV2Result* veltrane_positions_v2_compute(const char* positions_json);

#ifdef __cplusplus
}

#include <cstddef>

static_assert(sizeof(OrdersV2Row) == 96);
static_assert(offsetof(OrdersV2Row, symbol) == 24);
static_assert(offsetof(OrdersV2Row, side) == 40);
static_assert(offsetof(OrdersV2Row, status) == 41);
static_assert(offsetof(OrdersV2Row, order_type) == 42);
static_assert(offsetof(OrdersV2Row, tif) == 43);
static_assert(offsetof(OrdersV2Row, reserved) == 44);
static_assert(offsetof(OrdersV2Row, qty) == 48);
static_assert(offsetof(OrdersV2Row, filled) == 56);
static_assert(offsetof(OrdersV2Row, limit) == 64);
static_assert(offsetof(OrdersV2Row, stop) == 72);
static_assert(offsetof(OrdersV2Row, avg_fill) == 80);
static_assert(offsetof(OrdersV2Row, placed_ms) == 88);

static_assert(sizeof(OrdersV2Result) == 64);
static_assert(offsetof(OrdersV2Result, row_count) == 8);
static_assert(offsetof(OrdersV2Result, working_count) == 16);
static_assert(offsetof(OrdersV2Result, filled_count) == 24);
static_assert(offsetof(OrdersV2Result, cancelled_count) == 32);

static_assert(sizeof(PositionsV2Row) == 112);
static_assert(offsetof(PositionsV2Row, qty) == 16);
static_assert(offsetof(PositionsV2Row, avg) == 24);
static_assert(offsetof(PositionsV2Row, mark) == 32);
static_assert(offsetof(PositionsV2Row, pnl_u) == 40);
static_assert(offsetof(PositionsV2Row, pnl_r) == 48);
static_assert(offsetof(PositionsV2Row, mult) == 56);
static_assert(offsetof(PositionsV2Row, kind) == 64);
static_assert(offsetof(PositionsV2Row, reserved) == 65);
static_assert(offsetof(PositionsV2Row, strike) == 72);
static_assert(offsetof(PositionsV2Row, dte) == 80);
static_assert(offsetof(PositionsV2Row, iv) == 88);
static_assert(offsetof(PositionsV2Row, spot) == 96);
static_assert(offsetof(PositionsV2Row, rate) == 104);

static_assert(sizeof(PositionsV2Result) == 64);
static_assert(offsetof(PositionsV2Result, row_count) == 8);
static_assert(offsetof(PositionsV2Result, net_liq) == 16);
static_assert(offsetof(PositionsV2Result, total_pnl_u) == 24);
static_assert(offsetof(PositionsV2Result, total_pnl_r) == 32);
// veltrane_alerts_v2_free finds the tail here in all three kinds.
static_assert(offsetof(OrdersV2Result, engine_private) == offsetof(AlertsV2Result, engine_private));
static_assert(offsetof(PositionsV2Result, engine_private) == offsetof(AlertsV2Result, engine_private));
#endif

#endif
