/* The overlay (chrome) state: one process-wide map from an element's key to
   its displacement dx, dy and hidden flag, read and restored whole as JSON:
   {"a":{"dx":12.5,"dy":-3.0,"hidden":false}}. */
#ifndef VELTRANE_OVERLAY_H
#define VELTRANE_OVERLAY_H

#include "veltrane/boundary.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The whole map as compact JSON ("{}" when empty), released with
   veltrane_free_string; null only on an internal fault (last error set). */
VELTRANE_API char* veltrane_get_chrome_state_json(void);

/* Replaces the whole map with the elements of `json` (UTF-8 bytes, no
   terminator; null allowed when `len` is 0) and writes their number to
   `count` when it is not null. Results: 0 replaced; 1 null with a length and
   2 not UTF-8 (last error and count untouched); 3 over 16 MiB or a dx/dy
   beyond the 32-bit float range, 9 not a readable overlay document (map
   kept, count 0, the reason as last error); 100 internal fault. */
VELTRANE_API int32_t veltrane_restore_chrome_state(const uint8_t* json, size_t len, uint64_t* count);

#ifdef __cplusplus
}
#endif

#endif
