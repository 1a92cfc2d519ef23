#include "veltrane/scanner_v2.h"

#include "Guard.h"

#include "FixedTextBytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using ScannerPtr = std::unique_ptr<ScannerV2Result, decltype(&veltrane_scanner_v2_free)>;

ScannerPtr computeScanner(const char* json) { return {veltrane_scanner_v2_compute(json), &veltrane_scanner_v2_free}; }
ScannerPtr computeScanner(const std::string& json) { return computeScanner(json.c_str()); }

using veltrane::testing::bytesOf;
using veltrane::testing::padded;

// {"scanner":[{<row 1>},{<row 2>},...]}
std::string scannerDoc(const std::vector<std::string>& rowMembers) {
    std::string json = R"({"scanner":[)";
    for (std::size_t i = 0; i < rowMembers.size(); ++i) json += (i ? ",{" : "{") + rowMembers[i] + "}";
    return json + "]}";
}

TEST(ScannerV2Test, CopiesRowsInDocumentOrder) {
    const auto result = computeScanner(scannerDoc({
        R"("symbol":"NVDA","sector":"Semis","last":121.5,"change_abs":-2.25,"change_pct":-1.8,
           "volume":1.5e6,"atr_pct":3.1,"rsi":44.5,"gap_pct":0.4,"updated_ms":1700000000123)",
        R"("symbol":"AAPL","sector":"Tech","last":190)",
    }));
    ASSERT_NE(result, nullptr) << veltrane_last_error();
    ASSERT_EQ(result->row_count, 2u);

    const ScannerV2Row& nvda = result->rows[0];
    EXPECT_EQ(bytesOf(nvda.symbol), padded("NVDA", 16));
    EXPECT_EQ(bytesOf(nvda.sector), padded("Semis", 12));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(nvda.reserved), 4), std::string(4, '\0'));
    EXPECT_EQ(nvda.last, 121.5);
    EXPECT_EQ(nvda.change_abs, -2.25);
    EXPECT_EQ(nvda.change_pct, -1.8);
    EXPECT_EQ(nvda.volume, 1500000.0);
    EXPECT_EQ(nvda.atr_pct, 3.1);
    EXPECT_EQ(nvda.rsi, 44.5);
    EXPECT_EQ(nvda.gap_pct, 0.4);
    EXPECT_EQ(nvda.updated_ms, 1700000000123);

    const ScannerV2Row& aapl = result->rows[1];
    EXPECT_EQ(bytesOf(aapl.symbol), padded("AAPL", 16));
    EXPECT_EQ(aapl.last, 190.0);
    EXPECT_EQ(aapl.change_pct, 0.0);
    EXPECT_EQ(aapl.updated_ms, 0);
}

TEST(ScannerV2Test, CountsBreadth) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        uint64_t up, down, oversold, overbought;
    };
    const std::vector<Case> cases = {
        {"zero change counts as up",
         {R"("change_pct":1.2)", R"("change_pct":0)", R"("change_pct":-0.5)"}, 2, 1, 0, 0},
        {"rsi bounds are inclusive",
         {R"("rsi":30)", R"("rsi":30.01)", R"("rsi":69.99)", R"("rsi":70)"}, 4, 0, 1, 1},
        {"rsi of zero or below is no reading",
         {R"("rsi":0)", R"("rsi":-5)", R"("symbol":"X")"}, 3, 0, 0, 0},
        {"tiny positive rsi is oversold", {R"("rsi":0.01,"change_pct":-3)"}, 0, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = computeScanner(scannerDoc(c.rows));
        ASSERT_NE(result, nullptr) << veltrane_last_error();
        EXPECT_EQ(result->row_count, c.rows.size());
        EXPECT_EQ(result->up, c.up);
        EXPECT_EQ(result->down, c.down);
        EXPECT_EQ(result->oversold, c.oversold);
        EXPECT_EQ(result->overbought, c.overbought);
    }
}

TEST(ScannerV2Test, TextsAreCutByBytesToLeaveATerminator) {
    const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
    const auto result = computeScanner(scannerDoc({
        R"("symbol":")" + twenty + R"(","sector":"Industrials")",
        R"("symbol":"BRK.B","sector":"Technologies")",
    }));
    ASSERT_NE(result, nullptr) << veltrane_last_error();

    EXPECT_EQ(bytesOf(result->rows[0].symbol), padded(twenty.substr(0, 15), 16));
    EXPECT_EQ(bytesOf(result->rows[0].sector), padded("Industrials", 12));  // 11 bytes fit whole
    EXPECT_EQ(bytesOf(result->rows[1].symbol), padded("BRK.B", 16));
    EXPECT_EQ(bytesOf(result->rows[1].sector), padded("Technologie", 12));
}

TEST(ScannerV2Test, EmptyListsGiveAnEmptyResult) {
    for (const char* json : {"{}", "[]", R"({"scanner":[]})", R"({"other":[1,{"deep":[]}]})"}) {
        SCOPED_TRACE(json);
        const auto result = computeScanner(json);
        ASSERT_NE(result, nullptr) << veltrane_last_error();
        EXPECT_EQ(result->row_count, 0u);
        EXPECT_EQ(result->up + result->down + result->oversold + result->overbought, 0u);
    }
}

TEST(ScannerV2Test, RefusalsReturnNullWithTheirReason) {
    struct Case {
        const char* name;
        const char* json;
        std::string error;
    };
    const std::string badText = "scanner_v2: scanner_json pointer is null or not UTF-8";
    const std::vector<Case> cases = {
        {"null document", nullptr, badText},
        {"not UTF-8", "{\"scanner\":[{\"symbol\":\"\xC3\"}]}", badText},
        {"scanner null", R"({"scanner":null})",
         "scanner_v2: JSON parse failed: invalid type: null, expected a sequence at line 1 column 15"},
        {"symbol given twice", R"({"scanner":[{"symbol":"A","symbol":"A"}]})",
         "scanner_v2: JSON parse failed: duplicate field `symbol` at line 1 column 34"},
        {"figure as text", R"({"scanner":[{"last":"101.5"}]})",
         "scanner_v2: JSON parse failed: invalid type: string \"101.5\", expected f64 at line 1 column 27"},
        {"fractional time", R"({"scanner":[{"updated_ms":1.5}]})",
         "scanner_v2: JSON parse failed: invalid type: floating point `1.5`, expected i64 at line 1 column 29"},
        {"second document", "{} {}", "scanner_v2: JSON parse failed: trailing characters at line 1 column 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        veltrane::ffi::setLastError("before");
        EXPECT_EQ(computeScanner(c.json), nullptr);
        EXPECT_EQ(std::string(veltrane_last_error()), c.error);
    }
}

}  // namespace
