/*
 * Feeds JSON chain documents to the options chain computation and checks the rows, figures and
 * labels it returns, or the reason it gives for refusing. Small builders assemble the documents,
 * and an owning pointer releases each result through the library. Most rules are tables of named
 * cases run by one parameterized test each. A null result means failure, with its reason in the
 * last error, which is why tests expecting success print that text when they get null.
 */
#include "veltrane/options_chain_v2.h"

#include "options_chain_v2/ChainMath.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Results must go back through the library's own release function, so the default delete would be
// wrong here. It is not called for a null result.
struct ChainFree {
    void operator()(OptionsChainV2Result* r) const { veltrane_options_chain_v2_free(r); }
};
using Chain = std::unique_ptr<OptionsChainV2Result, ChainFree>;

// The document may be a temporary that is gone before the result is read, so the tests rely on the
// result keeping its own data.
Chain computeChain(const std::string& doc, const char* symbol = "SPX") {
    return Chain(veltrane_options_chain_v2_compute(symbol, doc.c_str()));
}

// std::to_string writes six decimals, so 102.5 becomes 102.500000 and finer values would be
// rounded. An implied volatility left at 0 counts as not quoted.
std::string entry(double strike, double callIv = 0, double putIv = 0) {
    return "{\"strike\":" + std::to_string(strike) + ",\"call_iv\":" + std::to_string(callIv) +
           ",\"put_iv\":" + std::to_string(putIv) + "}";
}

// A chain document with the given entries and any further root members.
std::string chainDoc(const std::vector<std::string>& entries, const std::string& extra = "") {
    std::string doc = "{\"entries\":[";
    for (std::size_t i = 0; i < entries.size(); ++i) doc += (i ? "," : "") + entries[i];
    doc += "]";
    // The extra text comes without a leading comma. Adding one for empty text would leave a
    // trailing comma and make the document invalid JSON.
    if (!extra.empty()) doc += "," + extra;
    return doc + "}";
}

// Keeps the order of the rows, so comparing the list checks the sorting as well as the values.
std::vector<double> strikesOf(const OptionsChainV2Result& r) {
    std::vector<double> strikes;
    for (uint64_t i = 0; i < r.row_count; ++i) strikes.push_back(r.rows[i].strike);
    return strikes;
}

TEST(OptionsChainV2Test, SortsStrikesAscending) {
    const Chain r = computeChain(chainDoc({entry(110), entry(100), entry(105)}));
    ASSERT_NE(r, nullptr) << veltrane_last_error();
    EXPECT_EQ(strikesOf(*r), (std::vector<double>{100, 105, 110}));
}

TEST(OptionsChainV2Test, EqualStrikesKeepDocumentOrder) {
    // The bids number the entries 1 to 4 in document order. The strikes 105, 100, 105, 100 must
    // therefore come out as bids 2, 4, 1, 3; an unstable sort could swap the equal ones.
    const Chain r = computeChain(chainDoc({
        R"({"strike":105,"call_bid":1})", R"({"strike":100,"call_bid":2})",
        R"({"strike":105,"call_bid":3})", R"({"strike":100,"call_bid":4})"}));
    ASSERT_NE(r, nullptr) << veltrane_last_error();
    std::vector<double> bids;
    for (uint64_t i = 0; i < r->row_count; ++i) bids.push_back(r->rows[i].call_bid);
    EXPECT_EQ(bids, (std::vector<double>{2, 4, 1, 3}));
}

