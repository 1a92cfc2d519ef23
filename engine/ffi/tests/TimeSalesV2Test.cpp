/*
 * Feeds time-and-sales documents in JSON to the C compute function and checks the summary, the
 * prints, the label and the error texts that come back. Small helpers build the documents and run
 * them, and an owning pointer releases the result when the test ends. The rules for sides, price
 * range, label and failures are tables of cases run through parameterised tests, while documents
 * with several things to check have tests of their own. A failure shows as a null result, with the
 * reason read from veltrane_last_error().
 */
#include "veltrane/time_sales_v2.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using ::testing::StartsWith;

// Time-and-sales results go back through the options-chain release.
struct TapeFree {
    // The cast is there because the release function is declared for the other result type.
    // unique_ptr does not call its deleter on null, so a failed compute needs no check here.
    void operator()(TimeSalesV2Result* r) const {
        veltrane_options_chain_v2_free(reinterpret_cast<OptionsChainV2Result*>(r));
    }
};
using Tape = std::unique_ptr<TimeSalesV2Result, TapeFree>;

// Takes the document as a std::string, so it cannot pass a null one; the failure tests call the C
// function directly for that reason.
Tape computeTape(const std::string& doc, const char* symbol = "ES") {
    return Tape(veltrane_time_sales_v2_compute(symbol, doc.c_str()));
}

// std::to_string writes a double with six decimals, so 10.25 becomes 10.250000 and anything finer
// is lost. The side is pasted in unescaped and must hold no quotes or backslashes.
std::string print(int64_t ts, double price, uint32_t size, const std::string& side) {
    return "{\"ts\":" + std::to_string(ts) + ",\"p\":" + std::to_string(price) + ",\"s\":" + std::to_string(size) +
           ",\"side\":\"" + side + "\"}";
}

// The extra text is placed after the prints as raw JSON members, without a leading comma. Passing
// "symbol":null this way lets a case tell a null member from a missing one.
std::string tapeDoc(const std::vector<std::string>& prints, const std::string& extra = "") {
    std::string doc = "{\"prints\":[";
    for (std::size_t i = 0; i < prints.size(); ++i) doc += (i ? "," : "") + prints[i];
    doc += "]";
    if (!extra.empty()) doc += "," + extra;
    return doc + "}";
}

TEST(TimeSalesV2Test, SummarisesBuySellAndNeither) {
    const Tape r = computeTape(tapeDoc({print(1000, 10.5, 5, "B"), print(2000, 10.25, 2, "S"), print(3000, 10.75, 4, "?")}));
    ASSERT_NE(r, nullptr) << veltrane_last_error();
    // Buys add and sells subtract: 5 - 2 = 3. The "?" print of size 4 leaves the delta alone but
    // counts in the total, 5 + 2 + 4 = 11, and its price sets the high.
    EXPECT_EQ(r->net_delta, 3);
    EXPECT_EQ(r->total_size, 11);
    EXPECT_EQ(r->price_low, 10.25);
    EXPECT_EQ(r->price_high, 10.75);
}

// The times run backwards and the last two prints are identical, so sorting by time or dropping
// duplicates would both fail here.
TEST(TimeSalesV2Test, KeepsEveryPrintInDocumentOrder) {
    const Tape r = computeTape(tapeDoc({print(3000, 2, 7, "S"), print(1000, 1, 9, "B"), print(1000, 1, 9, "B")}));
    ASSERT_NE(r, nullptr) << veltrane_last_error();
    ASSERT_EQ(r->print_count, 3u);
    EXPECT_EQ(r->prints[0].ts, 3000);
    EXPECT_EQ(r->prints[0].price, 2);
    EXPECT_EQ(r->prints[0].size, 7u);
    EXPECT_EQ(r->prints[0].side, TIME_SALES_V2_SELL);
    EXPECT_EQ(r->prints[1].ts, 1000);
    EXPECT_EQ(r->prints[2].ts, 1000);
    EXPECT_EQ(r->prints[2].side, TIME_SALES_V2_BUY);
}

