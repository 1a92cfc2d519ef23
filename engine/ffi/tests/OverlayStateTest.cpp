/*
 * Restores JSON documents into the element map through the C boundary, reads the map back as text
 * and compares that with the exact text expected. Neither call takes a handle, so the map carries
 * over from one test to the next and the fixture empties it on both sides. Refusals are checked by
 * seeding one element first and finding the same text afterwards. The error text is read straight
 * after the call it belongs to, because the next failure replaces it.
 */
#include "veltrane/boundary.h"
#include "veltrane/overlay.h"

#include "Guard.h"
#include "state/OverlayState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace veltrane;

// No restore in these tests puts 777 elements in the map, so finding this value after a call shows
// that the count was not written.
constexpr uint64_t kUntouched = 777;

std::string chromeJson() {
    char* text = veltrane_get_chrome_state_json();
    if (!text) return "<null>";
    std::string out(text);
    // The caller owns the returned text and gives it back through the library's own free call, so
    // the copy has to be made first.
    veltrane_free_string(text);
    return out;
}

int32_t restoreChrome(const std::string& text, uint64_t* count) {
    return veltrane_restore_chrome_state(reinterpret_cast<const uint8_t*>(text.data()), text.size(), count);
}

// Every test starts from an empty map and leaves one behind.
class OverlayStateTest : public ::testing::Test {
protected:
    void SetUp() override { restoreEmpty(); }
    void TearDown() override { restoreEmpty(); }
    static void restoreEmpty() { ASSERT_EQ(restoreChrome("{}", nullptr), VELTRANE_OK); }

    // A map with one known element, to show a refusal left it alone.
    static void seed() {
        uint64_t count = 0;
        ASSERT_EQ(restoreChrome(R"({"keep":{"dx":4.5,"dy":-1,"hidden":true}})", &count), VELTRANE_OK);
        ASSERT_EQ(count, 1u);
    }
    // What seed() reads back as: -1 comes out as -1.0, since dx and dy are floats. With a single
    // element the text does not depend on the map's iteration order, so whole strings can be
    // compared.
    static constexpr const char* kSeeded = R"({"keep":{"dx":4.5,"dy":-1.0,"hidden":true}})";
};

TEST_F(OverlayStateTest, EmptyMapReadsAsEmptyObject) {
    EXPECT_EQ(chromeJson(), "{}");
}

TEST_F(OverlayStateTest, RestoredElementIsWrittenCompactInMemberOrder) {
    uint64_t count = kUntouched;
    ASSERT_EQ(restoreChrome(R"( {"a":{"hidden":true,"dy":-2,"dx":1.5}} )", &count), VELTRANE_OK);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(chromeJson(), R"({"a":{"dx":1.5,"dy":-2.0,"hidden":true}})");
}

TEST_F(OverlayStateTest, WrittenDocumentRestoresToTheSameMap) {
    // The second key holds a quote, a backslash, a newline and a control byte, all as JSON escapes
    // inside the raw string, plus a slash and an é that need none. Its value uses the array form,
    // and z relies on the defaults.
    const std::string doc = R"({"x":{"dx":0.1,"dy":3e20,"hidden":false},"q\"\\\n\u0001/é":[-0.0,1e-7,true],"z":{}})";
    uint64_t count = 0;
    ASSERT_EQ(restoreChrome(doc, &count), VELTRANE_OK);
    ASSERT_EQ(count, 3u);
    const std::string written = chromeJson();
    EXPECT_NE(written.find(R"("q\"\\\n\u0001/é":{"dx":-0.0,"dy":1e-7,"hidden":true})"), std::string::npos) << written;
    EXPECT_NE(written.find(R"("x":{"dx":0.1,"dy":3e20,"hidden":false})"), std::string::npos) << written;
    EXPECT_NE(written.find(R"("z":{"dx":0.0,"dy":0.0,"hidden":false})"), std::string::npos) << written;
    ASSERT_EQ(restoreChrome(written, &count), VELTRANE_OK);
    EXPECT_EQ(count, 3u);
    // The iteration order may change with the new map; the elements may not.
    EXPECT_EQ(overlay::parseOverlayDocument(chromeJson()), overlay::parseOverlayDocument(doc));
}

