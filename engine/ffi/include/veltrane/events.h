/* The engine's event channel: one host callback for every event. */
#ifndef VELTRANE_EVENTS_H
#define VELTRANE_EVENTS_H

#include "veltrane/boundary.h"

#ifdef __cplusplus
extern "C" {
#endif

/* kind: static NUL-terminated name; payload: null when payload_len is 0,
   valid only during the call; user_data: as registered. Runs on the
   emitting thread, possibly on several at once; must not throw. */
typedef void (*VeltraneEventCallback)(const char* kind, const uint8_t* payload, size_t payload_len,
                                      void* user_data);

/* Registers the callback (replacing any earlier one); a null callback drops events. Always 0. */
VELTRANE_API int32_t veltrane_set_event_callback(VeltraneEventCallback callback, void* user_data);
/* Stops delivery; events are dropped until the next registration. Always 0. */
VELTRANE_API int32_t veltrane_clear_event_callback(void);
/* Emits "heartbeat" with the wall clock in ms as an 8-byte little-endian double,
   on this thread, returning after the callback. Always 0. */
VELTRANE_API int32_t veltrane_heartbeat(void);

#ifdef __cplusplus
}
#endif

#endif