struct SideCase {
    const char* name;
    const char* text;
    uint8_t side;
    double netDelta;  // of one print of size 7
};

class TimeSalesV2SideTest : public ::testing::TestWithParam<SideCase> {};

// Accepts the single letters in either case and the words in lower, upper and title case. Other
// spellings count as neither, so "sELL" and " buy" are kept as prints with a delta of 0 while
// their size still adds to the total.
TEST_P(TimeSalesV2SideTest, ClassifiesSideTextByteForByte) {
    const SideCase& c = GetParam();
    const Tape r = computeTape(tapeDoc({print(1, 100, 7, c.text)}));
    ASSERT_NE(r, nullptr) << veltrane_last_error();
    EXPECT_EQ(r->prints[0].side, c.side);
    EXPECT_EQ(r->net_delta, c.netDelta);
    EXPECT_EQ(r->total_size, 7);
}

// The case name becomes part of the test name, so within a table it has to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimeSalesV2SideTest,
    ::testing::Values(SideCase{"UpperB", "B", TIME_SALES_V2_BUY, 7}, SideCase{"LowerB", "b", TIME_SALES_V2_BUY, 7},
                      SideCase{"LowerBuy", "buy", TIME_SALES_V2_BUY, 7}, SideCase{"UpperBuy", "BUY", TIME_SALES_V2_BUY, 7},
                      SideCase{"TitleBuy", "Buy", TIME_SALES_V2_BUY, 7}, SideCase{"UpperS", "S", TIME_SALES_V2_SELL, -7},
                      SideCase{"LowerS", "s", TIME_SALES_V2_SELL, -7}, SideCase{"LowerSell", "sell", TIME_SALES_V2_SELL, -7},
                      SideCase{"UpperSell", "SELL", TIME_SALES_V2_SELL, -7},
                      SideCase{"TitleSell", "Sell", TIME_SALES_V2_SELL, -7},
                      SideCase{"MixedCaseSell", "sELL", TIME_SALES_V2_NEITHER, 0},
                      SideCase{"Bid", "bid", TIME_SALES_V2_NEITHER, 0},
                      SideCase{"LeadingSpaceBuy", " buy", TIME_SALES_V2_NEITHER, 0},
                      SideCase{"TrailingSpaceSell", "S ", TIME_SALES_V2_NEITHER, 0},
                      SideCase{"Empty", "", TIME_SALES_V2_NEITHER, 0}),
    [](const auto& info) { return info.param.name; });

// Size and side may be left out and then read as 0 and neither. An explicit null side is
// different: it fails the parse, as the failure table shows.
TEST(TimeSalesV2Test, MissingSideIsNeither) {
    const Tape r = computeTape(R"({"prints":[{"ts":5,"p":1.5}]})");
    ASSERT_NE(r, nullptr) << veltrane_last_error();
    EXPECT_EQ(r->prints[0].size, 0u);
    EXPECT_EQ(r->prints[0].side, TIME_SALES_V2_NEITHER);
}

struct RangeCase {
    const char* name;
    std::vector<double> prices;
    double low;
    double high;
};

class TimeSalesV2RangeTest : public ::testing::TestWithParam<RangeCase> {};

