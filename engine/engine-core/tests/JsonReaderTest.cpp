/*
 * Tests the JSON reader against small record types declared here and, at the end, the plain-text
 * writing of doubles. Each record lists its fields in jsonFields, in an order that also gives
 * their positions in the array form. The tests pass documents to read and compare either the
 * record or the error text with its line and column. readError turns a failure into a string, and
 * some tables throw a ReadError on success too, so one string compare covers both outcomes. Number
 * tests take std::from_chars as the yardstick, with seeded texts that repeat from run to run.
 */
#include "veltrane/core/json/Reader.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace veltrane::json {
namespace {

struct Level {
    double price = 0.0;
    std::optional<std::string> label;
    static constexpr std::string_view kJsonName = "TestLevel";
    static constexpr auto jsonFields() {
        return std::tuple{required("price", &Level::price), field("label", &Level::label)};
    }
};

// Mixes the field kinds: signed and unsigned integers, a double, a flag, an optional, a text and a
// nested list. Only time and last are required, and they stand at positions 0 and 8, so an array
// of three elements passes over the optional positions and fails with length 8.
struct Row {
    int64_t time = 0;
    double open = 0.0;
    // The non-zero default shows that a missing key leaves the member alone; a 0 could not be told
    // from a member that had been cleared.
    uint32_t count = 7;
    int32_t small = 0;
    bool flag = false;
    std::optional<double> extra;
    std::string name = "none";
    std::vector<Level> levels;
    int64_t last = 0;
    static constexpr std::string_view kJsonName = "TestRow";
    static constexpr auto jsonFields() {
        // The order here is the layout of the array form. Moving an entry changes what each
        // position of an array means, and with it the lengths expected in the error tables.
        return std::tuple{required("time", &Row::time),   field("open", &Row::open),
                          field("count", &Row::count),    field("small", &Row::small),
                          field("flag", &Row::flag),      field("extra", &Row::extra),
                          field("name", &Row::name),      field("levels", &Row::levels),
                          required("last", &Row::last)};
    }
};

struct Root {
    std::vector<Row> rows;
    RawValue meta;
    static constexpr std::string_view kJsonName = "TestRoot";
    static constexpr auto jsonFields() { return std::tuple{required("rows", &Root::rows), field("meta", &Root::meta)}; }
};

struct Defaults {
    double a = 1.5;
    std::optional<std::string> b;
    static constexpr std::string_view kJsonName = "Defaults";
    static constexpr auto jsonFields() { return std::tuple{field("a", &Defaults::a), field("b", &Defaults::b)}; }
};

// A nullable field ahead of a required one: optional as a key, positional in an array.
struct Framed {
    std::optional<std::string> label;
    std::vector<Level> items;
    static constexpr std::string_view kJsonName = "TestFramed";
    static constexpr auto jsonFields() {
        // Unlike field, nullable takes up a place that an array must fill, with null or a text. As
        // an object key it may be left out.
        return std::tuple{nullable("label", &Framed::label), required("items", &Framed::items)};
    }
};

// Refers to itself through the list, so a document can nest declared records to any depth; the
// nesting limit test relies on that.
struct Node {
    std::vector<Node> children;
    static constexpr std::string_view kJsonName = "Node";
    static constexpr auto jsonFields() { return std::tuple{field("children", &Node::children)}; }
};

// Runs the reader and returns the text of its ReadError. Other exception types pass through to the
// test framework. The fixed text at the end marks a run that did not throw, and it matches none of
// the expected errors.
template <class Fn>
std::string readError(Fn reader) {
    try {
        reader();
    } catch (const ReadError& e) {
        return e.what();
    }
    return "<no error>";
}

// One document and the exact text it must give. The parameterised suite turns name into a test
// name, which has to be unique and free of spaces there; the plain loops further down only print
// it and so use ordinary phrases.
struct FailureCase {
    const char* name;
    std::string document;
    std::string expected;
};

class JsonReaderFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(JsonReaderFailureTest, ReportsTextAndPosition) {
    const auto& c = GetParam();
    // Root is the type for the whole table, so a document that tests a field of Row has to wrap
    // the row in rows.
    EXPECT_EQ(readError([&] { read<Root>(c.document); }), c.expected);
}

// Columns count the bytes taken so far on the current line, and a line feed starts the count again
// at 0. In MissingInRow the lack of last is noticed once the row's closing brace is taken: 9 bytes
// up to the bracket and 10 for the row give column 19. A repeated key is placed at its closing
// quote, so Duplicate ends at 9 + 10 + 6 = 25. Integers out of range are named in two ways: 2^63
// is still an integer with a wrong value, while 2^64 has already become floating point.
INSTANTIATE_TEST_SUITE_P(
    Texts, JsonReaderFailureTest,
    ::testing::Values(
        FailureCase{"Empty", "", "EOF while parsing a value at line 1 column 0"},
        FailureCase{"OnlySpace", "  \n ", "EOF while parsing a value at line 2 column 1"},
        FailureCase{"MissingRequired", "{}", "missing field `rows` at line 1 column 2"},
        FailureCase{"MissingInRow", R"({"rows":[{"time":1}]})", "missing field `last` at line 1 column 19"},
        FailureCase{"Duplicate", R"({"rows":[{"time":1,"time":1}]})", "duplicate field `time` at line 1 column 25"},
        FailureCase{"FloatForInteger", R"({"rows":[{"time":1700000000.0}]})",
                    "invalid type: floating point `1700000000`, expected i64 at line 1 column 29"},
        FailureCase{"HugeIntegerIsFloat", R"({"rows":[{"time":18446744073709551616}]})",
                    "invalid type: floating point `18446744073709552000`, expected i64 at line 1 column 37"},
        FailureCase{"AboveSignedRange", R"({"rows":[{"time":9223372036854775808}]})",
                    "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 36"},
        FailureCase{"TinyFloat", R"({"rows":[{"time":1e-7}]})",
                    "invalid type: floating point `0.0000001`, expected i64 at line 1 column 21"},
        FailureCase{"ExponentFloat", R"({"rows":[{"time":1.5e3}]})",
                    "invalid type: floating point `1500`, expected i64 at line 1 column 22"},
        FailureCase{"NegativeCount", R"({"rows":[{"time":1,"count":-1}]})",
                    "invalid value: integer `-1`, expected u32 at line 1 column 29"},
        FailureCase{"I32Overflow", R"({"rows":[{"time":1,"small":3000000000}]})",
                    "invalid value: integer `3000000000`, expected i32 at line 1 column 37"},
        FailureCase{"QuotedNumber", R"({"rows":[{"time":1,"open":"101.5"}]})",
                    "invalid type: string \"101.5\", expected f64 at line 1 column 33"},
        FailureCase{"IntegerFlag", R"({"rows":[{"time":1,"flag":1}]})",
                    "invalid type: integer `1`, expected a boolean at line 1 column 27"},
        FailureCase{"NullText", R"({"rows":[{"time":1,"name":null}]})",
                    "invalid type: null, expected a string at line 1 column 30"},
        FailureCase{"NullList", R"({"rows":null})", "invalid type: null, expected a sequence at line 1 column 12"},
        FailureCase{"IntegerForRecord", R"({"rows":[7]})",
                    "invalid type: integer `7`, expected struct TestRow at line 1 column 10"},
        FailureCase{"ShortArray", R"({"rows":[[1,2,3]]})",
                    "invalid length 8, expected struct TestRow with 9 elements at line 1 column 16"},
        FailureCase{"LongArray", R"({"rows":[[1,2,3,4,false,null,"n",[],5,6]]})",
                    "trailing characters at line 1 column 39"},
        FailureCase{"TrailingCommaInArray", R"({"rows":[[1,2,3,4,false,null,"n",[],5,]]})",
                    "trailing comma at line 1 column 39"},
        FailureCase{"SecondValue", R"({"rows":[]} {})", "trailing characters at line 1 column 13"},
        FailureCase{"TrailingCommaInObject", R"({"rows":[],})", "trailing comma at line 1 column 12"},
        FailureCase{"UnterminatedString", R"({"rows":[{"name":"ab)", "EOF while parsing a string at line 1 column 20"},
        FailureCase{"BadEscape", R"({"rows":[{"name":"\q"}]})", "invalid escape at line 1 column 20"},
        FailureCase{"LeadingZero", R"({"rows":[{"time":01}]})", "invalid number at line 1 column 19"},
        FailureCase{"LeadingZeroBeforePoint", R"({"rows":[{"time":1,"open":01.5}]})", "invalid number at line 1 column 28"},
        FailureCase{"PointWithoutFraction", R"({"rows":[{"time":1,"open":12.}]})", "invalid number at line 1 column 30"},
        FailureCase{"ExponentWithoutDigits", R"({"rows":[{"time":1,"open":1.5e}]})", "invalid number at line 1 column 31"},
        FailureCase{"OutOfRange", R"({"rows":[{"time":1,"open":1e400}]})",
                    "number out of range at line 1 column 31"},
        FailureCase{"LongMantissaOutOfRange", R"({"rows":[{"time":1,"open":-18.5e307}]})",
                    "number out of range at line 1 column 35"},
        FailureCase{"UnquotedKey", R"({rows:[]})", "key must be a string at line 1 column 2"},
        FailureCase{"SecondLine", "{\n  \"rows\": [{\"time\": true}]}",
                    "invalid type: boolean `true`, expected i64 at line 2 column 24"},
        FailureCase{"EmptyArrayRoot", "[]", "invalid length 0, expected struct TestRoot with 2 elements at line 1 column 2"},
        FailureCase{"EmptyArrayRootSpaced", " [ \n ] ",
                    "invalid length 0, expected struct TestRoot with 2 elements at line 2 column 2"},
        FailureCase{"EmptyArrayRow", R"({"rows":[[]]})",
                    "invalid length 0, expected struct TestRow with 9 elements at line 1 column 11"},
        FailureCase{"LineFeedInString", "{\"rows\":[{\"name\":\"ab\ncd\"}]}",
                    "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
        FailureCase{"LineFeedInEscapedString", "{\"rows\":[{\"name\":\"a\\tb\ncd\"}]}",
                    "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
        FailureCase{"LineFeedInKey", "{\n\"ro\nws\":[]}",
                    "control character (\\u0000-\\u001F) found while parsing a string at line 3 column 0"},
        FailureCase{"LineFeedInSkippedValue", "{\"x\":\"a\nb\",\"rows\":[]}",
                    "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 7"},
        FailureCase{"TabInString", "{\"rows\":[{\"name\":\"ab\tcd\"}]}",
                    "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 21"},
        FailureCase{"LineFeedFirstInString", "{\"rows\":[{\"name\":\"\n\"}]}",
                    "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"}),
    [](const auto& info) { return info.param.name; });

struct Inner {
    std::string name;
    static constexpr std::string_view kJsonName = "TestInner";
    static constexpr auto jsonFields() { return std::tuple{field("name", &Inner::name)}; }
};

// Gives the line feed cases three places to read from: a text, a nested record and a raw value. A
// raw value is kept, so the strings in it report as read ones do.
struct Outer {
    std::string name;
    Inner inner;
    RawValue raw;
    static constexpr std::string_view kJsonName = "TestOuter";
    static constexpr auto jsonFields() {
        return std::tuple{field("name", &Outer::name), field("inner", &Outer::inner), field("raw", &Outer::raw)};
    }
};

// A string the reader reads has taken the raw line feed: the next line, column 0. A string
// it skips stops in front of it: the line feed's own line, the bytes before it.
TEST(JsonReaderTest, RawLineFeedIsReportedAfterAReadStringAndBeforeASkippedOne) {
    struct Case {
        const char* name;
        std::string document;
        int line;
        int column;
    };
    const Case cases[] = {
        {"key at the top", "{\"na\nme\":\"x\"}", 2, 0},
        {"key in a record", "{\"inner\":{\"na\nme\":\"x\"}}", 2, 0},
        {"unknown key in a record", "{\"inner\":{\"zz\nz\":1}}", 2, 0},
        {"escaped key in a record", "{\"inner\":{\"n\\u0061\nme\":1}}", 2, 0},
        {"known value at the top", "{\"name\":\"a\nb\"}", 2, 0},
        {"known value in a record", "{\"inner\":{\"name\":\"a\nb\"}}", 2, 0},
        {"known value on a later line", "{\n \"inner\": {\"name\": \"ab\ncd\"}}", 3, 0},
        {"escaped known value", "{\"name\":\"a\\tb\nc\"}", 2, 0},
        {"kept raw value", "{\"raw\":{\"k\":\"a\nb\"}}", 2, 0},
        {"unknown value at the top", "{\"x\":\"a\nb\",\"name\":\"\"}", 1, 7},
        {"unknown value in a record", "{\"inner\":{\"x\":\"a\nb\"}}", 1, 16},
        {"unknown value on a later line", "{\n \"inner\": {\"x\": \"ab\ncd\"}}", 2, 19},
        {"escaped unknown value", "{\"x\":\"a\\tb\nc\"}", 1, 10},
        {"key of a skipped record at the top", "{\"x\":{\"k\ney\":1}}", 1, 8},
        {"value of a skipped record at the top", "{\"x\":{\"k\":[\"a\nb\"]}}", 1, 13},
        {"key of a skipped record in a record", "{\"inner\":{\"x\":{\"a\":1,\"k\ney\":1}}}", 1, 23},
        {"value of a skipped record in a record", "{\"inner\":{\"x\":{\"k\":\"a\nb\"}}}", 1, 21},
    };
    for (const Case& c : cases) {
        const std::string expected = "control character (\\u0000-\\u001F) found while parsing a string at line " +
                                     std::to_string(c.line) + " column " + std::to_string(c.column);
        EXPECT_EQ(readError([&] { read<Outer>(c.document); }), expected) << c.name;
    }
}

TEST(JsonReaderTest, ShortArrayFailsAtTheFirstPositionItNeeds) {
    struct Case {
        const char* name;
        std::string document;
        std::string expected;
    };
    // Both fields of Framed need a place, so an empty array already fails at length 0. With null
    // or a text in the first place the length becomes 1. A wrong kind is reported at the value
    // itself, and a third element only once both fields are filled.
    const Case cases[] = {
        {"empty root", "[]", "invalid length 0, expected struct TestFramed with 2 elements at line 1 column 2"},
        {"empty root over lines", "[\n\n]",
         "invalid length 0, expected struct TestFramed with 2 elements at line 3 column 1"},
        {"nullable given as null", "[null]",
         "invalid length 1, expected struct TestFramed with 2 elements at line 1 column 6"},
        {"nullable given as text", R"(["a"])",
         "invalid length 1, expected struct TestFramed with 2 elements at line 1 column 5"},
        {"nullable of the wrong kind", "[1,[]]", "invalid type: integer `1`, expected a string at line 1 column 2"},
        {"one element too many", R"([null,[],3])", "trailing characters at line 1 column 10"},
    };
    for (const Case& c : cases) EXPECT_EQ(readError([&] { read<Framed>(c.document); }), c.expected) << c.name;
}

TEST(JsonReaderTest, NullableFieldIsAbsentWhenMissingOrNull) {
    EXPECT_FALSE(read<Framed>(R"({"items":[]})").label.has_value());
    EXPECT_FALSE(read<Framed>(R"([null,[]])").label.has_value());
    // The outer brackets are Framed, the next pair is the items list and the innermost is one
    // Level in array form, which may stop after price because label is an ordinary optional field.
    const auto full = read<Framed>(R"(["a",[[2.5]]])");
    EXPECT_EQ(full.label.value_or(""), "a");
    ASSERT_EQ(full.items.size(), 1u);
    EXPECT_EQ(full.items[0].price, 2.5);
    // The object form still reports the missing key, not a length.
    EXPECT_EQ(readError([] { read<Framed>(R"({"label":"a"})"); }), "missing field `items` at line 1 column 13");
}

TEST(JsonReaderTest, ObjectKeysInAnyOrderReadTheSame) {
    const auto forward = read<Root>(R"({"rows":[{"time":5,"open":1.25,"name":"x","last":9}]})");
    const auto reverse = read<Root>(R"({"rows":[{"last":9,"name":"x","open":1.25,"time":5}]})");
    ASSERT_EQ(reverse.rows.size(), 1u);
    EXPECT_EQ(reverse.rows[0].time, forward.rows[0].time);
    EXPECT_EQ(reverse.rows[0].open, 1.25);
    EXPECT_EQ(reverse.rows[0].name, "x");
    EXPECT_EQ(reverse.rows[0].last, 9);
}

TEST(JsonReaderTest, MissingFieldsKeepDefaultsAndAbsentOptionals) {
    const auto root = read<Root>(R"({"rows":[{"time":1,"last":2}]})");
    ASSERT_EQ(root.rows.size(), 1u);
    EXPECT_EQ(root.rows[0].count, 7u);
    EXPECT_EQ(root.rows[0].name, "none");
    EXPECT_FALSE(root.rows[0].extra.has_value());

    const auto all = read<Defaults>("[]");
    EXPECT_EQ(all.a, 1.5);
    EXPECT_FALSE(all.b.has_value());
    // An empty text is still a value. Only null or a missing key leaves the optional without one.
    const auto empty = read<Defaults>(R"({"b":""})");
    ASSERT_TRUE(empty.b.has_value());
    EXPECT_EQ(*empty.b, "");
    EXPECT_FALSE(read<Defaults>(R"({"b":null})").b.has_value());
}

TEST(JsonReaderTest, ArrayFormFillsFieldsByPosition) {
    // Null at position 5 leaves extra empty, and the value at position 7 is a list of one Level,
    // itself in array form. The ninth value goes to last.
    const auto root = read<Root>(R"({"rows":[[1,2,3,4,true,null,"n",[[10.5,"lvl"]],5]]})");
    ASSERT_EQ(root.rows.size(), 1u);
    const Row& r = root.rows[0];
    EXPECT_EQ(r.time, 1);
    EXPECT_EQ(r.open, 2.0);
    EXPECT_EQ(r.count, 3u);
    EXPECT_TRUE(r.flag);
    EXPECT_FALSE(r.extra.has_value());
    ASSERT_EQ(r.levels.size(), 1u);
    EXPECT_EQ(r.levels[0].label.value_or(""), "lvl");
    EXPECT_EQ(r.last, 5);
}

TEST(JsonReaderTest, UndeclaredAndCaseDifferentKeysAreSkipped) {
    // Keys are compared with case, so Price is skipped and the required price is reported missing
    // at the closing brace, byte 11.
    EXPECT_EQ(readError([] { read<Level>(R"({"Price":1})"); }), "missing field `price` at line 1 column 11");
    // The skipped value hides a quote and a bracket inside a string. Counting brackets without
    // following string escapes would end the value in the wrong place and lose rows.
    const auto root = read<Root>(R"({"x":{"a":[1,{"b":[null,true,"s\"]"]}]},"rows":[]})");
    EXPECT_TRUE(root.rows.empty());
}