// Each value is distinct, so a field copied into the wrong slot shows.
TEST(OptionsChainV2Test, RowPlacesEveryEntryField) {
    const Chain r = computeChain(chainDoc({R"({
        "strike":100, "call_bid":1, "call_ask":2, "call_last":3, "call_volume":4, "call_oi":5,
        "call_iv":6, "call_delta":7, "call_gamma":8, "call_theta":9, "call_vega":10,
        "put_bid":11, "put_ask":12, "put_last":13, "put_volume":14, "put_oi":15,
        "put_iv":16, "put_delta":17, "put_gamma":18, "put_theta":19, "put_vega":20})"}));
    ASSERT_NE(r, nullptr) << veltrane_last_error();
    // Fatal on a mismatch, because the first row is read right after it.
    ASSERT_EQ(r->row_count, 1u);
    const OptionsChainV2Row& row = r->rows[0];
    EXPECT_EQ(row.strike, 100);
    EXPECT_EQ(row.call_bid, 1);
    EXPECT_EQ(row.call_ask, 2);
    EXPECT_EQ(row.call_last, 3);
    EXPECT_EQ(row.call_volume, 4u);
    EXPECT_EQ(row.call_oi, 5u);
    EXPECT_EQ(row.call_iv, 6);
    EXPECT_EQ(row.call_delta, 7);
    EXPECT_EQ(row.call_gamma, 8);
    EXPECT_EQ(row.call_theta, 9);
    EXPECT_EQ(row.call_vega, 10);
    EXPECT_EQ(row.put_bid, 11);
    EXPECT_EQ(row.put_ask, 12);
    EXPECT_EQ(row.put_last, 13);
    EXPECT_EQ(row.put_volume, 14u);
    EXPECT_EQ(row.put_oi, 15u);
    EXPECT_EQ(row.put_iv, 16);
    EXPECT_EQ(row.put_delta, 17);
    EXPECT_EQ(row.put_gamma, 18);
    EXPECT_EQ(row.put_theta, 19);
    EXPECT_EQ(row.put_vega, 20);
}

TEST(OptionsChainV2Test, CarriesDocumentFigures) {
    const Chain r = computeChain(chainDoc({entry(100)}, R"("underlying_price":101.5,"last_updated_ms":1737072000123)"));
    ASSERT_NE(r, nullptr) << veltrane_last_error();
    EXPECT_EQ(r->underlying_price, 101.5);
    EXPECT_EQ(r->last_updated_ms, 1737072000123);
}

struct AtmCase {
    // Becomes part of the test's name through the lambda at the end of the table, so it must be
    // unique in its suite and hold just letters and digits. The other case types follow the same
    // rule.
    const char* name;
    std::vector<std::string> entries;
    std::string extra;
    double atmIv;
};

class OptionsChainV2AtmTest : public ::testing::TestWithParam<AtmCase> {};

TEST_P(OptionsChainV2AtmTest, PicksNearestStrikeVolatility) {
    const AtmCase& c = GetParam();
    const Chain r = computeChain(chainDoc(c.entries, c.extra));
    ASSERT_NE(r, nullptr) << veltrane_last_error();
    EXPECT_DOUBLE_EQ(r->atm_iv, c.atmIv);
    // A missing price or volatility zeroes the figure but must not drop any rows.
    EXPECT_EQ(r->row_count, c.entries.size());
}

// The strike nearest to the price supplies the figure: the mean of both sides if both are above
// zero, (20 + 22) / 2 = 21, else the one that is. At 102.5 the strikes 100 and 105 are equally far
// and the lower wins, even when listed second. At 104 the distances are 4 and 1, so 105 wins.
// Without a positive price the figure is 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionsChainV2AtmTest,
    ::testing::Values(
        AtmCase{"BothSidesAveraged", {entry(90, 5, 5), entry(100, 20, 22)}, R"("underlying_price":100)", 21},
        AtmCase{"PutZeroTakesCall", {entry(100, 20, 0)}, R"("underlying_price":100)", 20},
        AtmCase{"CallZeroTakesPut", {entry(100, 0, 22)}, R"("underlying_price":100)", 22},
        AtmCase{"NeitherQuoted", {entry(100, 0, 0)}, R"("underlying_price":100)", 0},
        AtmCase{"NegativeIvIsNotQuoted", {entry(100, -3, 22)}, R"("underlying_price":100)", 22},
        AtmCase{"TieTakesLowerStrike", {entry(105, 30, 30), entry(100, 10, 10)}, R"("underlying_price":102.5)", 10},
        AtmCase{"NearestAboveWins", {entry(100, 10, 10), entry(105, 30, 30)}, R"("underlying_price":104)", 30},
        AtmCase{"PriceMissing", {entry(100, 20, 22)}, "", 0},
        AtmCase{"PriceZero", {entry(100, 20, 22)}, R"("underlying_price":0)", 0},
        AtmCase{"PriceNegative", {entry(100, 20, 22)}, R"("underlying_price":-5)", 0}),
    [](const auto& info) { return info.param.name; });

struct ExpiryTextCase {
    const char* name;
    const char* text;
    int64_t unixSeconds;
};

class OptionsChainV2ExpiryTextTest : public ::testing::TestWithParam<ExpiryTextCase> {};