// Prices at or below zero stay in the tape but not in the range. For -4, 12, 0 and 11 the range is
// 11 to 12, yet the count is 4 and the total size 4 times 3. With no positive price, both ends are
// 0.
TEST_P(TimeSalesV2RangeTest, RangesOverPositivePricesOnly) {
    const RangeCase& c = GetParam();
    std::vector<std::string> prints;
    for (const double p : c.prices) prints.push_back(print(1, p, 3, "B"));
    const Tape r = computeTape(tapeDoc(prints));
    ASSERT_NE(r, nullptr) << veltrane_last_error();
    EXPECT_EQ(r->price_low, c.low);
    EXPECT_EQ(r->price_high, c.high);
    EXPECT_EQ(r->print_count, c.prices.size());
    EXPECT_EQ(r->total_size, 3.0 * c.prices.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimeSalesV2RangeTest,
    ::testing::Values(RangeCase{"OnePrint", {101.25}, 101.25, 101.25},
                      RangeCase{"AllZero", {0, 0}, 0, 0},
                      RangeCase{"NegativeKeptButNotRanged", {-4, 12, 0, 11}, 11, 12},
                      RangeCase{"OnlyNegative", {-1}, 0, 0},
                      RangeCase{"Unordered", {5, 9, 1, 7}, 1, 9}),
    [](const auto& info) { return info.param.name; });

struct TapeLabelCase {
    const char* name;
    std::string doc;
    const char* symbol;
};

class TimeSalesV2LabelTest : public ::testing::TestWithParam<TapeLabelCase> {};

// The argument "ES" is used when the document's symbol is missing or null. An empty symbol counts
// as given, so the label is then empty and does not fall back.
TEST_P(TimeSalesV2LabelTest, LabelsWithDocumentSymbolElseArgument) {
    const Tape r = computeTape(GetParam().doc, "ES");
    ASSERT_NE(r, nullptr) << veltrane_last_error();
    EXPECT_STREQ(r->symbol, GetParam().symbol);
}

// The last case gives the whole document as an array, where position replaces the member names:
// the symbol first, then the list of prints.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimeSalesV2LabelTest,
    ::testing::Values(TapeLabelCase{"Missing", tapeDoc({print(1, 1, 1, "B")}), "ES"},
                      TapeLabelCase{"Null", tapeDoc({print(1, 1, 1, "B")}, R"("symbol":null)"), "ES"},
                      TapeLabelCase{"EmptyIsPresent", tapeDoc({print(1, 1, 1, "B")}, R"("symbol":"")"), ""},
                      TapeLabelCase{"Given", tapeDoc({print(1, 1, 1, "B")}, R"("symbol":"NQH6")"), "NQH6"},
                      TapeLabelCase{"NullWithArrayPrint", R"({"symbol":null,"prints":[[1700000000000,5001.25,2,"B"]]})",
                                "ES"},
                      TapeLabelCase{"RootAsArray", R"(["CL",[[1,70.5,1,"S"]]])", "CL"}),
    [](const auto& info) { return info.param.name; });

// In an array the fields go by position: time, price, size, side. The time is in the 1.7 trillion
// range, so a 32-bit field would not hold it.
TEST(TimeSalesV2Test, ReadsArrayShapedPrint) {
    const Tape r = computeTape(R"({"symbol":null,"prints":[[1700000000000,5001.25,2,"B"]]})");
    ASSERT_NE(r, nullptr) << veltrane_last_error();
    EXPECT_EQ(r->prints[0].ts, 1700000000000);
    EXPECT_EQ(r->prints[0].price, 5001.25);
    EXPECT_EQ(r->prints[0].size, 2u);
    EXPECT_EQ(r->prints[0].side, TIME_SALES_V2_BUY);
}

// Members the reader does not know are passed over at any depth, both before and after the prints.
// The one print has no price, and its sell size of 4 gives the delta of -4.
TEST(TimeSalesV2Test, SkipsUnknownNestedMembers) {
    const Tape r = computeTape(R"({"meta":{"a":[[{"b":[]}],{"c":null}]},"prints":[{"ts":1,"s":4,"side":"S"}],"x":[1,[2]]})");
    ASSERT_NE(r, nullptr) << veltrane_last_error();
    EXPECT_EQ(r->net_delta, -4);
}

// Symbol, then document, then parse, then emptiness.
struct TapeFailureCase {
    const char* name;
    const char* symbol;
    const char* doc;
    // Compared as a prefix, so whatever follows in a parse message is not checked.
    std::string errorStart;
};

class TimeSalesV2FailureTest : public ::testing::TestWithParam<TapeFailureCase> {};