// A key in declared order is matched on the document's bytes: only the whole key, and an
// escaped spelling of it still finds it.
TEST(JsonReaderTest, KeysMatchOnlyWholeAndAsDecoded) {
    struct Case {
        const char* name;
        std::string document;
        double price;
        std::string label;
    };
    const Case cases[] = {
        {"longer key first", R"({"prices":5,"price":1,"label":"a"})", 1.0, "a"},
        {"shorter key first", R"({"pric":5,"price":2,"labels":"b","label":"c"})", 2.0, "c"},
        {"escaped key", R"({"\u0070rice":3,"lab\u0065l":"d"})", 3.0, "d"},
        {"reverse order", R"({"label":"e","price":4})", 4.0, "e"},
        {"white space in key", R"({"price ":9,"price":5,"label":"f"})", 5.0, "f"},
    };
    for (const Case& c : cases) {
        const Level level = read<Level>(c.document);
        EXPECT_EQ(level.price, c.price) << c.name;
        EXPECT_EQ(level.label.value_or("<none>"), c.label) << c.name;
    }
}

// The key order one element of an array shows is tried first for the next: every element
// still reads as it reads alone, whatever order the elements before it came in.
TEST(JsonReaderTest, ArrayElementsReadAsAloneWhateverOrderCameBefore) {
    // Neighbours differ in the order of their keys, in the keys they leave out, and in the unknown
    // keys and nested lists between known ones, so an order taken from one row is soon wrong for
    // the next.
    const std::vector<std::string> rows = {
        R"({"time":1,"open":2.5,"count":3,"name":"a","last":4})",
        R"({"last":5,"name":"b","count":6,"open":7.5,"time":8})",
        R"({"count":9,"last":10,"time":11})",
        R"({"x":[1],"time":12,"y":{},"last":13,"open":14.5})",
        R"({"time":15,"last":16})",
        R"({"last":17,"time":18,"levels":[{"price":19,"label":"l"},{"label":"m","price":20}]})",
        R"({"time":21,"open":22.5,"count":23,"small":-24,"last":25})",
        R"({"time":26,"count":27,"open":28.5,"last":29})",
    };
    std::string document = "{\"rows\":[";
    for (std::size_t i = 0; i < rows.size(); ++i) document += (i ? "," : "") + rows[i];
    const Root together = read<Root>(document + "]}");
    ASSERT_EQ(together.rows.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Read as a root, the same text has no earlier element in its document to learn from,
        // which makes it the reference for the row in the array.
        const Row alone = read<Row>(rows[i]);
        const Row& row = together.rows[i];
        EXPECT_EQ(row.time, alone.time) << rows[i];
        EXPECT_EQ(row.open, alone.open) << rows[i];
        EXPECT_EQ(row.count, alone.count) << rows[i];
        EXPECT_EQ(row.small, alone.small) << rows[i];
        EXPECT_EQ(row.name, alone.name) << rows[i];
        EXPECT_EQ(row.last, alone.last) << rows[i];
        ASSERT_EQ(row.levels.size(), alone.levels.size()) << rows[i];
        for (std::size_t k = 0; k < row.levels.size(); ++k) {
            EXPECT_EQ(row.levels[k].price, alone.levels[k].price) << rows[i];
            EXPECT_EQ(row.levels[k].label, alone.levels[k].label) << rows[i];
        }
    }
    // A key repeated after the order was learned is still a duplicate, and one left out
    // still missing.
    EXPECT_EQ(readError([] { read<Root>(R"({"rows":[{"last":1,"time":2},{"last":3,"last":4}]})"); }),
              "duplicate field `last` at line 1 column 45");
    // The row is known to lack time only at its closing brace: 29 bytes lead up to the row and its
    // own 10 end at column 39.
    EXPECT_EQ(readError([] { read<Root>(R"({"rows":[{"last":1,"time":2},{"last":3}]})"); }),
              "missing field `time` at line 1 column 39");
}