// Unreadable text gives 0, the same value as 1970-01-01, so a caller cannot tell the two apart by
// the result.
TEST_P(OptionsChainV2ExpiryTextTest, ParsesYearMonthDay) {
    EXPECT_EQ(veltrane::ffi::expiryUnixSeconds(GetParam().text), GetParam().unixSeconds);
}

// The text must be ten bytes with dashes in place, a month from 1 to 12 and a day from 1 to 31.
// The day is not checked against its month: 2025-02-30 runs on to 2 March, nine days after 21
// February, so 1740096000 + 9 * 86400 = 1740873600. A plus sign may take a digit's place, so +2
// reads as 2, and a year may also carry a minus.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionsChainV2ExpiryTextTest,
    ::testing::Values(
        ExpiryTextCase{"Plain", "2025-02-21", 1740096000},
        ExpiryTextCase{"Epoch", "1970-01-01", 0},
        ExpiryTextCase{"BeforeEpoch", "1969-12-31", -86400},
        ExpiryTextCase{"LeapDay", "2024-02-29", 1709164800},
        ExpiryTextCase{"DayPastMonthEndRunsOn", "2025-02-30", 1740873600},
        ExpiryTextCase{"LeapFebruaryRunsOn", "2024-02-31", 1709337600},
        ExpiryTextCase{"PlusSignedMonthAndDay", "2025-+2-21", 1740096000},
        ExpiryTextCase{"PlusSignedYear", "+025-06-01", -61365168000},
        ExpiryTextCase{"MinusSignedYear", "-001-01-01", -62198755200},
        ExpiryTextCase{"LastDayOfLastYear", "9999-12-31", 253402214400},
        ExpiryTextCase{"NineBytes", "2025-1-17", 0},
        ExpiryTextCase{"ElevenBytes", "2025-01-170", 0},
        ExpiryTextCase{"SlashSeparators", "2025/01/17", 0},
        ExpiryTextCase{"LetterInYear", "20x5-01-17", 0},
        ExpiryTextCase{"SpaceInDay", "2025-01- 7", 0},
        ExpiryTextCase{"MinusSignedMonth", "2025--1-17", 0},
        ExpiryTextCase{"MonthZero", "2025-00-17", 0},
        ExpiryTextCase{"MonthThirteen", "2025-13-17", 0},
        ExpiryTextCase{"DayZero", "2025-01-00", 0},
        ExpiryTextCase{"DayThirtyTwo", "2025-01-32", 0},
        ExpiryTextCase{"Empty", "", 0}),
    [](const auto& info) { return info.param.name; });

struct SelectedExpiryCase {
    const char* name;
    std::string extra;
    int64_t unixSeconds;
};

class OptionsChainV2SelectedExpiryTest : public ::testing::TestWithParam<SelectedExpiryCase> {};

TEST_P(OptionsChainV2SelectedExpiryTest, ResolvesSelectedIndex) {
    const Chain r = computeChain(chainDoc({entry(100)}, GetParam().extra));
    // A bad index or date still yields a chain; just the expiry falls back to 0.
    ASSERT_NE(r, nullptr) << veltrane_last_error();
    EXPECT_EQ(r->expiry_unix_s, GetParam().unixSeconds);
}

// Holds a complete member without a trailing comma, so cases that add a selected index start their
// text with one. They wrap it in std::string because two C strings cannot be joined with a plus.
constexpr const char* kTwoExpiries = R"("expiries":["2025-01-17","2025-02-21"])";

// The index counts from 0 and defaults to 0, so index 1 picks 2025-02-21 and a missing index picks
// 2025-01-17. Out-of-range indexes are not clamped to the nearest date.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionsChainV2SelectedExpiryTest,
    ::testing::Values(
        SelectedExpiryCase{"Second", std::string(kTwoExpiries) + R"(,"selected_expiry":1)", 1740096000},
        SelectedExpiryCase{"MissingTakesFirst", kTwoExpiries, 1737072000},
        SelectedExpiryCase{"PastTheEnd", std::string(kTwoExpiries) + R"(,"selected_expiry":5)", 0},
        SelectedExpiryCase{"Negative", std::string(kTwoExpiries) + R"(,"selected_expiry":-1)", 0},
        SelectedExpiryCase{"NoExpiries", "", 0},
        SelectedExpiryCase{"UnreadableText", R"("expiries":["2025-1-17"])", 0}),
    [](const auto& info) { return info.param.name; });

