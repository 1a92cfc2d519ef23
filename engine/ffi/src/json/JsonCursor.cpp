// The engine's JSON reader behind a C cursor: each call reads one step of the document.
#include "veltrane/json_cursor.h"

#include "Guard.h"

#include "veltrane/core/json/Reader.h"

#include <string>
#include <string_view>
#include <vector>

// The cursor's whole state between C calls. The reader holds the position, `scratch` backs the
// texts that parseKey reads, and `firsts` has one entry per open container, so its size is the
// nesting depth. For `[[1],2]` two enter calls leave two entries, and the end of the inner array
// removes one.
struct VeltraneJsonCursor {
    explicit VeltraneJsonCursor(std::string_view document) : reader(document) {}

    veltrane::json::Reader reader;
    std::string scratch;
    std::vector<bool> firsts;  // per open object or array: nothing read in it yet
    // Once set it stays set: no later step reads on from the place where an error stopped the
    // reader.
    bool spent = false;
};

// The kind crosses to C as a plain cast in the number step, so the enum and the C constants must
// agree value for value; a mismatch stops the build instead of mislabelling numbers.
static_assert(int32_t(veltrane::json::Number::Kind::Unsigned) == VELTRANE_JSON_UNSIGNED);
static_assert(int32_t(veltrane::json::Number::Kind::Signed) == VELTRANE_JSON_SIGNED);
static_assert(int32_t(veltrane::json::Number::Kind::Float) == VELTRANE_JSON_FLOAT);

namespace veltrane::ffi {
namespace {

constexpr std::string_view kSpent = "the JSON cursor stopped at an earlier error";

// One step: a reading error spends the cursor and crosses as code 9 with its text.
template <class Step>
int32_t cursorStep(VeltraneJsonCursor* cursor, Step&& step)
{
    return guarded(kInternalError, [&]() -> int32_t {
        if (!cursor)
            fail(kNullPointer, "null JSON cursor");
        if (cursor->spent)
            fail(kDeserializeError, std::string(kSpent));
        try {
            step(*cursor);
        } catch (const json::ReadError& error) {
            // Set by hand here because the Failure thrown on the next line is not caught by the
            // handler below, which belongs to the same try.
            cursor->spent = true;
            fail(kDeserializeError, error.what());
        } catch (const Failure& failure) {
            // Other codes, such as a null out pointer or no open container, come from checks made
            // before the reader moves, so the cursor stays usable and the caller can repeat the
            // call.
            if (failure.code() == kDeserializeError)
                cursor->spent = true;
            throw;
        }
        return kOk;
    });
}

void expectAt(VeltraneJsonCursor& cursor, bool at, std::string_view expected)
{
    if (!at)
        cursor.reader.errorPeek(expected);
}

void requireOut(const void* out)
{
    if (!out)
        fail(kNullPointer, "null out pointer");
}

// The closing byte of the innermost open value was consumed.
void closeNested(VeltraneJsonCursor& cursor)
{
    // Pairs with the enterNested and push_back of the enter step; the reader's nesting and
    // `firsts` must shrink together.
    cursor.reader.leaveNested();
    cursor.firsts.pop_back();
}

void requireOpen(const VeltraneJsonCursor& cursor)
{
    // Guards the `firsts.back()` calls that follow, which are undefined on an empty vector.
    if (cursor.firsts.empty())
        fail(kInvalidArgument, "no object or array is open");
}

} // namespace
} // namespace veltrane::ffi

using namespace veltrane::ffi;

extern "C" VeltraneJsonCursor* veltrane_json_cursor_new(const uint8_t* json, size_t len)
{
    return guarded<VeltraneJsonCursor*>(nullptr, [&] {
        if (!json && len > 0)
            fail(kNullPointer, "null JSON bytes");
        // A null pointer with length 0 is accepted and read as an empty document.
        return new VeltraneJsonCursor(std::string_view(reinterpret_cast<const char*>(json), json ? len : 0));
    });
}

extern "C" void veltrane_json_cursor_free(VeltraneJsonCursor* cursor)
{
    delete cursor;
}

