/* The Interactive Brokers Client Portal and tastytrade clients. Requests are
   NUL-terminated UTF-8 JSON. Every function returns a result code and, for a
   non-zero result other than 1 (a null argument), leaves the reason in
   veltrane_last_error(). Results arrive later as "ibkr." and "tastytrade."
   events on the clients' own worker threads. */
#ifndef VELTRANE_BROKERS_H
#define VELTRANE_BROKERS_H

#include "veltrane/boundary.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct IbkrHandle IbkrHandle;
typedef struct TastytradeHandle TastytradeHandle;

/* config_json: {"account_id": text, "gateway_url": text or null}. Blocks until
   the gateway answered a tickle and its WebSocket is open; writes *out_handle
   only on 0. Results 1, 2, 3, 8, 9, 100. */
VELTRANE_API int32_t veltrane_ibkr_client_new(const char* config_json, IbkrHandle** out_handle);
/* -1 for null, else 0 disconnected, 1 connecting, 2 connected. */
VELTRANE_API int32_t veltrane_ibkr_client_get_status(const IbkrHandle* handle);
/* The client's identity, never reused in the process: its "ibkr.status" and
   "ibkr.market_depth" events carry it as "client_id". 0 for null. */
VELTRANE_API uint64_t veltrane_ibkr_client_id(const IbkrHandle* handle);
/* Stops both drivers and releases the handle; null is fine. Always 0. */
VELTRANE_API int32_t veltrane_ibkr_client_free(IbkrHandle* handle);
/* request_json: {"symbol": text, "conid": integer?, "exchange": text?}. */
VELTRANE_API int32_t veltrane_ibkr_subscribe_depth(IbkrHandle* handle, const char* request_json);
VELTRANE_API int32_t veltrane_ibkr_unsubscribe_depth(IbkrHandle* handle);
/* request_json: {"symbol": text}. */
VELTRANE_API int32_t veltrane_ibkr_subscribe_options(IbkrHandle* handle, const char* request_json);
VELTRANE_API int32_t veltrane_ibkr_unsubscribe_options(IbkrHandle* handle);
/* Starts polling the account's portfolio (summary and positions every 5 s) as
   "ibkr.account" events {"client_id", "summary", "positions"}; a second call
   does nothing. Results 1, 4, 100. */
VELTRANE_API int32_t veltrane_ibkr_subscribe_account(IbkrHandle* handle);

/* config_json: {"base_url": text?, "login": text, "password": text}. Blocks
   until the sign-in ended; writes *out_handle only on 0. Results 1, 2, 3, 8, 9, 100. */
VELTRANE_API int32_t veltrane_tastytrade_client_new(const char* config_json, TastytradeHandle** out_handle);
/* -1 for null, 2 while the handle holds its command sender, else 0. */
VELTRANE_API int32_t veltrane_tastytrade_client_get_status(const TastytradeHandle* handle);
VELTRANE_API int32_t veltrane_tastytrade_client_free(TastytradeHandle* handle);
/* request_json: {"symbol": text}. */
VELTRANE_API int32_t veltrane_tastytrade_subscribe_options(TastytradeHandle* handle, const char* request_json);
/* Starts polling the login's first account (balances and positions every 5 s)
   as "tastytrade.account" events {"account_number", "balances", "positions"};
   a second call does nothing. Results 1, 4, 100. */
VELTRANE_API int32_t veltrane_tastytrade_subscribe_account(TastytradeHandle* handle);

#ifdef __cplusplus
}
#endif

#endif
