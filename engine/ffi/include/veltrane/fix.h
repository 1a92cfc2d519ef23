/* FIX 4.4 message encoding and the release of engine byte buffers and arrays. */
#ifndef VELTRANE_FIX_H
#define VELTRANE_FIX_H

#include "veltrane/boundary.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Session messages. Every encoder here takes NUL-terminated UTF-8 texts and
   returns 0 with a buffer released by fix_free_buffer(*out_message, *out_len),
   or leaves null and 0 in the outs and returns 1 (a null out-pointer or a null
   required text), 2 (a text that is not UTF-8) or 3 (an empty comp id, or a
   text with a byte below 0x20, which would split the field). */

/* Heartbeat (35=0) without a TestReqID. */
VELTRANE_API int32_t fix_encode_heartbeat(const char* sender_comp_id, const char* target_comp_id,
                                          uint64_t msg_seq_num, const char* sending_time, uint8_t** out_message,
                                          size_t* out_len);

/* Heartbeat (35=0) answering a TestRequest: 112=test_req_id. */
VELTRANE_API int32_t fix_encode_heartbeat_with_test_req_id(const char* sender_comp_id, const char* target_comp_id,
                                                           uint64_t msg_seq_num, const char* sending_time,
                                                           const char* test_req_id, uint8_t** out_message,
                                                           size_t* out_len);

/* Logon (35=A): 98=0, 108=heart_bt_int. */
VELTRANE_API int32_t fix_encode_logon(const char* sender_comp_id, const char* target_comp_id, uint64_t msg_seq_num,
                                      const char* sending_time, int32_t heart_bt_int, uint8_t** out_message,
                                      size_t* out_len);

/* Logout (35=5): 58=text only when text is neither null nor empty. */
VELTRANE_API int32_t fix_encode_logout(const char* sender_comp_id, const char* target_comp_id, uint64_t msg_seq_num,
                                       const char* sending_time, const char* text, uint8_t** out_message,
                                       size_t* out_len);

/* TestRequest (35=1): 112=test_req_id. */
VELTRANE_API int32_t fix_encode_test_request(const char* sender_comp_id, const char* target_comp_id,
                                             uint64_t msg_seq_num, const char* sending_time, const char* test_req_id,
                                             uint8_t** out_message, size_t* out_len);

/* Builds one NewOrderSingle (35=D). Texts are NUL-terminated UTF-8; side,
   order type and time in force are FIX character codes. Result 1: a null
   out-pointer or text; 2: a text that is not UTF-8; 3: a text with a control
   byte, an empty comp id, client order id or symbol, a code that is not a
   printable character, a quantity of 0, or a price the order type uses that
   is not a finite number above 0. On 0 the outs hold a buffer released with
   fix_free_buffer(*out_message, *out_len); otherwise they hold null and 0. */
VELTRANE_API int32_t fix_encode_new_order_single(const char* sender_comp_id, const char* target_comp_id,
                                                 uint64_t msg_seq_num, const char* sending_time,
                                                 const char* cl_ord_id, const char* symbol, uint8_t side,
                                                 uint64_t order_qty, uint8_t order_type, double price,
                                                 double stop_price, uint8_t time_in_force,
                                                 const char* transact_time, uint8_t** out_message,
                                                 size_t* out_len);

/* Releases a buffer or array the engine handed out as a pointer and a count
   (FIX messages, bar arrays). Null or a count of 0 does nothing. */
VELTRANE_API void fix_free_buffer(void* pointer, size_t length);

#ifdef __cplusplus
}
#endif

#endif