// A key repeated just where the order learned expects it is matched with its comma and colon
// in one compare; the failure is still placed at the end of the key, before its colon.
TEST(JsonReaderTest, KeyRepeatedWhereTheOrderExpectsItIsADuplicateAtItsEnd) {
    struct Case {
        const char* name;
        std::string document;
        std::string expected;
    };
    // In each document the first row sets the order and a later key repeats where that order
    // expects it. In the first case last follows time, but the second row already had a last
    // before its time. That row begins after 29 bytes, 19 more reach the repeated key, and its 6
    // bytes end at column 54.
    const Case cases[] = {
        {"a number", R"({"rows":[{"time":1,"last":2},{"last":3,"time":4,"last":5}]})",
         "duplicate field `last` at line 1 column 54"},
        {"a text", R"({"rows":[{"time":1,"last":2,"name":"a"},{"time":1,"name":"a","last":2,"name":"b"}]})",
         "duplicate field `name` at line 1 column 76"},
        {"a list", R"({"rows":[{"time":1,"last":2,"levels":[]},{"time":1,"levels":[],"last":2,"levels":[]}]})",
         "duplicate field `levels` at line 1 column 80"},
    };
    for (const Case& c : cases) EXPECT_EQ(readError([&] { read<Root>(c.document); }), c.expected) << c.name;
}