TEST_F(OverlayStateTest, RestoreReplacesTheWholeMap) {
    seed();
    uint64_t count = 0;
    ASSERT_EQ(restoreChrome(R"({"b":[1,2,true]})", &count), VELTRANE_OK);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(chromeJson(), R"({"b":{"dx":1.0,"dy":2.0,"hidden":true}})") << "no merge with the old element";

    ASSERT_EQ(restoreChrome("{}", &count), VELTRANE_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(chromeJson(), "{}");
}

TEST_F(OverlayStateTest, ElementFormsReadAlike) {
    struct Case {
        const char* name;
        const char* doc;
        const char* written;
    };
    // Members left out become 0.0 and false. When the key a is given twice, the second value
    // starts from those defaults, so dx falls from 1 to 0.0 and the count is 1. 0.1000000001 is
    // closer to 0.1 than the spacing of floats there, so both narrow to the same float.
    const Case cases[] = {
        {"empty object", R"({"a":{}})", R"({"a":{"dx":0.0,"dy":0.0,"hidden":false}})"},
        {"empty array", R"({"a":[]})", R"({"a":{"dx":0.0,"dy":0.0,"hidden":false}})"},
        {"short array", R"({"a":[7]})", R"({"a":{"dx":7.0,"dy":0.0,"hidden":false}})"},
        {"array of three", R"({"a":[1,2,true]})", R"({"a":{"dx":1.0,"dy":2.0,"hidden":true}})"},
        {"object of three", R"({"a":{"dx":1,"dy":2,"hidden":true}})", R"({"a":{"dx":1.0,"dy":2.0,"hidden":true}})"},
        {"unknown member skipped", R"({"a":{"dx":1,"note":{"deep":[[{"x":null}]]}}})",
         R"({"a":{"dx":1.0,"dy":0.0,"hidden":false}})"},
        {"later key replaces whole", R"({"a":{"dx":1},"a":{"dy":2}})", R"({"a":{"dx":0.0,"dy":2.0,"hidden":false}})"},
        {"narrowed to float", R"({"a":{"dx":0.1000000001}})", R"({"a":{"dx":0.1,"dy":0.0,"hidden":false}})"},
    };
    for (const Case& c : cases) {
        uint64_t count = 0;
        ASSERT_EQ(restoreChrome(c.doc, &count), VELTRANE_OK) << c.name;
        EXPECT_EQ(count, 1u) << c.name;
        EXPECT_EQ(chromeJson(), c.written) << c.name;
    }
}

TEST_F(OverlayStateTest, RefusedDocumentKeepsTheMapAndSaysWhy) {
    struct Case {
        const char* name;
        std::string doc;
        int32_t code;
        const char* errorPart;
    };
    // 1e400 fails while the number is read, as no finite double holds it. 1e39 is a good double
    // but above the float limit of about 3.4e38, so it parses and is then refused with another
    // code. The last document is 8 bytes of JSON and 16777216 blanks, 16777224 in all.
    const Case cases[] = {
        {"dx twice", R"({"a":{"dx":1,"dx":1}})", VELTRANE_DESERIALIZE_ERROR, "duplicate field `dx`"},
        {"dx null", R"({"a":{"dx":null}})", VELTRANE_DESERIALIZE_ERROR, "invalid type: null"},
        {"dx as string", R"({"a":{"dx":"1.5"}})", VELTRANE_DESERIALIZE_ERROR, "invalid type: string"},
        {"hidden as 1", R"({"a":{"hidden":1}})", VELTRANE_DESERIALIZE_ERROR, "invalid type: integer `1`"},
        {"array of four", R"({"a":[1,2,true,4]})", VELTRANE_DESERIALIZE_ERROR, "trailing characters"},
        {"element a number", R"({"a":5})", VELTRANE_DESERIALIZE_ERROR, "struct OverlayState"},
        {"top-level array", R"([{"dx":1}])", VELTRANE_DESERIALIZE_ERROR, "invalid type: sequence"},
        {"empty text", "", VELTRANE_DESERIALIZE_ERROR, "EOF while parsing"},
        {"blank text", " \n\t", VELTRANE_DESERIALIZE_ERROR, "EOF while parsing"},
        {"text after the object", R"({} x)", VELTRANE_DESERIALIZE_ERROR, "trailing characters"},
        {"unterminated", R"({"a":{"dx":1)", VELTRANE_DESERIALIZE_ERROR, "EOF while parsing an object"},
        {"bare key", R"({a:{}})", VELTRANE_DESERIALIZE_ERROR, "key must be a string"},
        {"number beyond double", R"({"a":{"dx":1e400}})", VELTRANE_DESERIALIZE_ERROR, "number out of range"},
        {"dx beyond float", R"({"a":{"dx":1e39}})", VELTRANE_INVALID_ARGUMENT, "\"dx\" of element \"a\""},
        {"dy beyond float", R"({"b":[0,-3.5e38]})", VELTRANE_INVALID_ARGUMENT, "\"dy\" of element \"b\""},
        {"over 16 MiB", R"({"a":{}})" + std::string((16u << 20), ' '), VELTRANE_INVALID_ARGUMENT,
         "document of 16777224 bytes exceeds 16777216"},
    };
    seed();
    for (const Case& c : cases) {
        uint64_t count = kUntouched;
        EXPECT_EQ(restoreChrome(c.doc, &count), c.code) << c.name;
        // A refused document sets the count to 0, whereas the boundary refusals tested further
        // down leave it alone.
        EXPECT_EQ(count, 0u) << c.name;
        const std::string error = veltrane_last_error();
        EXPECT_EQ(error.rfind("restore_chrome_state: ", 0), 0u) << c.name << ": " << error;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(chromeJson(), kSeeded) << c.name;
    }
}

TEST_F(OverlayStateTest, DeepValueUnderUnknownMemberIsSkipped) {
    // Values under an unknown member are skipped without the depth limit.
    const std::string deepSkipped = R"({"a":{"n":)" + std::string(300, '[') + std::string(300, ']') + "}}";
    EXPECT_EQ(restoreChrome(deepSkipped, nullptr), VELTRANE_OK);
}

TEST_F(OverlayStateTest, BoundaryRefusalsLeaveErrorCountAndMapAlone) {
    seed();
    const std::string before = veltrane_last_error();
    uint64_t count = kUntouched;
    EXPECT_EQ(veltrane_restore_chrome_state(nullptr, 3, &count), VELTRANE_NULL_POINTER);
    EXPECT_EQ(count, kUntouched);
    // 0xC3 opens a two-byte UTF-8 sequence and needs a byte from 0x80 to 0xBF after it; the brace,
    // 0x7D, is not one.
    const uint8_t badUtf8[] = {'{', 0xC3, '}'};
    EXPECT_EQ(veltrane_restore_chrome_state(badUtf8, sizeof badUtf8, &count), VELTRANE_INVALID_UTF8);
    EXPECT_EQ(count, kUntouched);
    EXPECT_EQ(veltrane_last_error(), before);
    EXPECT_EQ(chromeJson(), kSeeded);
}

TEST_F(OverlayStateTest, NullCountIsAllowed) {
    EXPECT_EQ(restoreChrome(R"({"a":{}})", nullptr), VELTRANE_OK);
    EXPECT_EQ(chromeJson(), R"({"a":{"dx":0.0,"dy":0.0,"hidden":false}})");
    EXPECT_EQ(restoreChrome("nope", nullptr), VELTRANE_DESERIALIZE_ERROR);
}

TEST_F(OverlayStateTest, InternalFaultsGiveNullOrCode100WithText) {
    seed();
    // The hook throws inside both calls, and neither may let the exception cross the C boundary.
    // The first error is copied before the second call replaces it.
    ffi::setFaultHook([] { throw std::runtime_error("boom"); });
    char* text = veltrane_get_chrome_state_json();
    const std::string getError = veltrane_last_error();
    uint64_t count = kUntouched;
    const int32_t code = restoreChrome("{}", &count);
    const std::string restoreError = veltrane_last_error();
    // Cleared before the checks, because chromeJson() below and the emptying in TearDown would
    // fail with it in place.
    ffi::setFaultHook(nullptr);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(getError, "get_chrome_state_json: boom");
    EXPECT_EQ(code, VELTRANE_INTERNAL_ERROR);
    EXPECT_EQ(restoreError, "restore_chrome_state: boom");
    EXPECT_EQ(chromeJson(), kSeeded);
}

TEST(OverlayFloatText, ShortestDigitsLaidOutByMagnitude) {
    struct Case {
        float value;
        const char* text;
    };
    // Plain digits give way to an exponent between 9.99e12 and 1e13 at the large end and between
    // 1e-6 and 1.5e-7 at the small one. The sign of zero is kept. Infinity and NaN become null, as
    // JSON has no number for them.
    const Case cases[] = {
        {3.0f, "3.0"},           {-2.0f, "-2.0"},     {0.25f, "0.25"},        {12.5f, "12.5"},
        {0.1f, "0.1"},           {0.0f, "0.0"},       {-0.0f, "-0.0"},        {1e20f, "1e20"},
        {1.5e-7f, "1.5e-7"},     {1e-6f, "0.000001"}, {9.99e12f, "9990000000000.0"}, {1e13f, "1e13"},
        {-3.4028235e38f, "-3.4028235e38"},
        {std::numeric_limits<float>::infinity(), "null"}, {std::numeric_limits<float>::quiet_NaN(), "null"},
    };
    for (const Case& c : cases) {
        std::string out;
        overlay::appendOverlayFloat(out, c.value);
        EXPECT_EQ(out, c.text) << c.text;
    }
}

TEST_F(OverlayStateTest, ReadersDuringRestoresSeeOneWholeMap) {
    const std::string two = R"({"a":{},"b":{}})";
    std::thread writer([&] {
        for (int i = 0; i < 300; ++i) {
            // Even rounds empty the map and odd ones install both elements, so a text with just
            // one of the two keys would show a map caught half replaced. The last round, 299,
            // leaves both for TearDown to clear.
            restoreChrome(i % 2 ? two : "{}", nullptr);
        }
    });
    for (int i = 0; i < 300; ++i) {
        const std::string seen = chromeJson();
        // Either key order is accepted. The "<null>" marker matches neither form, so a failed read
        // is reported as well.
        const bool whole = seen == "{}" || (seen.find("\"a\"") != std::string::npos && seen.find("\"b\"") != std::string::npos);
        EXPECT_TRUE(whole) << seen;
    }
    writer.join();
}

}  // namespace
