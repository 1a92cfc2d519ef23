/* Account: one account document in, one fixed-size account record out. */
#ifndef VELTRANE_ACCOUNT_V2_H
#define VELTRANE_ACCOUNT_V2_H

#include "veltrane/boundary.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One block holding no pointers: a host may copy it as plain bytes. Texts are
 * UTF-8 cut by bytes and always end with at least one NUL. */
typedef struct AccountV2Result {
    char id[32];
    char type[16];
    char currency[8];
    uint8_t reserved[8]; /* always 0 */
    double cash_balance;
    double buying_power;
    double equity;
    double day_pnl_dollars;
    double day_pnl_pct;
    int64_t open_positions;
} AccountV2Result;

/* Null on failure, with the reason in veltrane_last_error(). */
VELTRANE_API AccountV2Result* veltrane_account_v2_compute(const char* account_json);
/* Releases an account result; null is ignored. */
VELTRANE_API void veltrane_account_v2_free(AccountV2Result* result);

#ifdef __cplusplus
}

#include <cstddef>

static_assert(sizeof(AccountV2Result) == 112);
static_assert(offsetof(AccountV2Result, type) == 32);
static_assert(offsetof(AccountV2Result, currency) == 48);
static_assert(offsetof(AccountV2Result, reserved) == 56);
static_assert(offsetof(AccountV2Result, cash_balance) == 64);
static_assert(offsetof(AccountV2Result, buying_power) == 72);
static_assert(offsetof(AccountV2Result, equity) == 80);
static_assert(offsetof(AccountV2Result, day_pnl_dollars) == 88);
static_assert(offsetof(AccountV2Result, day_pnl_pct) == 96);
static_assert(offsetof(AccountV2Result, open_positions) == 104);
#endif

#endif
