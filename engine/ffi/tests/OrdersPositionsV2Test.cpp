/*
 * Checks the calls that turn an orders or positions JSON document into fixed-size rows with
 * totals. A test builds a document, runs it through the orders or positions wrapper, and compares
 * rows by index, since rows keep the order of the input. Words that are not listed and fields that
 * are missing fall back to defaults, while a wrong JSON type refuses the whole document with a
 * null result and a reason in veltrane_last_error. Both result types are released through the same
 * alerts free function, which is why the last test looks at the ownership data they carry.
 */
#include "veltrane/orders_v2.h"

#include "Guard.h"

#include "FixedTextBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Orders and positions have no free function of their own.
using OrdersPtr = std::unique_ptr<OrdersV2Result, decltype(&veltrane_alerts_v2_free)>;
using PositionsPtr = std::unique_ptr<PositionsV2Result, decltype(&veltrane_alerts_v2_free)>;

// The pointer form lets a null document reach the library, which a std::string could not express.
// The string form below serves documents put together at run time; that text may be gone once the
// call returns, so rows are read from their own byte arrays.
OrdersPtr orders(const char* json) { return {veltrane_orders_v2_compute(json), &veltrane_alerts_v2_free}; }
OrdersPtr orders(const std::string& json) { return orders(json.c_str()); }
PositionsPtr positions(const char* json) { return {veltrane_positions_v2_compute(json), &veltrane_alerts_v2_free}; }
PositionsPtr positions(const std::string& json) { return positions(json.c_str()); }

using veltrane::testing::bytesOf;
using veltrane::testing::padded;

// One input word and the code it must map to. The name appears only in failure messages, so tests
// that look at totals leave it empty.
struct WordCase {
    const char* name;
    std::string word;
    uint8_t code;
};

// {"<list>":[{"<key>":"<word>"},...]}, one row per case.
std::string docOfWords(const std::string& list, const std::string& key, const std::vector<WordCase>& cases) {
    // For the list "orders", the key "status" and the words FILLED and Filled, the result is
    // {"orders":[{"status":"FILLED"},{"status":"Filled"}]}. Row i of the result then belongs to
    // case i.
    std::string json = "{\"" + list + "\":[";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The comma goes before each row but the first. Words are inserted without escaping, so a
        // case must not contain a quote or a backslash.
        json += (i ? ",{\"" : "{\"") + key + "\":\"" + cases[i].word + "\"}";
    }
    return json + "]}";
}

struct Refusal {
    const char* name;
    // Kept as a plain pointer so that a case can pass null.
    const char* json;
    std::string error;
};

// Takes the call as a parameter so that orders and positions share the loop, although their
// results are different types. Whatever it returns must compare with nullptr.
template <class Compute>
void expectRefusals(const std::vector<Refusal>& cases, Compute compute) {
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        // Plants a known text first. Several cases expect the same message, and without this a
        // call that failed silently could pass on the text left by the case before it.
        veltrane::ffi::setLastError("before");
        EXPECT_EQ(compute(c.json), nullptr);
        EXPECT_EQ(std::string(veltrane_last_error()), c.error);
    }
}

