/*
 * Drives the JSON cursor's C interface over small documents and checks both what it reads and how
 * it refuses. A recursive walk turns the cursor's steps back into compact text, so one string
 * comparison covers order, nesting and value kinds. A failed step leaves a mark in that text, and
 * the thread's last error then tells where it went wrong. Misplaced steps and null arguments are
 * tried directly, without the walk.
 */
#include "veltrane/json_cursor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

namespace {

struct CursorFree {
    void operator()(VeltraneJsonCursor* cursor) const { veltrane_json_cursor_free(cursor); }
};
using Cursor = std::unique_ptr<VeltraneJsonCursor, CursorFree>;

// Pointer and size are passed, so no terminating NUL is needed. The callers pass views of string
// literals, whose bytes outlive the cursor.
Cursor openCursor(std::string_view json)
{
    return Cursor(veltrane_json_cursor_new(reinterpret_cast<const uint8_t*>(json.data()), json.size()));
}

// The document written back from the cursor's steps, one token per step; "!" where a step
// failed, after which nothing more is asked.
std::string walk(VeltraneJsonCursor* c)
{
    const int at = veltrane_json_cursor_peek(c);
    if (at == '{' || at == '[') {
        if (veltrane_json_cursor_enter(c) != VELTRANE_OK)
            return "!";
        std::string out(1, char(at));
        for (;;) {
            int32_t has = 0;
            if (at == '{') {
                const char* key = nullptr;
                size_t length = 0;
                if (veltrane_json_cursor_next_key(c, &key, &length, &has) != VELTRANE_OK)
                    return out + "!";
                if (!has)
                    break;
                out += std::string(key, length) + ":";  // the key lives until the next step
            } else {
                if (veltrane_json_cursor_next_element(c, &has) != VELTRANE_OK)
                    return out + "!";
                if (!has)
                    break;
            }
            // The recursion consumes exactly one value, leaving the cursor ready for the next key
            // or element. The key had to be copied into out first, because this call takes further
            // steps.
            const std::string value = walk(c);
            out += value + ",";
            if (value.find('!') != std::string::npos)
                return out;
        }
        return out + char(at == '{' ? '}' : ']');
    }
    if (at == '"') {
        const char* text = nullptr;
        size_t length = 0;
        if (veltrane_json_cursor_text(c, &text, &length) != VELTRANE_OK)
            return "!";
        return "'" + std::string(text, length) + "'";
    }
    if (at == '-' || (at >= '0' && at <= '9')) {
        VeltraneJsonNumber number{};
        if (veltrane_json_cursor_number(c, &number) != VELTRANE_OK)
            return "!";
        // The kind tells which member holds the value: 1 becomes u1, -2 becomes i-2, and 2.5
        // becomes f2.500000 because std::to_string prints six decimals.
        switch (number.kind) {
        case VELTRANE_JSON_UNSIGNED:
            return "u" + std::to_string(number.u);
        case VELTRANE_JSON_SIGNED:
            return "i" + std::to_string(number.i);
        default:
            return "f" + std::to_string(number.f);
        }
    }
    // Null, true and false end up here, and so does whatever else peek gives, including -1, so the
    // status of skip decides between the two marks.
    return veltrane_json_cursor_skip(c) == VELTRANE_OK ? "_" : "!";
}

TEST(JsonCursorTest, StepsThroughADocumentWithItsKeysTextsAndNumbers)
{
    const std::string_view json =
        R"( {"a\u0062": [1, -2, 2.5, "x\ny", null, true, {}], "k": {"n": []}, "e": 18446744073709551615} )";
    const Cursor cursor = openCursor(json);
    ASSERT_TRUE(cursor);
    EXPECT_EQ(walk(cursor.get()), "{ab:[u1,i-2,f2.500000,'x\ny',_,_,{},],k:{n:[],},e:u18446744073709551615,}");
    EXPECT_EQ(veltrane_json_cursor_finish(cursor.get()), VELTRANE_OK);
    // The document ends in a blank after the brace, so reaching the full size shows that trailing
    // whitespace was consumed too.
    EXPECT_EQ(veltrane_json_cursor_position(cursor.get()), json.size());
    EXPECT_EQ(veltrane_json_cursor_peek(cursor.get()), -1);
}

TEST(JsonCursorTest, ANonJsonStepFailsWithWhereAndSpendsTheCursor)
{
    struct Case {
        const char* name;
        std::string_view json;
        const char* error;
    };
    // In the first case the brace after the comma is the eighth byte, hence column 8.
    const Case cases[] = {
        {"a trailing comma", R"({"a":1,})", "line 1 column 8"},
        {"cut short", R"([1, 2)", "EOF"},
        {"a bare word", R"([nul])", "line 1"},
        {"an unknown escape", R"(["\x"])", "escape"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Cursor cursor = openCursor(c.json);
        const std::string walked = walk(cursor.get());
        EXPECT_NE(walked.find('!'), std::string::npos) << walked;
        // The text is read before the next call, which fails as well and could replace it.
        EXPECT_NE(std::string(veltrane_last_error()).find(c.error), std::string::npos) << veltrane_last_error();
        int32_t has = 0;
        EXPECT_EQ(veltrane_json_cursor_next_element(cursor.get(), &has), VELTRANE_DESERIALIZE_ERROR) << "spent";
    }
    // The first number reads normally; the stray 2 comes to light when finish looks for the end.
    const Cursor after = openCursor(R"(1 2)");
    VeltraneJsonNumber number{};
    EXPECT_EQ(veltrane_json_cursor_number(after.get(), &number), VELTRANE_OK);
    EXPECT_EQ(veltrane_json_cursor_finish(after.get()), VELTRANE_DESERIALIZE_ERROR) << "something after the root";
}

TEST(JsonCursorTest, NullsAndStepsOutOfPlaceAreRefused)
{
    // A null pointer is refused with a nonzero length, but with length 0 it stands for an empty
    // document.
    EXPECT_EQ(veltrane_json_cursor_new(nullptr, 3), nullptr);
    const Cursor empty(veltrane_json_cursor_new(nullptr, 0));
    ASSERT_TRUE(empty);
    EXPECT_EQ(veltrane_json_cursor_peek(empty.get()), -1);
    EXPECT_EQ(veltrane_json_cursor_peek(nullptr), -1);
    EXPECT_EQ(veltrane_json_cursor_position(nullptr), 0u);
    EXPECT_EQ(veltrane_json_cursor_skip(nullptr), VELTRANE_NULL_POINTER);
    // Called directly because unique_ptr does not run its deleter on a null pointer.
    veltrane_json_cursor_free(nullptr);

    const Cursor cursor = openCursor(R"({"a": 1})");
    int32_t has = 0;
    // The root object has not been entered yet. This is a misuse status, unlike the deserialize
    // error that a spent cursor gives for the same call.
    EXPECT_EQ(veltrane_json_cursor_next_element(cursor.get(), &has), VELTRANE_INVALID_ARGUMENT) << "nothing open";
    EXPECT_EQ(veltrane_json_cursor_number(cursor.get(), nullptr), VELTRANE_NULL_POINTER);
    VeltraneJsonNumber number{};
    EXPECT_EQ(veltrane_json_cursor_number(cursor.get(), &number), VELTRANE_DESERIALIZE_ERROR) << "not at a number";
}

} // namespace
