/* Order commands: FIX order, modify and cancel messages with their result
   records, and the Rithmic order commands. */
#ifndef VELTRANE_ORDERS_H
#define VELTRANE_ORDERS_H

#include "veltrane/boundary.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Codes of the FIX order commands: side 0 buy, 1 sell, 2 sell short; order
   type 0 market, 1 limit, 2 stop, 3 stop limit; time in force 0 day, 1 good
   till cancel, 2 immediate or cancel, 3 fill or kill. Any other code is
   refused with status 2. */

/* Status 0: message holds one NewOrderSingle and cl_ord_id its ClOrdID.
   Status 2: refused (unknown code, quantity or price); nothing else is set.
   Released by veltrane_free_submit_result. */
typedef struct SubmitResultRecord {
    uint8_t status;
    uint64_t msg_seq_num;
    const uint8_t* message;
    uint64_t message_len;
    const char* cl_ord_id; /* NUL-terminated */
    uint64_t cl_ord_id_len; /* without the NUL */
} SubmitResultRecord;

/* Status 0: message holds one OrderCancelReplaceRequest or OrderCancelRequest.
   1: the current-orders list has no such order (a list that cannot be read
   vouches for every order); 2: the order is final, or a code is unknown;
   3 (modify): quantity or price refused.
   Released by veltrane_free_command_result. */
typedef struct CommandResultRecord {
    uint8_t status;
    uint64_t msg_seq_num;
    const uint8_t* message;
    uint64_t message_len;
} CommandResultRecord;

/* Texts are NUL-terminated UTF-8. Null, with the last error set, for a null,
   non-UTF-8, empty (symbol, order id, comp ids) or control-byte text. */
VELTRANE_API SubmitResultRecord* veltrane_submit_order(const char* symbol, uint8_t side, double quantity, double price,
                                                       double stop_price, uint8_t order_type, uint8_t time_in_force,
                                                       uint64_t msg_seq_num, const char* sender_comp_id,
                                                       const char* target_comp_id, const char* sending_time,
                                                       const char* transact_time);

/* current_orders_json may be null: the order is then not looked up. */
VELTRANE_API CommandResultRecord* veltrane_modify_order(const char* order_id, const char* symbol, uint8_t side,
                                                        double quantity, double price, double stop_price,
                                                        uint8_t order_type, uint64_t msg_seq_num,
                                                        const char* sender_comp_id, const char* target_comp_id,
                                                        const char* sending_time, const char* transact_time,
                                                        const char* current_orders_json);

VELTRANE_API CommandResultRecord* veltrane_cancel_order(const char* order_id, const char* symbol, uint8_t side,
                                                        double quantity, uint64_t msg_seq_num,
                                                        const char* sender_comp_id, const char* target_comp_id,
                                                        const char* sending_time, const char* transact_time,
                                                        const char* current_orders_json);

/* Null is ignored; each record is released once. */
VELTRANE_API void veltrane_free_submit_result(SubmitResultRecord* record);
VELTRANE_API void veltrane_free_command_result(CommandResultRecord* record);

/* One Rithmic connection, owned by whoever created it. */
typedef struct RithmicHandle RithmicHandle;

/* The plants' fixed numbers. */
enum {
    VELTRANE_RITHMIC_PLANT_TICKER = 1,
    VELTRANE_RITHMIC_PLANT_ORDER = 2,
    VELTRANE_RITHMIC_PLANT_HISTORY = 3,
    VELTRANE_RITHMIC_PLANT_PNL = 4
};

/* 0 connected, 1 reconnecting, 2 disconnected, 3 no such plant or the plant
   reports no state, -1 null handle. Never sets the last error. */
VELTRANE_API int32_t veltrane_rithmic_get_plant_status(const RithmicHandle* handle, int32_t plant);

/* request_json: NUL-terminated UTF-8 JSON. 0 queued; 1 null argument; 2 not
   UTF-8; 9 unreadable request; 3 refused by a check (a text holding a byte
   below 0x20 included); 4 the handle is shut down; 100 the order plant's
   driver has exited. The command is only queued: its outcome comes back as
   "rithmic." events. */
VELTRANE_API int32_t veltrane_rithmic_submit_order(RithmicHandle* handle, const char* request_json);
VELTRANE_API int32_t veltrane_rithmic_modify_order(RithmicHandle* handle, const char* request_json);
VELTRANE_API int32_t veltrane_rithmic_cancel_order(RithmicHandle* handle, const char* request_json);

/* Manual reconnects of the order, PnL, ticker and history plants: 0 queued;
   1 null handle; 4 the plant is not configured (order plant: the handle is
   shut down); 100 the plant's driver has exited. */
VELTRANE_API int32_t veltrane_rithmic_reconnect(RithmicHandle* handle);
VELTRANE_API int32_t veltrane_rithmic_pnl_reconnect(RithmicHandle* handle);
VELTRANE_API int32_t veltrane_rithmic_ticker_reconnect(RithmicHandle* handle);
VELTRANE_API int32_t veltrane_rithmic_history_reconnect(RithmicHandle* handle);

/* request_json: {"symbol", "exchange"} for quotes; for bars also "bar_type"
   ("second", "minute"/"min", "daily"/"day", "weekly"/"week"; default
   "minute"), "bar_type_period" (default 1), and either "count" (the latest
   bars) or "start_index"/"finish_index" (default -500 and 0). Results as for
   the order commands, on the ticker or history plant. */
VELTRANE_API int32_t veltrane_rithmic_ticker_subscribe(RithmicHandle* handle, const char* request_json);
VELTRANE_API int32_t veltrane_rithmic_ticker_unsubscribe(RithmicHandle* handle, const char* request_json);
VELTRANE_API int32_t veltrane_rithmic_history_request_bars(RithmicHandle* handle, const char* request_json);

#ifdef __cplusplus
}
#endif

#endif