// Words match by listed spelling, not by ignoring case: "Pending" is listed and "pending" is not.
// Whatever is not listed, including an empty word or one with a trailing space, becomes working,
// so an unfamiliar status leaves the order counted as live.
TEST(OrdersV2Test, MapsStatusWordsExactly) {
    const std::vector<WordCase> cases = {
        {"upper filled", "FILLED", ORDERS_V2_FILLED},
        {"capitalised filled", "Filled", ORDERS_V2_FILLED},
        {"american cancel", "CANCELED", ORDERS_V2_CANCELLED},
        {"british cancel", "cancelled", ORDERS_V2_CANCELLED},
        {"rejected", "Rejected", ORDERS_V2_REJECTED},
        {"partial", "Partial", ORDERS_V2_PARTIAL},
        {"partially filled", "PARTIALLY_FILLED", ORDERS_V2_PARTIAL},
        {"pending capitalised", "Pending", ORDERS_V2_PENDING_NEW},
        {"pending lower is not listed", "pending", ORDERS_V2_WORKING},
        {"pending new", "PendingNew", ORDERS_V2_PENDING_NEW},
        {"pending new lower is not listed", "pendingnew", ORDERS_V2_WORKING},
        {"cancel request", "CXL_REQ", ORDERS_V2_PENDING_CANCEL},
        {"pending cancel", "PendingCancel", ORDERS_V2_PENDING_CANCEL},
        {"replace request", "REPREQ", ORDERS_V2_PENDING_REPLACE},
        {"pending replace", "pending_replace", ORDERS_V2_PENDING_REPLACE},
        {"new", "NEW", ORDERS_V2_WORKING},
        {"empty", "", ORDERS_V2_WORKING},
        {"no trimming", "FILLED ", ORDERS_V2_WORKING},
    };
    const auto result = orders(docOfWords("orders", "status", cases));
    ASSERT_NE(result, nullptr) << veltrane_last_error();
    // Stops the test on a wrong count, as the loop below would otherwise read past the end of the
    // rows.
    ASSERT_EQ(result->row_count, cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(result->rows[i].status, cases[i].code) << cases[i].name;
}

TEST(OrdersV2Test, CountsWorkingFilledAndCancelled) {
    // Six rows that split into 1 filled, 2 cancelled and 3 working. Only the words matter here;
    // the names and codes stay unused.
    const auto result = orders(docOfWords("orders", "status", {
        {"", "FILLED", 0}, {"", "Cancelled", 0}, {"", "REJECTED", 0}, {"", "Partial", 0}, {"", "Working", 0},
        {"", "PendingCancel", 0},
    }));
    ASSERT_NE(result, nullptr) << veltrane_last_error();

    EXPECT_EQ(result->filled_count, 1u);
    EXPECT_EQ(result->cancelled_count, 2u);  // rejected counts as cancelled
    EXPECT_EQ(result->working_count, 3u);    // partial and pending are still working
}

TEST(OrdersV2Test, MapsSideTypeAndTimeInForceWords) {
    struct Table {
        const char* key;
        std::vector<WordCase> cases;
        // A member pointer tells the shared loop which row field to compare, so side, type and
        // time in force need no loops of their own.
        uint8_t OrdersV2Row::*field;
    };
    // Each table ends on its fallback: buy, limit and day. Odd casing such as "sELL" falls back
    // too and is read as a buy, and "GTC " with its trailing space is read as day.
    const std::vector<Table> tables = {
        {"side",
         {{"S", "S", ORDERS_V2_SELL}, {"lower sell", "sell", ORDERS_V2_SELL}, {"SS", "SS", ORDERS_V2_SELL_SHORT},
          {"lower short", "short", ORDERS_V2_SELL_SHORT}, {"short sell", "SHORT_SELL", ORDERS_V2_SELL_SHORT},
          {"capitalised buy", "Buy", ORDERS_V2_BUY}, {"empty", "", ORDERS_V2_BUY},
          {"unlisted casing", "sELL", ORDERS_V2_BUY}},
         &OrdersV2Row::side},
        {"type",
         {{"M", "M", ORDERS_V2_MARKET}, {"MKT", "MKT", ORDERS_V2_MARKET}, {"SL", "SL", ORDERS_V2_STOP_LIMIT},
          {"dashed stop limit", "STP-LMT", ORDERS_V2_STOP_LIMIT}, {"stop", "Stop", ORDERS_V2_STOP},
          {"LMT", "LMT", ORDERS_V2_LIMIT}, {"unlisted", "TRAIL", ORDERS_V2_LIMIT}, {"empty", "", ORDERS_V2_LIMIT}},
         &OrdersV2Row::order_type},
        {"tif",
         {{"GTC", "GTC", ORDERS_V2_GTC}, {"Ioc", "Ioc", ORDERS_V2_IOC}, {"fok", "fok", ORDERS_V2_FOK},
          {"Day", "Day", ORDERS_V2_DAY}, {"four bytes", "GTC ", ORDERS_V2_DAY}, {"unlisted casing", "gTC", ORDERS_V2_DAY},
          {"empty", "", ORDERS_V2_DAY}},
         &OrdersV2Row::tif},
    };
    for (const Table& t : tables) {
        SCOPED_TRACE(t.key);
        const auto result = orders(docOfWords("orders", t.key, t.cases));
        ASSERT_NE(result, nullptr) << veltrane_last_error();
        ASSERT_EQ(result->row_count, t.cases.size());
        for (std::size_t i = 0; i < t.cases.size(); ++i) {
            EXPECT_EQ(result->rows[i].*t.field, t.cases[i].code) << t.cases[i].name;
        }
    }
}

TEST(OrdersV2Test, CopiesNumbersAndCutsTextsByBytes) {
    const std::string thirty = "ORD-0123456789-0123456789-0123";
    const auto result = orders(R"({"orders":[{"id":")" + thirty + R"(","symbol":"ESZ5.CME-FUT-123","side":"SELL",
        "qty":3,"filled":1.5,"type":"STP","limit":5827.25,"stop":5820.5,"avg_fill":5826.75,"status":"Partial",
        "tif":"GTC","placed_ms":1700000000000},["A1","NQ"]]})");
    ASSERT_NE(result, nullptr) << veltrane_last_error();
    ASSERT_EQ(result->row_count, 2u);

    const OrdersV2Row& row = result->rows[0];
    // The id array has 24 bytes and keeps 23 of the 30 given, leaving room for a closing zero. The
    // 16-byte symbol array likewise keeps 15 of the 16 given, so the final "3" is dropped.
    EXPECT_EQ(bytesOf(row.id), padded(thirty.substr(0, 23), 24));
    EXPECT_EQ(bytesOf(row.symbol), padded("ESZ5.CME-FUT-12", 16));  // exactly 15 bytes kept whole
    EXPECT_EQ(row.side, ORDERS_V2_SELL);
    EXPECT_EQ(row.status, ORDERS_V2_PARTIAL);
    EXPECT_EQ(row.order_type, ORDERS_V2_STOP);
    EXPECT_EQ(row.tif, ORDERS_V2_GTC);
    // The length is given explicitly on both sides because a string built from zero bytes alone
    // would otherwise come out empty.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(row.reserved), 4), std::string(4, '\0'));
    EXPECT_EQ(row.qty, 3.0);
    EXPECT_EQ(row.filled, 1.5);
    EXPECT_EQ(row.limit, 5827.25);
    EXPECT_EQ(row.stop, 5820.5);
    EXPECT_EQ(row.avg_fill, 5826.75);
    // The value needs more than 32 bits, so this also shows that the time is not narrowed on the
    // way.
    EXPECT_EQ(row.placed_ms, 1700000000000);

    // Array form: missing trailing positions take their defaults.
    const OrdersV2Row& shortRow = result->rows[1];
    // In the array form a value's position decides its field: the first is the id and the second
    // the symbol.
    EXPECT_EQ(bytesOf(shortRow.id), padded("A1", 24));
    EXPECT_EQ(bytesOf(shortRow.symbol), padded("NQ", 16));
    EXPECT_EQ(shortRow.order_type, ORDERS_V2_LIMIT);
    EXPECT_EQ(shortRow.qty, 0.0);
    EXPECT_EQ(shortRow.placed_ms, 0);
}