struct ChainLabelCase {
    const char* name;
    std::string extra;
    const char* underlying;
};

class OptionsChainV2LabelTest : public ::testing::TestWithParam<ChainLabelCase> {};

TEST_P(OptionsChainV2LabelTest, LabelsWithDocumentUnderlyingElseSymbol) {
    const Chain r = computeChain(chainDoc({entry(100)}, GetParam().extra), "SPX");
    ASSERT_NE(r, nullptr) << veltrane_last_error();
    EXPECT_STREQ(r->underlying, GetParam().underlying);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OptionsChainV2LabelTest,
    ::testing::Values(
        ChainLabelCase{"Missing", "", "SPX"},
        ChainLabelCase{"Null", R"("underlying":null)", "SPX"},
        ChainLabelCase{"EmptyIsPresent", R"("underlying":"")", ""},
        ChainLabelCase{"Given", R"("underlying":"SPXW")", "SPXW"},
        ChainLabelCase{"EscapedText", R"("underlying":"\u00c9X")", "\xc3\x89X"}),
    [](const auto& info) { return info.param.name; });

// The broker clients' option-chain events carry these shapes.
struct ShapeCase {
    const char* name;
    std::string doc;
    std::vector<double> strikes;
};

class OptionsChainV2ShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(OptionsChainV2ShapeTest, ReadsAcceptedShapes) {
    const Chain r = computeChain(GetParam().doc);
    ASSERT_NE(r, nullptr) << veltrane_last_error();
    // The strikes come back in ascending order, so the expected lists are sorted even where the
    // document is not.
    EXPECT_EQ(strikesOf(*r), GetParam().strikes);
}

// Records may be objects or arrays. An array fills fields by position, strike first, and may stop
// early, so [100] is a full entry with the rest at their defaults. Unknown members are skipped at
// any depth shown here, and whitespace around the root is allowed.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionsChainV2ShapeTest,
    ::testing::Values(
        ShapeCase{"DataStateIgnored", R"({"data_state":"live","entries":[{"strike":100}]})", {100}},
        ShapeCase{"UnknownNestedValueSkipped", R"({"x":{"y":[[{}],[1,{"z":null}]]},"entries":[{"strike":100}]})", {100}},
        ShapeCase{"EntryAsArray", R"({"entries":[[105,1,2,3,4,5],[100]]})", {100, 105}},
        ShapeCase{"RootAsArray", R"(["SPX",100.5,[{"strike":110},{"strike":100}],["2025-01-17"],0,17])", {100, 110}},
        ShapeCase{"IntegerCountReads", R"({"entries":[{"strike":100,"call_oi":12}]})", {100}},
        ShapeCase{"SurroundingWhitespace", " \t\r\n{\"entries\":[{\"strike\":100}]}\n ", {100}}),
    [](const auto& info) { return info.param.name; });

TEST(OptionsChainV2Test, RootArrayFillsFieldsInOrder) {
    // The positions are underlying, price, entries, expiries, selected index and update time.
    // Index 1 selects the second date, and the entry has no put volatility, so the call's 30
    // stands alone.
    const Chain r = computeChain(R"(["QQQ",450.25,[{"strike":450,"call_iv":30}],["2025-01-17","2025-02-21"],1,17])");
    ASSERT_NE(r, nullptr) << veltrane_last_error();
    EXPECT_STREQ(r->underlying, "QQQ");
    EXPECT_EQ(r->underlying_price, 450.25);
    EXPECT_EQ(r->atm_iv, 30);
    EXPECT_EQ(r->expiry_unix_s, 1740096000);
    EXPECT_EQ(r->last_updated_ms, 17);
}

// The checks run in a fixed order: symbol, document, parse, then emptiness.
struct ChainFailureCase {
    const char* name;
    const char* symbol;
    const char* doc;
    std::string errorStart;
};

class OptionsChainV2FailureTest : public ::testing::TestWithParam<ChainFailureCase> {};

