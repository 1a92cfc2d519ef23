/*
 * Pins down what the general reader makes of chart documents: the exact failure text for those it
 * refuses, and the exact records for those it accepts. Each test walks a table of named cases.
 * Refused documents go through a helper that turns the thrown error into text, while accepted ones
 * are compared as whole records, so a wrong default or a changed order shows as a mismatch. Bars,
 * levels and the root are read both as objects with keys and as arrays by position.
 */
#include "records/ChartJson.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltrane::ffi {
namespace {

// The records read are dropped, as only the error text matters here. An exception of another type
// is not caught and fails the calling test.
std::string readFailure(std::string_view document) {
    try {
        json::read<ChartJsonRoot>(document);
    } catch (const json::ReadError& e) {
        return e.what();
    }
    // Matches no expected text, so a document that is wrongly accepted fails its case.
    return "<no failure>";
}

struct ChartJsonFailureCase {
    const char* name;
    const char* document;
    // Compared in full, position included. Line and column count from 1: `{"symbol":"ES"}` is 15
    // characters long, and its missing `ohlc` is reported at column 15, the closing brace.
    const char* expected;
};

// The column is where reading stopped, not where the value began: in the first case the number
// fills columns 18 to 29 and the error names 29. A bar array needs its first six values, so five
// fail at the closing bracket, while a tenth is refused as trailing characters.
TEST(ChartJsonTest, RejectsDocumentsWithTheReadersText) {
    const std::vector<ChartJsonFailureCase> cases = {
        {"time written with a fraction",
         R"({"ohlc":[{"time":1700000000.0,"open":1,"high":1,"low":1,"close":1,"volume":1}]})",
         "invalid type: floating point `1700000000`, expected i64 at line 1 column 29"},
        {"no ohlc", R"({"symbol":"ES"})", "missing field `ohlc` at line 1 column 15"},
        {"ohlc null", R"({"ohlc":null})", "invalid type: null, expected a sequence at line 1 column 12"},
        {"symbol not text", R"({"symbol":5,"ohlc":[]})",
         "invalid type: integer `5`, expected a string at line 1 column 11"},
        {"bar array of five", R"({"ohlc":[[1,2,3,4,5]]})",
         "invalid length 5, expected struct ChartJsonBar with 9 elements at line 1 column 20"},
        {"bar array of ten", R"({"ohlc":[[1,1,1,1,1,1,0,0,[],7]]})", "trailing characters at line 1 column 30"},
        {"root array without bars", R"(["ES"])",
         "invalid length 1, expected struct ChartJsonRoot with 2 elements at line 1 column 6"},
        {"empty root array", "[]", "invalid length 0, expected struct ChartJsonRoot with 2 elements at line 1 column 2"},
        {"root array with a null symbol only", "[null]",
         "invalid length 1, expected struct ChartJsonRoot with 2 elements at line 1 column 6"},
        {"empty level array", R"({"ohlc":[[1,1,1,1,1,1,0,0,[[]]]]})",
         "invalid length 0, expected struct ChartJsonLevel with 4 elements at line 1 column 29"},
        {"bar not a record", R"({"ohlc":[5]})",
         "invalid type: integer `5`, expected struct ChartJsonBar at line 1 column 10"},
        {"open given twice", R"({"ohlc":[{"time":1,"open":1,"open":2,"high":1,"low":1,"close":1,"volume":1}]})",
         "duplicate field `open` at line 1 column 34"},
        {"close as a string", R"({"ohlc":[{"time":1,"open":1,"high":1,"low":1,"close":"101.5","volume":1}]})",
         "invalid type: string \"101.5\", expected f64 at line 1 column 60"},
        {"negative trade count", R"({"ohlc":[[1,1,1,1,1,1,0,0,[{"p":1,"tc":-1}]]]})",
         "invalid value: integer `-1`, expected u32 at line 1 column 41"},
        {"trade count with a fraction", R"({"ohlc":[[1,1,1,1,1,1,0,0,[{"p":1,"tc":2.0}]]]})",
         "invalid type: floating point `2`, expected u32 at line 1 column 42"},
        {"level price null", R"({"ohlc":[[1,1,1,1,1,1,0,0,[{"p":null}]]]})",
         "invalid type: null, expected f64 at line 1 column 36"},
        {"second line names line 2", "{\"ohlc\":[\n{\"time\":1,\"open\":1,\"high\":1,\"low\":1,\"close\":1}]}",
         "missing field `volume` at line 2 column 46"},
        {"second document", R"({"ohlc":[]} {})", "trailing characters at line 1 column 13"},
    };
    for (const auto& c : cases) EXPECT_EQ(readFailure(c.document), c.expected) << c.name;
}

// A bar with one price for open, high, low and close. Volume is fixed at 10, so documents compared
// with it must give 10 too; the zero flow volumes and empty levels are what the reader fills in
// when those are left out.
ChartJsonBar chartBar(int64_t time, double price, std::vector<ChartJsonLevel> levels = {}) {
    // Filled by position: time, the four prices, volume, buy volume, sell volume, levels.
    return {time, price, price, price, price, 10.0, 0.0, 0.0, std::move(levels)};
}

struct ChartJsonReadCase {
    const char* name;
    const char* document;
    // An empty `{}` stands for no symbol and no bars.
    ChartJsonRoot expected;
};

// A level given only its price, as `{"p":4500.5}` or `[4501]`, gets zero volumes and a zero trade
// count. Bars stay in document order, so times 9, 3, 3 are neither sorted nor merged.
TEST(ChartJsonTest, ReadsBothFormsWithDefaults) {
    const std::vector<ChartJsonReadCase> cases = {
        {"only an empty ohlc", R"({"ohlc":[]})", {}},
        {"symbol null is absent", R"({"symbol":null,"ohlc":[]})", {}},
        {"symbol kept as text", R"({"symbol":"ES","ohlc":[]})", {"ES", {}}},
        {"bar without optional keys",
         R"({"ohlc":[{"time":1700000000,"open":5,"high":5,"low":5,"close":5,"volume":10}]})",
         {std::nullopt, {chartBar(1700000000, 5)}}},
        {"keys in reverse order, integers as doubles",
         R"({"ohlc":[{"levels":[],"sell_volume":2,"buy_volume":1,"volume":10,"close":101,"low":5,"high":5,"open":5,"time":3}],"symbol":"NQ"})",
         {"NQ", {{3, 5, 5, 5, 101.0, 10, 1, 2, {}}}}},
        {"bar as six numbers", R"({"ohlc":[[7,5,5,5,5,10]]})", {std::nullopt, {chartBar(7, 5)}}},
        {"root as an array", R"([null,[[7,5,5,5,5,10]]])", {std::nullopt, {chartBar(7, 5)}}},
        {"level with only p, in both forms", R"({"ohlc":[[7,5,5,5,5,10,0,0,[{"p":4500.5},[4501]]]]})",
         {std::nullopt, {chartBar(7, 5, {{4500.5, 0, 0, 0}, {4501, 0, 0, 0}})}}},
        {"full level", R"({"ohlc":[[7,5,5,5,5,10,0,0,[{"tc":4294967295,"sv":2.5,"bv":1,"p":4500}]]]})",
         {std::nullopt, {chartBar(7, 5, {{4500, 1, 2.5, 4294967295u}})}}},
        {"unknown keys skipped at every level",
         R"({"source":{"a":[1,{"b":null}]},"ohlc":[{"t":1,"o":[],"time":7,"open":5,"high":5,"low":5,"close":5,"volume":10,"levels":[{"v":3,"p":1}]}]})",
         {std::nullopt, {chartBar(7, 5, {{1, 0, 0, 0}})}}},
        {"backward and repeated times keep their order", R"({"ohlc":[[9,1,1,1,1,10],[3,2,2,2,2,10],[3,3,3,3,3,10]]})",
         {std::nullopt, {chartBar(9, 1), chartBar(3, 2), chartBar(3, 3)}}},
    };
    for (const auto& c : cases) {
        // Caught inside the loop, so one refused document is reported under its name and the
        // remaining cases still run.
        try {
            EXPECT_EQ(json::read<ChartJsonRoot>(c.document), c.expected) << c.name;
        } catch (const json::ReadError& e) {
            ADD_FAILURE() << c.name << ": " << e.what();
        }
    }
}

}  // namespace
}  // namespace veltrane::ffi