TEST(OrdersV2Test, KeepsDuplicateRowsInOrder) {
    const auto result = orders(R"({"orders":[{"id":"7","qty":2},{"id":"9"},{"id":"7","qty":2}]})");
    ASSERT_NE(result, nullptr) << veltrane_last_error();
    ASSERT_EQ(result->row_count, 3u);

    // Compares the full memory of both rows, so equal input must give equal bytes in the reserved
    // area and after the end of the texts as well.
    EXPECT_EQ(std::memcmp(&result->rows[0], &result->rows[2], sizeof(OrdersV2Row)), 0);
    EXPECT_EQ(bytesOf(result->rows[1].id), padded("9", 24));
}

// The bytes are checked before the JSON is parsed, so bad UTF-8 gives the pointer message and not
// a parse error. Columns count from 1 and point at the last character read: in {"orders":null} the
// word null ends at column 14. A time must be written as a plain integer; 1.7e12 is refused
// although its value is whole.
TEST(OrdersV2Test, RefusalsReturnNullWithTheirReason) {
    const std::string badText = "orders_v2: orders_json pointer is null or not UTF-8";
    const std::string parse = "orders_v2: JSON parse failed: ";
    expectRefusals({
        {"null document", nullptr, badText},
        {"not UTF-8", "{\"orders\":[{\"id\":\"\xED\xA0\x80\"}]}", badText},  // an encoded surrogate
        {"orders null", R"({"orders":null})", parse + "invalid type: null, expected a sequence at line 1 column 14"},
        {"time with exponent", R"({"orders":[{"placed_ms":1.7e12}]})",
         parse + "invalid type: floating point `1700000000000`, expected i64 at line 1 column 30"},
        {"quantity as text", R"({"orders":[{"qty":"5"}]})",
         parse + "invalid type: string \"5\", expected f64 at line 1 column 21"},
        {"row is a bare string", R"({"orders":["A1"]})",
         parse + "invalid type: string \"A1\", expected struct OrdersJsonRow at line 1 column 15"},
        {"key given twice", R"({"orders":[{"id":"1","id":"1"}]})",
         parse + "duplicate field `id` at line 1 column 25"},
    }, [](const char* json) { return orders(json); });
}