TEST_P(TimeSalesV2FailureTest, ReturnsNullWithReason) {
    const TapeFailureCase& c = GetParam();
    // Calls the C function directly because some cases pass a null symbol or document.
    const Tape r(veltrane_time_sales_v2_compute(c.symbol, c.doc));
    EXPECT_EQ(r, nullptr);
    EXPECT_THAT(veltrane_last_error(), StartsWith(c.errorStart));
}

const std::string kTapeSymbolBad = "time_sales_v2: symbol pointer is null or not UTF-8";
const std::string kTapeJsonBad = "time_sales_v2: tape_json pointer is null or not UTF-8";
const std::string kTapeParse = "time_sales_v2: JSON parse failed: ";
const std::string kTapeEmpty = "time_sales_v2: tape has zero prints";

// Several cases break two rules at once to pin the order of checks: both pointers null reports the
// symbol, and an unclosed object with empty prints reports the parse. The size limit is tested one
// past the largest 32-bit value, 4294967295, and 1.0 is refused although it is whole. The escaped
// NUL is valid JSON, so it gets through the parse and fails later, as a C string would end there.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimeSalesV2FailureTest,
    ::testing::Values(
        TapeFailureCase{"NullSymbolBeforeNullDocument", nullptr, nullptr, kTapeSymbolBad},
        TapeFailureCase{"SymbolNotUtf8", "E\xc0\xafS", "{}", kTapeSymbolBad},
        TapeFailureCase{"NullDocument", "ES", nullptr, kTapeJsonBad},
        TapeFailureCase{"DocumentNotUtf8", "ES", "{\"symbol\":\"\xed\xa0\x80\"}", kTapeJsonBad},
        TapeFailureCase{"ParseBeforeEmptiness", "ES", "{\"prints\":[]", kTapeParse + "EOF while parsing an object"},
        TapeFailureCase{"EmptyObject", "ES", "{}", kTapeEmpty},
        TapeFailureCase{"EmptyPrints", "ES", R"({"symbol":"ES","prints":[]})", kTapeEmpty},
        TapeFailureCase{"EmptyRootArray", "ES", "[]", kTapeEmpty},
        TapeFailureCase{"FractionalSize", "ES", R"({"prints":[{"s":1.0}]})",
                    kTapeParse + "invalid type: floating point `1`, expected u32"},
        TapeFailureCase{"NegativeSize", "ES", R"({"prints":[{"s":-1}]})", kTapeParse + "invalid value: integer `-1`, expected u32"},
        TapeFailureCase{"SizeAboveU32", "ES", R"({"prints":[{"s":4294967296}]})",
                    kTapeParse + "invalid value: integer `4294967296`, expected u32"},
        TapeFailureCase{"FractionalTime", "ES", R"({"prints":[{"ts":1700000000000.5}]})",
                    kTapeParse + "invalid type: floating point `1700000000000.5`, expected i64"},
        TapeFailureCase{"NullSide", "ES", R"({"prints":[{"side":null}]})", kTapeParse + "invalid type: null, expected a string"},
        TapeFailureCase{"SideTwice", "ES", R"({"prints":[{"side":"B","side":"B"}]})", kTapeParse + "duplicate field `side`"},
        TapeFailureCase{"PrintsNotList", "ES", R"({"prints":{}})", kTapeParse + "invalid type: map, expected a sequence"},
        TapeFailureCase{"PrintNotRecord", "ES", R"({"prints":["B"]})",
                    kTapeParse + "invalid type: string \"B\", expected struct TapeJsonPrint"},
        TapeFailureCase{"PrintArrayTooLong", "ES", R"({"prints":[[1,2,3,"B",5]]})", kTapeParse + "trailing characters"},
        TapeFailureCase{"RootArrayTooLong", "ES", R"(["ES",[[1,2,3,"B"]],1])", kTapeParse + "trailing characters"},
        TapeFailureCase{"InteriorNulInSymbol", "ES", R"({"symbol":"E\u0000S","prints":[{"s":1}]})",
                    "time_sales_v2: symbol contains an interior NUL byte"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