// Fields in order are read on a quicker road while they are numbers in the short form; a
// value that is not (white space, another form, another kind, out of range) is read, or
// refused, from its own start as anywhere else, and reading goes on as before.
TEST(JsonReaderTest, InOrderValueTheQuickRoadDoesNotTakeReadsAsAnywhere) {
    struct Case {
        const char* name;
        std::string document;
        std::string expected;  // the failure, or the row's time, open, count and last
    };
    // Failures come first, then documents that must read to the four values. 4294967296 is one
    // more than a uint32_t holds. 25e-1 has to give the same 2.5 as the short form. The unknown
    // and the escaped key sit in the middle of a row, so the fields after them show that reading
    // went on in the right place.
    const Case cases[] = {
        {"negative count", R"({"rows":[{"time":1,"open":2,"count":-1,"last":3}]})",
         "invalid value: integer `-1`, expected u32 at line 1 column 38"},
        {"fraction for a time", R"({"rows":[{"time":1.5,"last":3}]})",
         "invalid type: floating point `1.5`, expected i64 at line 1 column 20"},
        {"text for a price", R"({"rows":[{"time":1,"open":"2","last":3}]})",
         "invalid type: string \"2\", expected f64 at line 1 column 29"},
        {"out of range", R"({"rows":[{"time":1,"open":1e999,"last":3}]})", "number out of range at line 1 column 31"},
        {"count past u32", R"({"rows":[{"time":1,"open":2,"count":4294967296,"last":3}]})",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 46"},
        {"space after the colon", R"({"rows":[{"time":1,"open": 2.5,"count":3,"last":4}]})", "1 2.5 3 4"},
        {"space before the comma", R"({"rows":[{"time":1 ,"open":2.5,"count":3,"last":4}]})", "1 2.5 3 4"},
        {"exponent", R"({"rows":[{"time":1,"open":25e-1,"count":3,"last":4}]})", "1 2.5 3 4"},
        {"long time", R"({"rows":[{"time":1700000000123,"open":2.5,"count":3,"last":4}]})", "1700000000123 2.5 3 4"},
        {"negative price", R"({"rows":[{"time":1,"open":-2.5,"count":3,"last":4}]})", "1 -2.5 3 4"},
        {"escaped key", R"({"rows":[{"time":1,"\u006fpen":2.5,"count":3,"last":4}]})", "1 2.5 3 4"},
        {"unknown key between", R"({"rows":[{"time":1,"x":[1,2],"open":2.5,"count":3,"last":4}]})", "1 2.5 3 4"},
        {"document ends after", R"({"rows":[{"time":1,"open":2.5,"count":3,"last":4}]})", "1 2.5 3 4"},
    };
    for (const Case& c : cases) {
        // Success is thrown as a ReadError holding the row's values, so the same string compare
        // handles rows that read and rows that fail. An empty list would make at() throw another
        // exception type, which readError lets through.
        const std::string got = readError([&] {
            const Root root = read<Root>(c.document);
            const Row& row = root.rows.at(0);
            std::string open = formatPlainDouble(row.open);
            throw ReadError(std::to_string(row.time) + " " + open + " " + std::to_string(row.count) + " " +
                            std::to_string(row.last));
        });
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// Every field of every row, for comparing two readings of one document (the raw meta value
// keeps its own bytes, white space included).
std::string rowsText(const Root& root) {
    // A dash stands for an absent optional and a semicolon ends each row, so a value that was lost
    // or moved to another row changes the text.
    std::string text;
    for (const Row& row : root.rows) {
        text += std::to_string(row.time) + " " + formatPlainDouble(row.open) + " " + std::to_string(row.count) + " " +
                std::to_string(row.small) + " " + (row.flag ? "t " : "f ") +
                (row.extra ? formatPlainDouble(*row.extra) : "-") + " " + row.name + " " + std::to_string(row.last);
        for (const Level& level : row.levels) text += " " + formatPlainDouble(level.price) + level.label.value_or("-");
        text += ";";
    }
    return text;
}

// The white space encoders lay documents out with (a space after each separator, indents,
// tabs, CRLF, a layout that changes from row to row) reads as the compact document does.
TEST(JsonReaderTest, LaidOutDocumentsReadAsTheirCompactForm) {
    // Adjacent raw literals join into one document of three rows. The rows differ in extra, which
    // is null, a number and missing, and in the number of levels, which is two, none and one.
    const std::string compact =
        R"({"rows":[{"time":1,"open":2.5,"count":3,"small":-4,"flag":true,"extra":null,"name":"a b","levels":[{"price":5,"label":"x"},{"price":6.25}],"last":7},)"
        R"({"time":8,"open":9.5,"count":10,"small":11,"flag":false,"extra":12.5,"name":"c","levels":[],"last":13},)"
        R"({"time":14,"open":15.5,"count":16,"small":17,"flag":false,"name":"d","levels":[{"price":18}],"last":19}],"meta":{"k":[1,2]}})";
    struct Case {
        const char* name;
        std::string document;
    };
    // These repeat the compact document's values with other separators. The third also puts white
    // space before colons and commas and indents by nine tabs; the last gives each row a layout of
    // its own, so what one row taught does not fit the next.
    const Case cases[] = {
        {"a space after each separator",
         R"({"rows": [{"time": 1, "open": 2.5, "count": 3, "small": -4, "flag": true, "extra": null, "name": "a b", "levels": [{"price": 5, "label": "x"}, {"price": 6.25}], "last": 7}, )"
         R"({"time": 8, "open": 9.5, "count": 10, "small": 11, "flag": false, "extra": 12.5, "name": "c", "levels": [], "last": 13}, )"
         R"({"time": 14, "open": 15.5, "count": 16, "small": 17, "flag": false, "name": "d", "levels": [{"price": 18}], "last": 19}], "meta": {"k": [1, 2]}})"},
        {"indented by one space",
         "{\n \"rows\": [\n  {\n   \"time\": 1,\n   \"open\": 2.5,\n   \"count\": 3,\n   \"small\": -4,\n   \"flag\": true,\n"
         "   \"extra\": null,\n   \"name\": \"a b\",\n   \"levels\": [\n    {\n     \"price\": 5,\n     \"label\": \"x\"\n    },\n"
         "    {\n     \"price\": 6.25\n    }\n   ],\n   \"last\": 7\n  },\n  {\n   \"time\": 8,\n   \"open\": 9.5,\n   \"count\": 10,\n"
         "   \"small\": 11,\n   \"flag\": false,\n   \"extra\": 12.5,\n   \"name\": \"c\",\n   \"levels\": [],\n   \"last\": 13\n  },\n"
         "  {\n   \"time\": 14,\n   \"open\": 15.5,\n   \"count\": 16,\n   \"small\": 17,\n   \"flag\": false,\n   \"name\": \"d\",\n"
         "   \"levels\": [\n    {\n     \"price\": 18\n    }\n   ],\n   \"last\": 19\n  }\n ],\n \"meta\": {\n  \"k\": [\n   1,\n   2\n  ]\n }\n}"},
        {"tabs and CRLF, indents past eight bytes",
         "{\r\n\t\"rows\" :\t[ {\r\n\t\t\t\t\t\t\t\t\t\"time\":\t1 ,\r\n\t\t\t\t\t\t\t\t\t\"open\" : 2.5,\"count\":3,\"small\":-4,"
         "\"flag\":true,\"extra\":null,\"name\":\"a b\",\"levels\":[ {\"price\":5,\"label\":\"x\"} , {\"price\":6.25} ],\"last\":7},\r\n"
         "{\"time\":8,\"open\":9.5,\"count\":10,\"small\":11,\"flag\":false,\"extra\":12.5,\"name\":\"c\",\"levels\":[ ],\"last\":13},"
         "{\"time\":14,\"open\":15.5,\"count\":16,\"small\":17,\"flag\":false,\"name\":\"d\",\"levels\":[{\"price\":18}],\"last\":19}\r\n]\r\n"
         ",\"meta\":{\"k\":[1,2]}\r\n}\r\n"},
        {"a layout that changes from row to row",
         R"({"rows":[{"time": 1, "open": 2.5, "count": 3, "small": -4, "flag": true, "extra": null, "name": "a b", "levels": [{"price": 5, "label": "x"}, {"price": 6.25}], "last": 7},)"
         "{\n    \"time\": 8,\n    \"open\": 9.5,\n    \"count\": 10,\n    \"small\": 11,\n    \"flag\": false,\n    \"extra\": 12.5,\n"
         "    \"name\": \"c\",\n    \"levels\": [],\n    \"last\": 13\n},"
         R"({"time":14,"open":15.5,"count":16,"small":17,"flag":false,"name":"d","levels":[{"price":18}],"last":19}],"meta":{"k":[1,2]}})"},
    };
    const std::string expected = rowsText(read<Root>(compact));
    for (const Case& c : cases) EXPECT_EQ(rowsText(read<Root>(c.document)), expected) << c.name;
}

// Deep indents make a field's laid-out token longer than sixteen bytes: a key that differs
// from the one learned only past its sixteenth byte is another key.
TEST(JsonReaderTest, LongLaidOutTokensMatchOnlyWhole) {
    // One line feed and ten spaces make 11 bytes. With the quote and the letters smal that is 16,
    // so small and smaly first differ at byte 17, or at 18 with the comma before them.
    const std::string indent = "\n          ";
    const auto row = [&](const char* smallKey, int value) {
        return "{" + indent + "\"time\": 1," + indent + "\"" + smallKey + "\": " + std::to_string(value) + "," + indent +
               "\"last\": 2" + indent + "}";
    };
    // Two rows with small teach the key and use it. The third has the near twin, which is unknown
    // and must be skipped, so small keeps its default 0 there. The fourth shows that the right key
    // is still found afterwards.
    const Root root = read<Root>("{\"rows\": [" + row("small", 4) + ", " + row("small", 5) + ", " + row("smaly", 6) + ", " +
                                 row("small", 7) + "]}");
    ASSERT_EQ(root.rows.size(), 4u);
    EXPECT_EQ(root.rows[0].small, 4);
    EXPECT_EQ(root.rows[1].small, 5);
    EXPECT_EQ(root.rows[2].small, 0);
    EXPECT_EQ(root.rows[3].small, 7);
}

// A laid-out document fails with the text, line and column its failure has read byte by byte.
TEST(JsonReaderTest, LaidOutDocumentsFailWhereTheyFail) {
    const FailureCase cases[] = {
        {"duplicate after a spaced token", R"({"rows": [{"time": 1, "last": 2}, {"last": 3, "time": 4, "last": 5}]})",
         "duplicate field `last` at line 1 column 63"},
        {"duplicate after an indented token",
         "{\n \"rows\": [\n  {\n   \"time\": 1,\n   \"last\": 2\n  },\n  {\n   \"time\": 3,\n   \"time\": 4\n  }\n ]\n}",
         "duplicate field `time` at line 9 column 9"},
        {"missing after an indented object",
         "{\n \"rows\": [\n  {\n   \"time\": 1,\n   \"last\": 2\n  },\n  {\n   \"time\": 3\n  }\n ]\n}",
         "missing field `last` at line 9 column 3"},
        {"trailing comma in a spaced array", R"({"rows": [{"time": 1, "last": 2}, ]})",
         "trailing comma at line 1 column 35"},
        {"trailing comma in a spaced object", R"({"rows": [{"time": 1, "last": 2, }]})",
         "trailing comma at line 1 column 34"},
        {"two points in an indented number",
         "{\n \"rows\": [\n  {\n   \"time\": 1,\n   \"open\": 2.5.5,\n   \"last\": 2\n  }\n ]\n}",
         "expected `,` or `}` at line 5 column 15"},
        {"comma missing at an indent", "{\n \"rows\": [\n  {\n   \"time\": 1,\n   \"open\": 2.5\n   \"last\": 2\n  }\n ]\n}",
         "expected `,` or `}` at line 6 column 4"},
        {"line feed in a read string",
         "{\n \"rows\": [\n  {\n   \"time\": 1,\n   \"name\": \"a\nb\",\n   \"last\": 2\n  }\n ]\n}",
         "control character (\\u0000-\\u001F) found while parsing a string at line 6 column 0"},
        {"line feed in a skipped string",
         "{\n \"rows\": [\n  {\n   \"time\": 1,\n   \"zz\": \"a\nb\",\n   \"last\": 2\n  }\n ]\n}",
         "control character (\\u0000-\\u001F) found while parsing a string at line 5 column 11"},
        {"end inside an indented list", "{\n \"rows\": [\n  {\n   \"time\": 1,\n   \"last\": 2\n  }\n ",
         "EOF while parsing a list at line 7 column 1"},
        {"another byte for a comma where the order expects the key",
         R"({"rows": [{"time": 1, "name": "a", "last": 2}, {"time": 1, "name": "a" ; "last": 2}]})",
         "expected `,` or `}` at line 1 column 72"},
        {"space before a colon", R"({"rows": [{"time": 1, "last" : 2}, {"time": 3, "last"  :4, "count": -1}]})",
         "invalid value: integer `-1`, expected u32 at line 1 column 70"},
    };
    for (const FailureCase& c : cases) EXPECT_EQ(readError([&] { read<Root>(c.document); }), c.expected) << c.name;
}

// A record of short numbers only, whose objects the reader ends, and passes to the next, on
// the white space the objects before stood in.
struct Tick {
    int64_t time = 0;
    double price = 0.0;
    uint32_t size = 0;
    static constexpr std::string_view kJsonName = "TestTick";
    static constexpr auto jsonFields() {
        // Two required fields come before an optional one, so a tick may end after price and its
        // closing brace can stand where size was expected.
        return std::tuple{required("time", &Tick::time), required("price", &Tick::price), field("size", &Tick::size)};
    }
};
struct Ticks {
    std::vector<Tick> ticks;
    static constexpr std::string_view kJsonName = "TestTicks";
    static constexpr auto jsonFields() { return std::tuple{required("ticks", &Ticks::ticks)}; }
};

// A tick's object at `indent`, holding `members` as given.
std::string indentedTick(const std::string& indent, const std::string& members) {
    // The members arrive already laid out, so a case can leave one out or repeat one. The indent
    // is written before the closing brace alone; the caller places the opening one.
    return "{\n" + members + "\n" + indent + "}";
}

// A tick's object at `indent`, its members one space deeper.
std::string indentedTick(const std::string& indent, int time, const char* price, int size) {
    const std::string in = indent + " ";
    return indentedTick(indent, in + "\"time\": " + std::to_string(time) + ",\n" + in + "\"price\": " + price + ",\n" +
                                    in + "\"size\": " + std::to_string(size));
}

// The ticks one to a line, each after its own indent, and `end` after the last.
std::string ticksDocument(const std::vector<std::pair<std::string, std::string>>& ticks,
                          const std::string& end = "\n ]\n}") {
    // The first tick follows a bare line feed, later ones a comma and a line feed. Passing another
    // end lets a case add text after the last tick or close the list in the wrong way.
    std::string document = "{\n \"ticks\": [";
    for (std::size_t i = 0; i < ticks.size(); ++i) document += (i ? ",\n" : "\n") + ticks[i].first + ticks[i].second;
    return document + end;
}

// Puts the values of all ticks on one line, such as "1 1.5 2;" for a single tick, to be compared
// with a table's expected text.
std::string ticksText(const Ticks& read) {
    std::string text;
    for (const Tick& tick : read.ticks)
        text += std::to_string(tick.time) + " " + formatPlainDouble(tick.price) + " " + std::to_string(tick.size) + ";";
    return text;
}

// An object's end and the separator before the next object are matched whole as the objects
// before laid them out: a layout that changes midway, also only past sixteen bytes, and a
// failure right after learned ones read as they read byte by byte.
TEST(JsonReaderTest, TicksReadAndFailAsLaidOutWhateverCameBefore) {
    // Twenty and nineteen spaces agree for more than sixteen bytes, so a compare that stopped at
    // sixteen would take one indent for the other.
    const std::string two = "  ";
    const std::string deep(20, ' ');
    const std::string shallower(19, ' ');
    // Two objects are needed, since a separator between objects appears only once a second one
    // follows the first.
    const std::vector<std::pair<std::string, std::string>> taught = {{two, indentedTick(two, 1, "1.5", 2)},
                                                                     {two, indentedTick(two, 3, "3.5", 4)}};
    const auto after = [&](std::vector<std::pair<std::string, std::string>> more, const std::string& end = "\n ]\n}") {
        std::vector<std::pair<std::string, std::string>> ticks = taught;
        ticks.insert(ticks.end(), more.begin(), more.end());
        return ticksDocument(ticks, end);
    };
    const FailureCase cases[] = {
        {"indents that change, one only past sixteen bytes",
         ticksDocument({{deep, indentedTick(deep, 1, "1.5", 2)},
                        {deep, indentedTick(deep, 3, "3.5", 4)},
                        {shallower, indentedTick(shallower, 5, "5.5", 6)},
                        {deep, indentedTick(deep, 7, "7.5", 8)},
                        {two, indentedTick(two, 9, "9.5", 10)},
                        {"\t", indentedTick("\t", 11, "11.5", 12)}}),
         "1 1.5 2;3 3.5 4;5 5.5 6;7 7.5 8;9 9.5 10;11 11.5 12;"},
        {"compact and spaced after indented",
         after({}, R"(,{"time":5,"price":5.5,"size":6}, {"time": 7, "price": 7.5, "size": 8},)"
                   "\n" + two + indentedTick(two, 9, "9.5", 10) + "\n ]\n}"),
         "1 1.5 2;3 3.5 4;5 5.5 6;7 7.5 8;9 9.5 10;"},
        {"missing after learned ends", after({{two, indentedTick(two, "   \"time\": 5")}}),
         "missing field `price` at line 15 column 3"},
        {"duplicate after learned ends", after({{two, indentedTick(two, "   \"time\": 5,\n   \"time\": 6")}}),
         "duplicate field `time` at line 15 column 9"},
        {"a list's bracket where the object ends", after({{two, "{\n   \"time\": 5,\n   \"price\": 5.5\n  ]"}}),
         "expected `,` or `}` at line 16 column 3"},
        {"trailing comma after learned separators", after({}, ",\n ]\n}"), "trailing comma at line 13 column 2"},
        {"trailing comma in a compact list", R"({"ticks":[{"time":1,"price":1.5},{"time":2,"price":2.5},]})",
         "trailing comma at line 1 column 57"},
        {"a number where the next object stands", after({{two, "7"}}),
         "invalid type: integer `7`, expected struct TestTick at line 13 column 3"},
        {"comma before the first object", "{\n \"ticks\": [,\n  " + indentedTick(two, 1, "1.5", 2) + "\n ]\n}",
         "expected value at line 2 column 12"},
    };
    for (const FailureCase& c : cases) {
        // Each read after a document that taught the two-space layout.
        read<Ticks>(after({}));
        EXPECT_EQ(readError([&] { throw ReadError(ticksText(read<Ticks>(c.document))); }), c.expected) << c.name;
    }
}

// The middle key is 38 bytes long and is spelled differently from its member: the string in
// jsonFields names the key, not the C++ name.
struct Wide {
    double first = 0.0;
    double aKeyMuchTooLongToCompareAtOnce = 0.0;
    double last = 0.0;
    static constexpr std::string_view kJsonName = "TestWide";
    static constexpr auto jsonFields() {
        return std::tuple{field("first", &Wide::first),
                          field("a_key_much_too_long_to_compare_at_once", &Wide::aKeyMuchTooLongToCompareAtOnce),
                          field("last", &Wide::last)};
    }
};
struct Wides {
    std::vector<Wide> items;
    static constexpr std::string_view kJsonName = "TestWides";
    static constexpr auto jsonFields() { return std::tuple{field("items", &Wides::items)}; }
};

// A key too long for the one compare is read by its bytes like any other, in order or not.
TEST(JsonReaderTest, LongKeysReadAsShortOnes) {
    // The second item's long key lacks its final letter. It agrees for 37 bytes, yet it is another
    // key, so its 9 is skipped and the member keeps 0.
    const Wides wides = read<Wides>(
        R"({"items":[{"first":1,"a_key_much_too_long_to_compare_at_once":2,"last":3},)"
        R"({"first":4,"a_key_much_too_long_to_compare_at_onc":9,"last":6},)"
        R"({"first":7,"a_key_much_too_long_to_compare_at_once":8,"last":9}]})");
    ASSERT_EQ(wides.items.size(), 3u);
    const double expected[3][3] = {{1, 2, 3}, {4, 0, 6}, {7, 8, 9}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(wides.items[i].first, expected[i][0]) << i;
        EXPECT_EQ(wides.items[i].aKeyMuchTooLongToCompareAtOnce, expected[i][1]) << i;
        EXPECT_EQ(wides.items[i].last, expected[i][2]) << i;
    }
}

TEST(JsonReaderTest, StringEscapesAndSurrogatePairsDecode) {
    const auto l = read<Level>(R"({"price":1,"label":"a\n\u00e9\ud83d\ude00\/"})");
    // The surrogates d83d and de00 join into code point 1F600, which takes four bytes in UTF-8,
    // while e9 takes two. The escaped slash decodes to a bare one.
    EXPECT_EQ(*l.label, "a\n\xc3\xa9\xf0\x9f\x98\x80/");
}

TEST(JsonReaderTest, NumbersReadAsDoubles) {
    EXPECT_EQ(read<Level>(R"({"price":101})").price, 101.0);
    EXPECT_EQ(read<Level>(R"({"price":-0.5e-1})").price, -0.05);
    // This is minus 2^63, a power of two that a double holds exactly, so the compare needs no
    // tolerance.
    EXPECT_EQ(read<Level>(R"({"price":-9223372036854775808})").price, -9223372036854775808.0);
    EXPECT_EQ(read<Level>(R"({"price":0.00001e-400})").price, 0.0);  // underflow is zero, not an error
}

// Seeded decimal texts for comparing the reader with the general conversion.
class DecimalTexts {
public:
    // The first four numbers are used as divisors and must be above 0. An integerDigits of 12
    // gives 0 to 11 digits, and a negativeOneIn of 4 makes about a quarter of the texts negative.
    struct Shape {
        int integerDigits;  // fewer than this many; 0 integer digits writes "0"
        int fractionDigits;  // fewer than this many; none writes no point
        int negativeOneIn;
        int exponentOneIn;
        int exponentSpan;  // exponents from -span to span
    };
    // The seed must not be 0: shifts and exclusive ors of 0 give 0, and next would return nothing
    // else.
    explicit DecimalTexts(uint64_t seed) : state_(seed) {}

    // An xorshift step on unsigned 64-bit values. One seed gives the same texts on each run, so a
    // failing text can be produced again.
    uint64_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    // A digit 1 to 9, then `count - 1` more digits.
    std::string wholeDigits(int count) {
        // JSON allows no leading zero, so the first digit comes from 1 to 9. A count of 1 or less
        // still yields that one digit.
        std::string text = std::to_string(1 + next() % 9);
        for (int d = 1; d < count; ++d) text += static_cast<char>('0' + next() % 10);
        return text;
    }
    std::string decimal(const Shape& shape) {
        // The order of these draws fixes the sequence for a seed; an extra call to next changes
        // the texts that follow.
        const int integerDigits = static_cast<int>(next() % static_cast<uint64_t>(shape.integerDigits));
        const int fractionDigits = static_cast<int>(next() % static_cast<uint64_t>(shape.fractionDigits));
        std::string text = next() % static_cast<uint64_t>(shape.negativeOneIn) == 0 ? "-" : "";
        text += integerDigits == 0 ? "0" : wholeDigits(integerDigits);
        if (fractionDigits > 0) {
            text += '.';
            for (int d = 0; d < fractionDigits; ++d) text += static_cast<char>('0' + next() % 10);
        }
        // A span of 30 draws 0 to 60 and shifts it to -30 to 30. The cast to int before the
        // subtraction keeps the result signed.
        if (next() % static_cast<uint64_t>(shape.exponentOneIn) == 0)
            text += "e" + std::to_string(static_cast<int>(next() % static_cast<uint64_t>(2 * shape.exponentSpan + 1)) -
                                         shape.exponentSpan);
        return text;
    }

private:
    uint64_t state_;
};

// Short decimals take a quicker road than the general conversion: every one must come out
// bit for bit as that conversion reads it, at the edges of the road too.
TEST(JsonReaderTest, DecimalsReadBitForBitAsTheGeneralConversion) {
    // Gives the double nearest to the text, whatever the locale. The text has to be a number in
    // range: on a range error value would stay 0.0.
    const auto generalReading = [](const std::string& text) {
        double value = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    };
    const auto readPrice = [](const std::string& text) { return read<Level>("{\"price\":" + text + "}").price; };
    // Many of these sit where exact arithmetic on doubles ends. 9007199254740992 is 2^53, above
    // which not every whole number fits, so 9007199254740993 has to be rounded. 1e22 is the
    // largest power of ten a double holds exactly, and 1e23 is the first it does not. The last two
    // are the largest finite and the smallest normal double.
    const std::vector<std::string> edges = {
        "5000.25", "-5000.25", "0.1", "0.3", "-0.0", "0.000", "1e22", "1e23", "9007199254740992.5",
        "9007199254740993", "9007199254740993.0", "0.0000000000000000000001", "1234567890123456789.5",
        "12345678901234567890.5", "123456789012345678.9", "4.5e-22", "4.5e-23", "7e+22", "3.0E2", "0.000001e5",
        "1.7976931348623157e308", "2.2250738585072014e-308"};
    for (const std::string& text : edges) {
        const double expected = generalReading(text);
        const double got = readPrice(text);
        // The bytes are compared because 0.0 == -0.0 is true: a minus sign lost from -0.0 would
        // pass an ordinary compare.
        EXPECT_EQ(std::memcmp(&expected, &got, sizeof got), 0) << text;
    }
    // Seeded decimals of every length and scale the feeds send, and some they do not.
    DecimalTexts seeded(0x9E3779B97F4A7C15ull);
    for (int i = 0; i < 200000; ++i) {
        // Up to 11 digits on each side of the point, about one in 4 negative, and about one in 5
        // with an exponent from -30 to 30.
        const std::string text = seeded.decimal({12, 12, 4, 5, 30});
        const double expected = generalReading(text);
        const double got = readPrice(text);
        // ASSERT ends the test at the first difference, where EXPECT could print a message for
        // each of the 200000 texts.
        ASSERT_EQ(std::memcmp(&expected, &got, sizeof got), 0) << text;
    }
}

// The number's digits are scanned eight bytes at a time: what follows a number, or the
// document ending right after it, must not change how it reads.
TEST(JsonReaderTest, NumbersReadAlikeWhateverFollowsThem) {
    struct Layout {
        const char* name;
        std::string before;
        std::string after;
    };
    // The second layout is the array form, so the number becomes price by its position and the
    // text after the comma becomes label.
    const Layout layouts[] = {{"document ends", "{\"price\":", "}"},
                              {"more document", "[", ",\"a label past the digits\"]"},
                              {"white space", "{\"price\":", "         }"}};
    DecimalTexts seeded(0x2545F4914F6CDD1Dull);
    // The lengths lie around eight bytes: 1234567, 12345678 and 123456789 end before, at and after
    // one such step.
    std::vector<std::string> texts = {"0", "-0", "7", "12345678", "123456789", "1234567.5", "12345678.5",
                                      "0.1234567", "0.12345678", "-999999999999999", "9999999999999999",
                                      "999999999999.9999999", "1.5e3", "1.5E-3",
                                      // Around a number and the byte after it filling eight bytes.
                                      "4499.25", "-4499.25", "1.23456", "1.234567", "123456.7", "1234.567",
                                      "0.5", "-0.5", "0.0", "12.5e1", "1.5E2", "1234567", "-1234567"};
    // Up to 17 integer and 9 fraction digits, so the longest texts have more digits than a
    // uint64_t can hold.
    for (int i = 0; i < 50000; ++i) texts.push_back(seeded.decimal({18, 10, 3, 10, 10}));
    for (const Layout& layout : layouts) {
        for (const std::string& text : texts) {
            double expected = 0.0;
            std::from_chars(text.data(), text.data() + text.size(), expected);
            const double got = read<Level>(layout.before + text + layout.after).price;
            ASSERT_EQ(std::memcmp(&expected, &got, sizeof got), 0) << text << " (" << layout.name << ")";
        }
    }
}

// A signed 64-bit and an unsigned 32-bit member, so one text can be in range for the first and out
// of range for the second, as 4294967296 is.
struct Counts {
    int64_t wide = 0;
    uint32_t narrow = 0;
    static constexpr std::string_view kJsonName = "TestCounts";
    static constexpr auto jsonFields() {
        return std::tuple{field("wide", &Counts::wide), field("narrow", &Counts::narrow)};
    }
};

// Whole numbers of every length read as the general conversion reads them, and fail
// outside their kind's range; "-0" is a floating point number, no integer.
TEST(JsonReaderTest, IntegersReadAsTheGeneralConversionWithinTheirRange) {
    DecimalTexts seeded(0xD1B54A32D192ED03ull);
    // Pairs stand on both sides of a limit: 4294967295 and 4294967296 for uint32_t, then the upper
    // and the lower end of int64_t. The last two surround the unsigned 64-bit limit, and neither
    // member can hold them.
    std::vector<std::string> texts = {"0", "-0", "4294967295", "4294967296", "-1", "9223372036854775807",
                                      "9223372036854775808", "-9223372036854775808", "-9223372036854775809",
                                      "18446744073709551615", "18446744073709551616"};
    for (int i = 0; i < 50000; ++i) {
        // Draws 1 to 20 digits. An int64_t has at most 19, so the longest ones must be refused.
        const int digits = 1 + static_cast<int>(seeded.next() % 20);
        const std::string sign = seeded.next() % 3 == 0 ? "-" : "";
        texts.push_back(sign + seeded.wholeDigits(digits));
    }
    // Takes a pointer to the member and derives its integer type, so that from_chars applies that
    // type's own range. A text it reads to the end must give the same value; one it does not must
    // make the reader throw. An ASSERT inside the lambda leaves only the lambda, so the loop goes
    // on with the next text.
    const auto expectLike = [](const std::string& document, const std::string& text, auto member) {
        using Int = std::remove_reference_t<decltype(Counts{}.*member)>;
        Int expected{};
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), expected);
        // from_chars turns -0 into 0 for the signed type, so that text has to be ruled out by
        // hand. For uint32_t it accepts no minus sign, which makes -1 unreadable without a special
        // case.
        const bool readable = ec == std::errc() && end == text.data() + text.size() && text != "-0";
        if (readable) {
            ASSERT_EQ(read<Counts>(document).*member, expected) << document;
        } else {
            ASSERT_THROW(read<Counts>(document), ReadError) << document;
        }
    };
    for (const std::string& text : texts) {
        // Each text is followed once by a brace and once by a comma with another field, so the
        // result may not depend on the byte after the digits.
        expectLike("{\"wide\":" + text + "}", text, &Counts::wide);
        expectLike("{\"wide\":" + text + ",\"narrow\":1}", text, &Counts::wide);
        expectLike("{\"narrow\":" + text + "}", text, &Counts::narrow);
        expectLike("{\"narrow\":" + text + ",\"wide\":1}", text, &Counts::narrow);
    }
}

// An array reserves what the array of the same kind before it at its depth held: once, for
// what that one really held, and never for an array of another kind or depth.
TEST(JsonReaderTest, ArraysReserveWhatTheirSiblingBeforeHeld) {
    const auto levels = [](int count) {
        std::string text = "[";
        for (int i = 0; i < count; ++i) text += (i ? "," : "") + std::string("{\"price\":1}");
        return text + "]";
    };
    const auto row = [&](int count) { return "{\"time\":1,\"last\":2,\"levels\":" + levels(count) + "}"; };
    const Root root = read<Root>("{\"rows\":[" + row(20) + "," + row(20) + "," + row(3) + "," + row(0) + "," +
                                 row(5) + "]}");
    ASSERT_EQ(root.rows.size(), 5u);
    struct Expected {
        std::size_t size;
        std::size_t capacity;
    };
    // The first list has none before it and grows by doubling: 1, 2, 4, 8, 16, 32 for 20 elements.
    // The second reserves exactly 20. The third reserves 20 and holds 3; the fourth then reserves
    // 3, the number held and not the capacity of 20. After an empty list nothing is reserved, so 5
    // elements grow to 8. The 32 and the 8 depend on a std::vector that doubles.
    const Expected expected[] = {{20, 32}, {20, 20}, {3, 20}, {0, 3}, {5, 8}};
    for (std::size_t i = 0; i < root.rows.size(); ++i) {
        EXPECT_EQ(root.rows[i].levels.size(), expected[i].size) << "row " << i;
        EXPECT_EQ(root.rows[i].levels.capacity(), expected[i].capacity) << "row " << i;
    }
    // The rows' own array is of another kind and depth: it grows as it would.
    EXPECT_EQ(root.rows.capacity(), 8u);
}

TEST(JsonReaderTest, RawValueKeepsTheExactBytes) {
    const auto root = read<Root>(R"({"rows":[],"meta": {"k" : [1, 2.5, "x"]} })");
    // The spaces before the value and after its closing brace are dropped, while those within it
    // stay as they were written.
    EXPECT_EQ(root.meta.text, R"({"k" : [1, 2.5, "x"]})");
}

TEST(JsonReaderTest, DeclaredNestingStopsAtTheLimit) {
    auto nested = [](int levels) {
        std::string doc;
        for (int i = 0; i < levels; ++i) doc += "{\"children\":[";
        doc += "{}";
        for (int i = 0; i < levels; ++i) doc += "]}";
        return doc;
    };
    // Each level opens an object and a list; the innermost {} is one more.
    EXPECT_NO_THROW(read<Node>(nested(63)));  // 127 containers
    // This document opens 129 containers. Only the phrase is looked for, so the test does not fix
    // the position in the message.
    EXPECT_NE(readError([&] { read<Node>(nested(64)); }).find("recursion limit exceeded"), std::string::npos);
}

TEST(JsonReaderTest, SkippedValuesHaveNoDepthLimit) {
    // A skipper that called itself for each bracket would be likely to run out of stack at a
    // million levels. Reading price after the junk shows that the skip also ended at the right
    // bracket.
    constexpr int kDepth = 1'000'000;
    std::string doc = "{\"junk\":";
    doc.append(kDepth, '[');
    doc.append(kDepth, ']');
    doc += ",\"price\":2}";
    EXPECT_EQ(read<Level>(doc).price, 2.0);
}

}  // namespace
}  // namespace veltrane::json