// Net liquidation is quantity times mark times multiplier, so -2 * 10 * 100 gives -2000 and a
// short position counts as negative. A multiplier of zero or below is replaced by 1, while a
// fraction such as 0.1 is kept.
TEST(PositionsV2Test, SumsNetLiquidationWithTheEffectiveMultiplier) {
    struct Case {
        const char* name;
        std::string row;
        double mult;
        double netLiq;
    };
    const std::vector<Case> cases = {
        {"contract multiplier", R"("qty":-2,"mark":10,"mult":100)", 100.0, -2000.0},
        {"zero multiplier means one", R"("qty":-2,"mark":10,"mult":0)", 1.0, -20.0},
        {"negative multiplier means one", R"("qty":3,"mark":4,"mult":-50)", 1.0, 12.0},
        {"missing multiplier is one", R"("qty":3,"mark":4)", 1.0, 12.0},
        {"fractional multiplier", R"("qty":4,"mark":10,"mult":0.1)", 0.1, 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = positions(R"({"positions":[{)" + c.row + "}]}");
        ASSERT_NE(result, nullptr) << veltrane_last_error();
        ASSERT_EQ(result->row_count, 1u);
        // The row reports the multiplier that was used and not the one given, so an input of 0
        // reads back as 1.
        EXPECT_EQ(result->rows[0].mult, c.mult);
        EXPECT_DOUBLE_EQ(result->net_liq, c.netLiq);
    }
}

TEST(PositionsV2Test, SumsOverRowsAndCopiesEveryField) {
    const auto result = positions(R"({"positions":[
        {"symbol":"SPY 250321C00500000","qty":2,"avg":4.5,"mark":5.25,"pnl_u":150,"pnl_r":-20.5,"mult":100,
         "kind":"Call","strike":500,"dte":30,"iv":0.18,"spot":498.5,"rate":0},
        {"symbol":"ES","qty":-1,"mark":5800,"mult":50,"pnl_u":-75.5,"pnl_r":10}]})");
    ASSERT_NE(result, nullptr) << veltrane_last_error();
    ASSERT_EQ(result->row_count, 2u);

    // The option adds 1050 and the short future takes away 290000, for a total of -288950. Signs
    // carry through the sum, and the two profit totals likewise come to 74.5 and -10.5.
    EXPECT_DOUBLE_EQ(result->net_liq, 2 * 5.25 * 100 + -1 * 5800 * 50);
    EXPECT_DOUBLE_EQ(result->total_pnl_u, 150 - 75.5);
    EXPECT_DOUBLE_EQ(result->total_pnl_r, -20.5 + 10);

    const PositionsV2Row& option = result->rows[0];
    // The symbol has 19 characters and is cut to 15, so different strikes can share the same text.
    // The strike field still holds the full value.
    EXPECT_EQ(bytesOf(option.symbol), padded("SPY 250321C0050", 16));
    EXPECT_EQ(option.qty, 2.0);
    EXPECT_EQ(option.avg, 4.5);
    EXPECT_EQ(option.mark, 5.25);
    EXPECT_EQ(option.pnl_u, 150.0);
    EXPECT_EQ(option.pnl_r, -20.5);
    EXPECT_EQ(option.mult, 100.0);
    EXPECT_EQ(option.kind, POSITIONS_V2_CALL);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(option.reserved), 7), std::string(7, '\0'));
    EXPECT_EQ(option.strike, 500.0);
    EXPECT_EQ(option.dte, 30.0);
    EXPECT_EQ(option.iv, 0.18);
    EXPECT_EQ(option.spot, 498.5);
    EXPECT_EQ(option.rate, 0.0);  // given as 0, not defaulted

    EXPECT_EQ(bytesOf(result->rows[1].symbol), padded("ES", 16));
    // This row gives no rate and gets 0.05, while the row above keeps its explicit 0. Zero must
    // therefore not be treated as missing.
    EXPECT_EQ(result->rows[1].rate, 0.05);
}

TEST(PositionsV2Test, MissingFieldsTakeTheirDefaultsInBothForms) {
    // An empty row, a named row and an array row must all end with the same defaults. The
    // multiplier starts at 1 because a 0 would wipe the position out of the net liquidation sum.
    for (const char* json : {R"({"positions":[{}]})", R"({"positions":[{"symbol":"ES","qty":2}]})",
                             R"({"positions":[["ES",2]]})"}) {
        SCOPED_TRACE(json);
        const auto result = positions(json);
        ASSERT_NE(result, nullptr) << veltrane_last_error();
        ASSERT_EQ(result->row_count, 1u);
        const PositionsV2Row& row = result->rows[0];
        EXPECT_EQ(row.mult, 1.0);
        EXPECT_EQ(row.rate, 0.05);
        EXPECT_EQ(row.kind, POSITIONS_V2_NOT_OPTION);
        EXPECT_EQ(row.mark, 0.0);
        EXPECT_EQ(row.strike, 0.0);
    }
}

