/* The engine's JSON reader, one value at a time, for callers that read a document
 * into records of their own. The rules are the engine's: strict JSON, a key or
 * text with its escapes resolved, numbers as the document wrote them.
 *
 * Every function taking a cursor returns 0, 1 for a null cursor or out pointer,
 * 3 for a key or element asked outside any object or array, or 9 when the
 * document is not JSON at that point (the last error says where); after a 9 the
 * cursor is spent. Texts handed out stay valid until the next call
 * on the same cursor. */
#ifndef VELTRANE_JSON_CURSOR_H
#define VELTRANE_JSON_CURSOR_H

#include "veltrane/boundary.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VeltraneJsonCursor VeltraneJsonCursor;

enum VeltraneJsonNumberKind {
    VELTRANE_JSON_UNSIGNED = 0, /* a whole number that fits 64 bits, in `u` */
    VELTRANE_JSON_SIGNED = 1,   /* a negative whole number that fits 64 bits, in `i` */
    VELTRANE_JSON_FLOAT = 2     /* anything else, in `f` */
};

/* Caller-allocated; written whole on success. */
typedef struct VeltraneJsonNumber {
    uint64_t u;
    int64_t i;
    double f;
    int32_t kind;
    uint32_t reserved;
} VeltraneJsonNumber;

/* Reads json[0, len) in place: the bytes must outlive the cursor. Null, with the
 * last error set, for a null json with len above 0. Released by
 * veltrane_json_cursor_free. */
VELTRANE_API VeltraneJsonCursor* veltrane_json_cursor_new(const uint8_t* json, size_t len);
/* Null is ignored. */
VELTRANE_API void veltrane_json_cursor_free(VeltraneJsonCursor* cursor);

/* The next byte that is not white space, not consumed; -1 at the end or for a
 * null cursor. */
VELTRANE_API int32_t veltrane_json_cursor_peek(VeltraneJsonCursor* cursor);
/* The bytes consumed so far; 0 for a null cursor. */
VELTRANE_API size_t veltrane_json_cursor_position(const VeltraneJsonCursor* cursor);

/* At '{' or '[': consumes it. */
VELTRANE_API int32_t veltrane_json_cursor_enter(VeltraneJsonCursor* cursor);
/* In an object: *has 1 with the next key and its colon consumed, or *has 0 with
 * the closing brace consumed. */
VELTRANE_API int32_t veltrane_json_cursor_next_key(VeltraneJsonCursor* cursor, const char** key, size_t* key_len,
                                                   int32_t* has);
/* In an array: *has 1 before the next element, or *has 0 with the closing
 * bracket consumed. */
VELTRANE_API int32_t veltrane_json_cursor_next_element(VeltraneJsonCursor* cursor, int32_t* has);
/* At '-' or a digit. */
VELTRANE_API int32_t veltrane_json_cursor_number(VeltraneJsonCursor* cursor, VeltraneJsonNumber* out);
/* At '"'. */
VELTRANE_API int32_t veltrane_json_cursor_text(VeltraneJsonCursor* cursor, const char** text, size_t* len);
/* Any one value, nested ones too, without a depth limit. */
VELTRANE_API int32_t veltrane_json_cursor_skip(VeltraneJsonCursor* cursor);
/* After the root value: only white space may follow. */
VELTRANE_API int32_t veltrane_json_cursor_finish(VeltraneJsonCursor* cursor);

#ifdef __cplusplus
}

#include <cstddef>

static_assert(sizeof(VeltraneJsonNumber) == 32);
static_assert(offsetof(VeltraneJsonNumber, u) == 0);
static_assert(offsetof(VeltraneJsonNumber, i) == 8);
static_assert(offsetof(VeltraneJsonNumber, f) == 16);
static_assert(offsetof(VeltraneJsonNumber, kind) == 24);
#endif

#endif