extern "C" int32_t veltrane_json_cursor_peek(VeltraneJsonCursor* cursor)
{
    // Goes around cursorStep, so it neither checks nor sets `spent` and still answers after an
    // error.
    return cursor ? cursor->reader.peek() : -1;
}

extern "C" size_t veltrane_json_cursor_position(const VeltraneJsonCursor* cursor)
{
    return cursor ? cursor->reader.position() : 0;
}

extern "C" int32_t veltrane_json_cursor_enter(VeltraneJsonCursor* cursor)
{
    return cursorStep(cursor, [](VeltraneJsonCursor& c) {
        const int at = c.reader.peek();
        expectAt(c, at == '{' || at == '[', "expected an object or an array");
        c.reader.enterNested();
        c.reader.eat();
        // Pushed last, so a throw in the lines above adds no entry for a container that was not
        // entered.
        c.firsts.push_back(true);
    });
}

extern "C" int32_t veltrane_json_cursor_next_key(VeltraneJsonCursor* cursor, const char** key, size_t* key_len,
                                                 int32_t* has)
{
    return cursorStep(cursor, [&](VeltraneJsonCursor& c) {
        requireOut(key);
        requireOut(key_len);
        requireOut(has);
        requireOpen(c);
        // vector<bool> hands out proxies, not bool references, so the flag goes through a local
        // and is written back once a member follows.
        bool first = c.firsts.back();
        if (!c.reader.hasNextKey(first)) {
            // The end of the object closes it here, with no separate leave call; `key` and
            // `key_len` are then left untouched.
            c.reader.endMap();
            closeNested(c);
            *has = 0;
            return;
        }
        c.firsts.back() = first;
        const std::string_view read = c.reader.parseKey(c.scratch);
        // With the colon consumed, the cursor stands before the member's value, which the caller
        // must read, enter or skip before asking for the next key.
        c.reader.parseColon();
        *key = read.data();
        *key_len = read.size();
        *has = 1;
    });
}

extern "C" int32_t veltrane_json_cursor_next_element(VeltraneJsonCursor* cursor, int32_t* has)
{
    return cursorStep(cursor, [&](VeltraneJsonCursor& c) {
        requireOut(has);
        requireOpen(c);
        bool first = c.firsts.back();
        if (!c.reader.hasNextElement(first)) {
            c.reader.endSeq();
            closeNested(c);
            *has = 0;
            return;
        }
        c.firsts.back() = first;
        *has = 1;
    });
}

extern "C" int32_t veltrane_json_cursor_number(VeltraneJsonCursor* cursor, VeltraneJsonNumber* out)
{
    return cursorStep(cursor, [&](VeltraneJsonCursor& c) {
        requireOut(out);
        const int at = c.reader.peek();
        expectAt(c, at == '-' || (at >= '0' && at <= '9'), "expected a number");
        const veltrane::json::Number number = c.reader.parseNumber();
        *out = VeltraneJsonNumber{number.u, number.i, number.f, int32_t(number.kind), 0};
    });
}

extern "C" int32_t veltrane_json_cursor_text(VeltraneJsonCursor* cursor, const char** text, size_t* len)
{
    return cursorStep(cursor, [&](VeltraneJsonCursor& c) {
        requireOut(text);
        requireOut(len);
        expectAt(c, c.reader.peek() == '"', "expected a string");
        // String values share the key reader and its `scratch`, so a text handed out earlier
        // should be used or copied before the next key or text is read.
        const std::string_view read = c.reader.parseKey(c.scratch);
        *text = read.data();
        *len = read.size();
    });
}

extern "C" int32_t veltrane_json_cursor_skip(VeltraneJsonCursor* cursor)
{
    return cursorStep(cursor, [](VeltraneJsonCursor& c) { c.reader.skipValue(); });
}

extern "C" int32_t veltrane_json_cursor_finish(VeltraneJsonCursor* cursor)
{
    return cursorStep(cursor, [](VeltraneJsonCursor& c) { c.reader.finish(); });
}
