/* The engine's C boundary: result codes, per-thread last error, released text. */
#ifndef VELTRANE_BOUNDARY_H
#define VELTRANE_BOUNDARY_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define VELTRANE_API __declspec(dllexport)
#else
#define VELTRANE_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum VeltraneResult {
    VELTRANE_OK = 0,
    VELTRANE_NULL_POINTER = 1,
    VELTRANE_INVALID_UTF8 = 2,
    VELTRANE_INVALID_ARGUMENT = 3,
    VELTRANE_NOT_INITIALIZED = 4,
    VELTRANE_ALREADY_EXISTS = 5,
    VELTRANE_NOT_FOUND = 6,
    VELTRANE_IO_ERROR = 7,
    VELTRANE_NETWORK_ERROR = 8,
    VELTRANE_DESERIALIZE_ERROR = 9,
    VELTRANE_INTERNAL_ERROR = 100
};

/* This thread's last failure text; "" when nothing failed here. Never null. */
VELTRANE_API const char* veltrane_last_error(void);
/* Releases a string the engine handed out; null is ignored. */
VELTRANE_API void veltrane_free_string(char* s);
/* Static version text, the same pointer on every call. */
VELTRANE_API const char* veltrane_get_engine_version(void);
/* Whole milliseconds since the Unix epoch; 0.0 before it. */
VELTRANE_API double veltrane_wall_clock_ms(void);
/* Live tag price for a symbol, or `price` when there is none. */
VELTRANE_API double veltrane_live_tag_price(const uint8_t* symbol, size_t symbol_len, double price);

#ifdef __cplusplus
}
#endif

#endif
