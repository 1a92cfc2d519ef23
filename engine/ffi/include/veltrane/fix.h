/* FIX 4.4 message encoding and the release of engine byte buffers and arrays. */
#ifndef VELTRANE_FIX_H
#define VELTRANE_FIX_H

#include "veltrane/boundary.h"

#ifdef __cplusplus
extern "C" {
#endif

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