TEST_P(OptionsChainV2FailureTest, ReturnsNullWithReason) {
    const ChainFailureCase& c = GetParam();
    // Calls the library directly because the helper takes a std::string, which cannot carry a null
    // document.
    const Chain r(veltrane_options_chain_v2_compute(c.symbol, c.doc));
    EXPECT_EQ(r, nullptr);
    // Compares the beginning alone, so cases need not spell out the line and column that may
    // follow the reason.
    EXPECT_THAT(veltrane_last_error(), StartsWith(c.errorStart));
}

// These texts are part of what is tested: rewording a message in the library means changing it
// here too.
const std::string kChainSymbolBad = "options_chain_v2: symbol pointer is null or not UTF-8";
const std::string kChainJsonBad = "options_chain_v2: chain_json pointer is null or not UTF-8";
const std::string kChainParse = "options_chain_v2: JSON parse failed: ";
const std::string kChainEmpty = "options_chain_v2: chain has zero strike entries";

// Cases with two faults pin the order: two null pointers report the symbol, and an empty chain
// followed by a second root reports the parse error. Counts must be written as non-negative
// integers, so 12.0 is refused although 12 reads. Arrays with more values than the record has
// fields fail, such as a root with seven values for six fields. The NUL inside the underlying is
// valid JSON and is refused later, when the label has to become a C string.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionsChainV2FailureTest,
    ::testing::Values(
        ChainFailureCase{"NullSymbolBeforeNullDocument", nullptr, nullptr, kChainSymbolBad},
        ChainFailureCase{"SymbolNotUtf8", "SP\xff", "{}", kChainSymbolBad},
        ChainFailureCase{"NullDocument", "SPX", nullptr, kChainJsonBad},
        ChainFailureCase{"DocumentNotUtf8", "SPX", "{\"underlying\":\"\xc3\"}", kChainJsonBad},
        ChainFailureCase{"ParseBeforeEmptiness", "SPX", "{\"entries\":[]} {}", kChainParse + "trailing characters at line 1"},
        ChainFailureCase{"EmptyObject", "SPX", "{}", kChainEmpty},
        ChainFailureCase{"EmptyEntries", "SPX", R"({"entries":[],"underlying_price":100})", kChainEmpty},
        ChainFailureCase{"EmptyDocument", "SPX", "", kChainParse + "EOF while parsing a value"},
        ChainFailureCase{"NullPrice", "SPX", R"({"underlying_price":null,"entries":[{"strike":1}]})",
                    kChainParse + "invalid type: null, expected f64"},
        ChainFailureCase{"NullEntries", "SPX", R"({"entries":null})", kChainParse + "invalid type: null, expected a sequence"},
        ChainFailureCase{"NullExpiry", "SPX", R"({"entries":[{"strike":1}],"expiries":[null]})",
                    kChainParse + "invalid type: null, expected a string"},
        ChainFailureCase{"FractionalCount", "SPX", R"({"entries":[{"strike":1,"call_oi":12.0}]})",
                    kChainParse + "invalid type: floating point `12`, expected u32"},
        ChainFailureCase{"NegativeCount", "SPX", R"({"entries":[{"strike":1,"call_volume":-1}]})",
                    kChainParse + "invalid value: integer `-1`, expected u32"},
        ChainFailureCase{"StrikeTwice", "SPX", R"({"entries":[{"strike":1,"strike":1}]})",
                    kChainParse + "duplicate field `strike`"},
        ChainFailureCase{"StringStrike", "SPX", R"({"entries":[{"strike":"100"}]})",
                    kChainParse + "invalid type: string \"100\", expected f64"},
        ChainFailureCase{"EntryNotRecord", "SPX", R"({"entries":[100]})",
                    kChainParse + "invalid type: integer `100`, expected struct ChainJsonEntry"},
        ChainFailureCase{"EntryArrayTooLong", "SPX", R"({"entries":[[1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]]})",
                    kChainParse + "trailing characters"},
        ChainFailureCase{"RootTooLong", "SPX", R"(["SPX",1,[{"strike":1}],[],0,0,0])", kChainParse + "trailing characters"},
        ChainFailureCase{"InteriorNulInUnderlying", "SPX", R"({"underlying":"A\u0000B","entries":[{"strike":1}]})",
                    "options_chain_v2: symbol contains an interior NUL byte"}),
    [](const auto& info) { return info.param.name; });

// A null release must not reach the tail; reaching it would crash here.
TEST(OptionsChainV2Test, FreeIgnoresNull) { veltrane_options_chain_v2_free(nullptr); }

}  // namespace