// The fallback is "not an option", so a future, an empty kind and an odd casing such as "cALL" all
// end there and none is taken for a call or a put.
TEST(PositionsV2Test, MapsOptionKindWords) {
    const std::vector<WordCase> cases = {
        {"C", "C", POSITIONS_V2_CALL},       {"lower c", "c", POSITIONS_V2_CALL},
        {"Call", "Call", POSITIONS_V2_CALL}, {"P", "P", POSITIONS_V2_PUT},
        {"PUT", "PUT", POSITIONS_V2_PUT},    {"unlisted casing", "cALL", POSITIONS_V2_NOT_OPTION},
        {"future", "FUT", POSITIONS_V2_NOT_OPTION}, {"empty", "", POSITIONS_V2_NOT_OPTION},
    };
    const auto result = positions(docOfWords("positions", "kind", cases));
    ASSERT_NE(result, nullptr) << veltrane_last_error();
    ASSERT_EQ(result->row_count, cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(result->rows[i].kind, cases[i].code) << cases[i].name;
}

// A row holds thirteen values at most. In the long row the thirteenth value, 11, ends at column
// 46, and the parser stops at column 48, where the fourteenth begins. A null number is refused and
// does not take the default that a missing key would.
TEST(PositionsV2Test, RefusalsReturnNullWithTheirReason) {
    const std::string badText = "positions_v2: positions_json pointer is null or not UTF-8";
    const std::string parse = "positions_v2: JSON parse failed: ";
    expectRefusals({
        {"null document", nullptr, badText},
        {"not UTF-8", "{\"positions\":[{\"symbol\":\"\xC0\xAF\"}]}", badText},  // an overlong form
        {"positions null", R"({"positions":null})",
         parse + "invalid type: null, expected a sequence at line 1 column 17"},
        {"row of fourteen values", R"({"positions":[["A",1,2,3,4,5,6,"C",7,8,9,10,11,12]]})",
         parse + "trailing characters at line 1 column 48"},
        {"null number", R"({"positions":[{"mark":null}]})",
         parse + "invalid type: null, expected f64 at line 1 column 26"},
    }, [](const char* json) { return positions(json); });
}

// The three row results share one release function; every row block it frees
// must be the one the result names (sanitizer builds catch a stray free or leak).
TEST(OrdersPositionsV2Test, EmptyAndFilledResultsNameTheirRowBlock) {
    // Covers no list, a bare empty array, empty lists and one default row. The last two documents
    // hold both lists, and each call reads its own and ignores the other.
    for (const char* json : {"{}", "[]", R"({"orders":[],"positions":[]})", R"({"orders":[{}],"positions":[{}]})"}) {
        SCOPED_TRACE(json);
        const auto ordersResult = orders(json);
        const auto positionsResult = positions(json);
        ASSERT_NE(ordersResult, nullptr) << veltrane_last_error();
        ASSERT_NE(positionsResult, nullptr) << veltrane_last_error();

        for (const VeltraneOwnedRows& tail : {ordersResult->engine_private, positionsResult->engine_private}) {
            // The block has no spare room, so capacity and length are equal, and an empty result
            // has a null start and not a pointer to zero rows.
            EXPECT_EQ(tail.rows_capacity, tail.rows_length);
            EXPECT_EQ(tail.rows_capacity == 0, tail.rows_start == nullptr);
        }
        // The private tail and the public fields describe the same block, so address and length
        // have to agree. Code that changes rows or row_count must keep the tail in step.
        EXPECT_EQ(ordersResult->engine_private.rows_start, ordersResult->rows);
        EXPECT_EQ(ordersResult->engine_private.rows_length, ordersResult->row_count);
        EXPECT_EQ(positionsResult->engine_private.rows_start, positionsResult->rows);
        EXPECT_EQ(positionsResult->engine_private.rows_length, positionsResult->row_count);
        // Each row falls into exactly one of the three counts, so they add up to the row count.
        // The order without a status is counted as working.
        EXPECT_EQ(ordersResult->working_count + ordersResult->filled_count + ordersResult->cancelled_count,
                  ordersResult->row_count);
        // Holds for the default row too, as its quantity and mark are both 0.
        EXPECT_EQ(positionsResult->net_liq, 0.0);
    }
}

}  // namespace