namespace veltrane::json {
namespace {

// The general road: the shortest round trip, laid out without an exponent.
std::string generalPlainText(double value) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    const std::string text(buffer, ec == std::errc() ? static_cast<std::size_t>(end - buffer) : 0);
    // to_chars picks the shorter of the plain and the exponent form, so 1500 comes out plain but
    // 1e15 as 1e+15. Such texts, and infinities and NaN, are handed to formatPlainDouble; for them
    // the test below compares the two writers with each other instead of with to_chars.
    if (!std::isfinite(value) || text.empty() || text.find('e') != std::string::npos) return formatPlainDouble(value);
    return text;
}

// Short decimals and whole numbers take a quicker road; the text is the one
// the general road writes.
TEST(JsonPlainDoubleTest, ShortDecimalsWriteAsTheGeneralFormDoes) {
    // The list covers both signs of zero, whole numbers around 2^53, the sum 0.1 + 0.2, which
    // needs 17 digits, and the smallest double above zero, 5e-324.
    std::vector<double> cases{0.0, -0.0, 1.0, -1.0, 1500.0, 1e15, -1e15, 123456789.0, 9007199254740991.0,
                              9007199254740992.0, 1e300, 101.25, -0.5, 0.1, 0.3, 0.0001, 0.00015, 99999999999.9999,
                              1e11, 0.1 + 0.2, 1.0 / 3.0, 5e-324, 4503599627370497.5};
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 50000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const double scale[] = {1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0};
        const double magnitude[] = {1.0, 1e3, 1e6, 1e9, 1e12};
        // Different bits of one state choose the parts: the remainder gives up to 8 digits, the
        // bits from 40 the decimal places, bit 50 the sign and the bits from 52 the size. 12345678
        // with scale 100 and magnitude 1e6 becomes 123456.78 * 1e6 / 1e3, about 123456780.
        const double whole = static_cast<double>(state % 100000000ull) / scale[(state >> 40) % 6];
        cases.push_back(((state >> 50) & 1 ? -whole : whole) * magnitude[(state >> 52) % 5] / 1e3);
    }
    for (const double value : cases) {
        // The x in front shows that the function appends to the text and does not replace it.
        std::string out = "x";
        appendPlainDouble(out, value);
        ASSERT_EQ(out, "x" + generalPlainText(value)) << value;
    }
}

}  // namespace
}  // namespace veltrane::json
