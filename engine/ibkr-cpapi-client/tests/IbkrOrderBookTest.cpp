/*
 * Checks the path of a depth message from gateway text to published payload: text is sorted into a
 * kind, its rows update a book keyed by row number, the book is cut down to a sorted snapshot, and
 * the snapshot is written as JSON. The first tests take one stage each with tables of texts and
 * expected values. The later ones send the same message down two roads, the decoded rows in the
 * parsed message and a full JSON parse of the text, and demand the same result. Random texts come
 * from fixed seeds, so a failure repeats on the next run.
 */
#include "veltrane/ibkr/GatewayMessage.h"
#include "veltrane/ibkr/IbkrOrderBook.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace veltrane::ibkr {
namespace {

using Json = nlohmann::json;
using Kind = GatewayMessage::Kind;
using Levels = std::vector<std::pair<double, double>>;

// ---- parse_gateway_message ----

TEST(GatewayMessageTest, SortsEveryKindOfText) {
    // One table serves several kinds, so a row fills in just the members that the switch below
    // reads for its kind; conid stays 0 and notice stays null elsewhere.
    struct Case {
        const char* name;
        std::string text;
        Kind kind;
        int64_t conid;      // BookData, MarketData
        const char* notice;  // Notice; for Other nullptr means the text as received
    };
    // The rows pin down which rule wins. A string under "error" beats a valid book topic, while an
    // error object is ignored and the book data still counts. A book topic needs one whole int64
    // after "sbd+": 9223372036854775807 passes, and one more makes the message Other. Text that is
    // not a single complete JSON value also ends as Other, even when it starts with a good book
    // message.
    const Case cases[] = {
        {"book topic", R"({"topic":"sbd+42","data":[]})", Kind::BookData, 42, nullptr},
        {"book topic, minus sign", R"({"topic":"sbd+-3"})", Kind::BookData, -3, nullptr},
        {"book topic, plus sign", R"({"topic":"sbd++7"})", Kind::BookData, 7, nullptr},
        {"book topic, int64 max", R"({"topic":"sbd+9223372036854775807"})", Kind::BookData,
         std::numeric_limits<int64_t>::max(), nullptr},
        {"white space around the value", " \n {\"topic\":\"sbd+1\"}\t ", Kind::BookData, 1, nullptr},
        {"book topic alone", R"({"topic":"sbd+"})", Kind::Other, 0, nullptr},
        {"book topic with letters", R"({"topic":"sbd+abc"})", Kind::Other, 0, nullptr},
        {"book topic with account", R"({"topic":"sbd+DU123+265598"})", Kind::Other, 0, nullptr},
        {"book topic, sign alone", R"({"topic":"sbd+-"})", Kind::Other, 0, nullptr},
        {"book topic, two signs", R"({"topic":"sbd++-5"})", Kind::Other, 0, nullptr},
        {"book topic, blank", R"({"topic":"sbd+ 5"})", Kind::Other, 0, nullptr},
        {"book topic, overflow", R"({"topic":"sbd+9223372036854775808"})", Kind::Other, 0, nullptr},
        {"error before a book topic", R"({"topic":"sbd+42","error":"no book"})", Kind::Notice, 0, "error: no book"},
        {"error that is not a string", R"({"topic":"sbd+42","error":{"code":1}})", Kind::BookData, 42, nullptr},
        {"message without topic", R"({"message":"waiting for login"})", Kind::Notice, 0, "waiting for login"},
        {"message with empty topic", R"({"topic":"","message":"m"})", Kind::Notice, 0, "m"},
        {"message with a number topic", R"({"topic":5,"message":"m"})", Kind::Notice, 0, "m"},
        {"message with a topic", R"({"topic":"xyz","message":"m"})", Kind::Other, 0, nullptr},
        {"notification", R"({"topic":"ntf","message":"market closed"})", Kind::Notice, 0,
         "notification: market closed"},
        {"notification without message", R"({"topic":"ntf","args":{}})", Kind::Notice, 0, "notification: "},
        {"system, members sorted, no blanks", R"({"topic":"system", "success":"u1", "hb":[1, 2]})", Kind::Notice, 0,
         R"(system: {"hb":[1,2],"success":"u1","topic":"system"})"},
        {"system keeps non-ASCII and escapes", "{\"topic\":\"system\",\"u\":\"caf\xc3\xa9 \\\"q\\\"\\n\"}",
         Kind::Notice, 0, "system: {\"topic\":\"system\",\"u\":\"caf\xc3\xa9 \\\"q\\\"\\n\"}"},
        {"status", R"({"topic":"sts","args":{"connected":true,"authenticated":false}})", Kind::Notice, 0,
         R"(sts: {"args":{"authenticated":false,"connected":true},"topic":"sts"})"},
        {"orders", R"({"topic":"sor","args":[]})", Kind::OrderUpdate, 0, nullptr},
        {"orders, longer topic", R"({"topic":"sor+DU1"})", Kind::OrderUpdate, 0, nullptr},
        {"four letters beginning sts", R"({"topic":"stsx"})", Kind::Other, 0, nullptr},
        {"market data without integer", R"({"topic":"smd+x"})", Kind::Other, 0, nullptr},
        {"three unknown letters", R"({"topic":"smd"})", Kind::Other, 0, nullptr},
        {"two letters", R"({"topic":"sb"})", Kind::Other, 0, nullptr},
        {"no topic", R"({"data":[]})", Kind::Other, 0, nullptr},
        {"keepalive echo", "tic", Kind::Other, 0, nullptr},
        {"array", "[1,2]", Kind::Other, 0, nullptr},
        {"string", R"("sbd+1")", Kind::Other, 0, nullptr},
        {"empty", "", Kind::Other, 0, nullptr},
        {"trailing text", R"({"topic":"sbd+1"} x)", Kind::Other, 0, nullptr},
        {"two values", R"({"topic":"sbd+1"}{})", Kind::Other, 0, nullptr},
        {"cut short", R"({"topic":"sbd+1")", Kind::Other, 0, nullptr},
        {"invalid UTF-8 in a string", "{\"topic\":\"system\",\"x\":\"\xff\"}", Kind::Other, 0, nullptr},
        {"nested far too deep", "{\"topic\":\"system\",\"x\":" + std::string(100000, '[') + std::string(100000, ']') + "}",
         Kind::Other, 0, nullptr},
    };
    for (const auto& c : cases) {
        // ASSERT_EQ leaves the whole test function, so a wrong kind also stops the rows after it;
        // the trace names the row that failed.
        SCOPED_TRACE(c.name);
        const GatewayMessage message = parse_gateway_message(c.text);
        ASSERT_EQ(message.kind, c.kind);
        switch (c.kind) {
        case Kind::BookData:
            EXPECT_EQ(message.conid, c.conid);
            break;
        // Compared as JSON values, so blanks and member order in the text play no part here.
        // Notices are compared as text, where the sorted members and missing blanks do matter.
        case Kind::OrderUpdate: EXPECT_EQ(message.object, Json::parse(c.text)); break;
        case Kind::Notice: EXPECT_EQ(message.text, c.notice); break;
        // Other hands back the received text unchanged, including the empty one and the one nested
        // 100000 levels deep.
        case Kind::Other: EXPECT_EQ(message.text, c.notice ? std::string(c.notice) : c.text); break;
        // No row of the table has this kind; the market data test that follows covers it.
        case Kind::MarketData: break;
        }
    }
}

// Field values become text whatever their JSON type: the string "101.25" loses its quotes, the
// number 101.5 is written as digits, and an object is written compactly with its members sorted.
TEST(GatewayMessageTest, MarketDataKeepsFieldsAsText) {
    const GatewayMessage message = parse_gateway_message(
        R"({"topic":"smd+265598","conid":265598,"conidEx":"265598","_updated":1712000000000,)"
        R"("31":"101.25","84":101.5,"x":{"b":1,"a":[true,null]}})");
    ASSERT_EQ(message.kind, Kind::MarketData);
    EXPECT_EQ(message.conid, 265598);
    EXPECT_EQ(message.updated, 1712000000000);
    // topic, conid, conidEx and _updated do not appear among the fields. The whole map is
    // compared, so one that slipped in would fail.
    const std::map<std::string, std::string> fields{{"31", "101.25"}, {"84", "101.5"}, {"x", R"({"a":[true,null],"b":1})"}};
    EXPECT_EQ(message.fields, fields);

    // _updated counts just when it is a JSON integer that fits int64. A fraction, a string or
    // 9223372036854775808, one above the maximum, gives 0, the same as a missing member, while -4
    // passes through.
    const std::pair<const char*, int64_t> updated[] = {
        {R"({"topic":"smd+1","_updated":1.5})", 0},
        {R"({"topic":"smd+1","_updated":"7"})", 0},
        {R"({"topic":"smd+1","_updated":9223372036854775808})", 0},
        {R"({"topic":"smd+1","_updated":-4})", -4},
        {R"({"topic":"smd+1"})", 0},
    };
    for (const auto& [text, expected] : updated) {
        SCOPED_TRACE(text);
        const GatewayMessage m = parse_gateway_message(text);
        ASSERT_EQ(m.kind, Kind::MarketData);
        EXPECT_EQ(m.updated, expected);
        // The topic and _updated are the sole members sent, so an empty map shows that an unusable
        // _updated does not end up among the fields either.
        EXPECT_TRUE(m.fields.empty());
    }
}

// ---- rows, prices and sizes ----

TEST(IbkrOrderBookTest, RowNumbers) {
    struct Case {
        const char* name;
        Json row;  // null member value stands for "no row member" when `absent`
        std::optional<int64_t> key;
        bool absent = false;
    };
    // A row number must be a whole int64, as a JSON integer or as text with at most one sign. The
    // number 5.0 is refused although its value is whole, because JSON numbers with a fraction are
    // held as doubles and not as integers.
    const Case cases[] = {
        {"string with plus", "+5", 5},
        {"string with minus", "-3", -3},
        {"number", 7, 7},
        {"negative number", -3, -3},
        {"int64 max", std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max()},
        {"string int64 min", "-9223372036854775808", std::numeric_limits<int64_t>::min()},
        {"number with fraction", 5.0, std::nullopt},
        {"string with fraction", "5.0", std::nullopt},
        {"empty string", "", std::nullopt},
        {"sign alone", "+", std::nullopt},
        {"two signs", "+-5", std::nullopt},
        {"blank in front", " 5", std::nullopt},
        {"letters after digits", "5a", std::nullopt},
        {"above int64", std::numeric_limits<uint64_t>::max(), std::nullopt},
        {"string above int64", "9223372036854775808", std::nullopt},
        {"boolean", true, std::nullopt},
        {"null", nullptr, std::nullopt},
        {"missing", nullptr, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json element = {{"price", 10.0}, {"bid", 1.0}};
        // A row member holding null and no row member at all are two different inputs, and the
        // flag keeps them apart; a null Json alone could not say which is meant.
        if (!c.absent) element["row"] = c.row;
        IbkrOrderBook book;
        // The return value counts the elements that were applied. Price and bid are good in each
        // case, so the row number alone decides between 1 and 0.
        EXPECT_EQ(apply_book_rows(book, Json::array({element})), c.key ? 1u : 0u);
        if (c.key) {
            ASSERT_EQ(book.rows.size(), 1u);
            EXPECT_EQ(book.rows.begin()->first, *c.key);
        } else {
            EXPECT_TRUE(book.rows.empty());
        }
    }
}

TEST(IbkrOrderBookTest, SizeTexts) {
    const double inf = std::numeric_limits<double>::infinity();
    // A size is the text after the last colon, with blanks and commas dropped and K, M or B in
    // either case as a factor. "12 : 1,000 K" leaves 1000 times 1000, which is 1e6. The result
    // must be finite: "1e308K" has a readable number but overflows when multiplied, so it is
    // refused like "1e400".
    const std::pair<Json, std::optional<double>> cases[] = {
        {"1,234", 1234.0},
        {"1.5K", 1500.0},
        {"2m", 2e6},
        {"3B", 3e9},
        {"4b", 4e9},
        {"7:350", 350.0},
        {" 2k ", 2000.0},
        {"1:2:5", 5.0},
        {"12 : 1,000 K", 1e6},
        {"+5", 5.0},
        {"-5", -5.0},
        {7, 7.0},
        {2.5, 2.5},
        {"K", std::nullopt},
        {"", std::nullopt},
        {"7:", std::nullopt},
        {"1.5x", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"1e308K", std::nullopt},
        {"1e400", std::nullopt},
        {Json(inf), std::nullopt},
        {true, std::nullopt},
        {nullptr, std::nullopt},
        {Json::array({1}), std::nullopt},
    };
    for (const auto& [value, expected] : cases) {
        // dump writes infinity as null, so the infinite case and the null case show the same
        // trace.
        SCOPED_TRACE(value.dump());
        EXPECT_EQ(parse_book_size(value), expected);
    }
}

TEST(IbkrOrderBookTest, PriceTexts) {
    // A price is the text after the last @, so "a@b@ 1,101.5 " gives 1101.5. Unlike sizes, prices
    // take no suffix, and "101.25K" is refused. The words nan and inf are refused too, although
    // number readers commonly accept them.
    const std::pair<Json, std::optional<double>> cases[] = {
        {"101.25", 101.25},
        {"12@101.25", 101.25},
        {"a@b@ 1,101.5 ", 1101.5},
        {99, 99.0},
        {"+1e3", 1000.0},
        {"12@", std::nullopt},
        {"", std::nullopt},
        {"x", std::nullopt},
        {"101.25K", std::nullopt},
        {"nan", std::nullopt},
        {"NaN", std::nullopt},
        {"inf", std::nullopt},
        {"-infinity", std::nullopt},
        {"+-1", std::nullopt},
        {true, std::nullopt},
        {Json::object(), std::nullopt},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value.dump());
        EXPECT_EQ(parse_book_price(value), expected);
    }
}

TEST(IbkrOrderBookTest, UpdatesKeepOrClearWhatTheRowSays) {
    IbkrOrderBook book;
    ASSERT_EQ(apply_book_rows(book, Json::parse(R"([{"row":1,"price":"100","bid":"5","ask":"6"}])")), 1u);
    // The steps share one book and build on each other, so their order matters: the ask cleared in
    // the fourth step is still the 6 from the set-up in the third. An unreadable price keeps the
    // old one, but an unreadable size clears its side, and a missing member changes nothing.
    const struct {
        const char* name;
        const char* rows;
        std::optional<double> price, bid, ask;
    } steps[] = {
        {"unreadable price keeps the stored one", R"([{"row":1,"price":"nan"}])", 100.0, 5.0, 6.0},
        {"missing members keep everything", R"([{"row":"+1"}])", 100.0, 5.0, 6.0},
        {"unreadable size clears its side only", R"([{"row":1,"bid":"K"}])", 100.0, std::nullopt, 6.0},
        {"empty size clears its side", R"([{"row":1,"ask":""}])", 100.0, std::nullopt, std::nullopt},
        {"new price and sizes", R"([{"row":1,"price":"3@101","bid":"1k","ask":2}])", 101.0, 1000.0, 2.0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // The count is 1 even when the price is unreadable or nothing but the row number is sent,
        // since a valid row number is enough for the element to count.
        ASSERT_EQ(apply_book_rows(book, Json::parse(step.rows)), 1u);
        // "+1" and 1 must reach the same row; a second entry here would mean that the sign became
        // part of the key.
        ASSERT_EQ(book.rows.size(), 1u);
        const IbkrBookRow& row = book.rows.at(1);
        EXPECT_EQ(row.price, step.price);
        EXPECT_EQ(row.bid, step.bid);
        EXPECT_EQ(row.ask, step.ask);
    }
}

TEST(IbkrOrderBookTest, MessageWithoutDataArrayChangesNothing) {
    IbkrOrderBook book;
    // Data that is missing, an object or null, and a message that is no object at all, are each
    // ignored without an exception and leave the book empty.
    for (const char* text : {R"({"topic":"sbd+1"})", R"({"data":{"row":1,"price":1,"bid":1}})", R"({"data":null})", "[]"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(apply_book_message(book, Json::parse(text)), 0u);
        EXPECT_TRUE(book.rows.empty());
    }
    // apply_book_rows expects the array itself. A lone row object is not taken as an array of one.
    EXPECT_EQ(apply_book_rows(book, Json::parse(R"({"row":1,"price":1,"bid":1})")), 0u);
    EXPECT_TRUE(book.rows.empty());
    // Unusable elements are skipped; the rest of the array still counts.
    const Json message = Json::parse(R"({"data":[5,{"row":"x","price":1},{"row":2,"price":1,"ask":1},null]})");
    // Of the four elements, 5 and null are no objects and "x" is no row number, which leaves row
    // 2.
    EXPECT_EQ(apply_book_message(book, message), 1u);
    EXPECT_EQ(book.rows.size(), 1u);
}

// ---- snapshot ----

IbkrOrderBook bookOf(const char* rows) {
    // The count of applied rows is dropped here, so a mistyped row in a table shows up as a
    // missing level in the comparison.
    IbkrOrderBook book{"AAPL", 265598, {}};
    apply_book_rows(book, Json::parse(rows));
    return book;
}

TEST(IbkrOrderBookTest, SnapshotOrdersSidesAndDropsEmptyLevels) {
    struct Case {
        const char* name;
        const char* rows;
        Levels bids;
        Levels asks;
    };
    // A level needs a price and a size above 0. In the case with equal prices each size repeats
    // its row number, apart from the sign of row -2, so the expected levels show the row order: 11
    // comes first as the best bid, then rows -2, 3 and 7 at price 10, though row 7 arrived first.
    const Case cases[] = {
        {"bid of 0 or less left out",
         R"([{"row":1,"price":10,"bid":0},{"row":2,"price":9,"bid":-1},{"row":3,"price":8,"bid":2}])", {{8, 2}}, {}},
        {"row without price left out", R"([{"row":1,"bid":3,"ask":4}])", {}, {}},
        {"one row feeds both sides", R"([{"row":1,"price":10,"bid":3,"ask":4}])", {{10, 3}}, {{10, 4}}},
        {"bids high first, asks low first",
         R"([{"row":1,"price":11,"ask":1},{"row":2,"price":9,"bid":2},{"row":3,"price":12,"ask":3},)"
         R"({"row":4,"price":10,"bid":4}])",
         {{10, 4}, {9, 2}}, {{11, 1}, {12, 3}}},
        {"equal prices in row order, whatever the arrival",
         R"([{"row":7,"price":10,"bid":7,"ask":7},{"row":3,"price":10,"bid":3,"ask":3},)"
         R"({"row":5,"price":11,"bid":5},{"row":-2,"price":10,"bid":2}])",
         {{11, 5}, {10, 2}, {10, 3}, {10, 7}}, {{10, 3}, {10, 7}}},
        {"crossed rows kept as they are", R"([{"row":1,"price":10,"ask":1},{"row":2,"price":11,"bid":1}])", {{11, 1}},
         {{10, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BookSnapshot snapshot = book_snapshot(bookOf(c.rows));
        EXPECT_EQ(snapshot.symbol, "AAPL");
        EXPECT_EQ(snapshot.bids, c.bids);
        EXPECT_EQ(snapshot.asks, c.asks);
    }
}

TEST(IbkrOrderBookTest, SnapshotKeepsTheFortyBestASide) {
    IbkrOrderBook book{"AAPL", 1, {}};
    Json rows = Json::array();
    // The 45 bids cost 1 to 45, so the best 40 run from 45 down to 6. The 45 asks from 1001 to
    // 1045 lie behind the 41 asks at 500 added below, and none of them may appear.
    for (int i = 1; i <= 45; ++i) {
        rows.push_back({{"row", i}, {"price", i}, {"bid", 1}});
        rows.push_back({{"row", 100 + i}, {"price", 1000 + i}, {"ask", 1}});
    }
    // 41 asks at the best price: the 40 lowest rows stay.
    for (int i = 1; i <= 41; ++i) rows.push_back({{"row", 300 + i}, {"price", 500}, {"ask", i}});
    apply_book_rows(book, rows);

    const BookSnapshot snapshot = book_snapshot(book);
    ASSERT_EQ(snapshot.bids.size(), kDepthLevelsPerSide);
    EXPECT_EQ(snapshot.bids.front().first, 45);
    EXPECT_EQ(snapshot.bids.back().first, 6);
    ASSERT_EQ(snapshot.asks.size(), kDepthLevelsPerSide);
    // Rows 301 to 341 tie at 500 with sizes 1 to 41. Ties go by row number, so the kept sizes run
    // from 1 to 40 and row 341 is cut. Keeping the right prices but the wrong rows would fail
    // here.
    for (std::size_t i = 0; i < snapshot.asks.size(); ++i) EXPECT_EQ(snapshot.asks[i], std::make_pair(500.0, double(i + 1)));
}

TEST(IbkrOrderBookTest, ReusedSnapshotHoldsOnlyTheNewBook) {
    BookSnapshot reused;
    // This overload fills a snapshot that the caller owns. The first book leaves two bids in it
    // and the second has none, so levels that were not cleared would show up as bids of MSFT.
    book_snapshot(bookOf(R"([{"row":1,"price":10,"bid":3,"ask":4},{"row":2,"price":9,"bid":1}])"), reused);
    IbkrOrderBook other = bookOf(R"([{"row":9,"price":20,"ask":2}])");
    other.symbol = "MSFT";
    book_snapshot(other, reused);
    EXPECT_EQ(reused.symbol, "MSFT");
    EXPECT_TRUE(reused.bids.empty());
    EXPECT_EQ(reused.asks, (Levels{{20, 2}}));
}

TEST(IbkrOrderBookTest, NonFinitePriceSetByHandIsLeftOut) {
    IbkrOrderBook book{"X", 1, {}};
    // The rows are set directly because the text readers refuse such prices. NaN compares false
    // with everything, so letting it into the sort by price would break the ordering the sort
    // relies on. Row 2 is the one that must remain.
    book.rows[1] = {std::nan(""), 1.0, 1.0};
    book.rows[2] = {5.0, 2.0, 2.0};
    book.rows[3] = {std::numeric_limits<double>::infinity(), 1.0, std::nullopt};
    const BookSnapshot snapshot = book_snapshot(book);
    EXPECT_EQ(snapshot.bids, (Levels{{5, 2}}));
    EXPECT_EQ(snapshot.asks, (Levels{{5, 2}}));
}

// ---- payload ----

std::string payloadOf(const BookSnapshot& snapshot, std::optional<std::string_view> exchange) {
    // The writer appends, so each payload starts from an empty string of its own.
    std::string out;
    write_market_depth_event(build_market_depth_event(snapshot, exchange), out);
    return out;
}

TEST(IbkrOrderBookTest, GatewayFrameBecomesThePayload) {
    GatewayMessage message =
        parse_gateway_message(R"({"topic":"sbd+265598","data":[{"row":"+5","price":"12@101.25","bid":"1.5K"}]})");
    ASSERT_EQ(message.kind, Kind::BookData);
    IbkrOrderBook book{"AAPL", 265598, {}};
    // This takes the rows that the parser has already decoded, so the JSON is not read a second
    // time.
    EXPECT_EQ(apply_book_updates(book, message.book_rows), 1u);
    EXPECT_EQ(payloadOf(book_snapshot(book), std::nullopt),
              R"({"symbol":"AAPL","exchange":"","bids":[{"price":101.25,"size":1500,"orders":0}],"asks":[],"cleared":false})");
}

TEST(IbkrOrderBookTest, PayloadTexts) {
    struct Case {
        const char* name;
        BookSnapshot snapshot;
        std::optional<std::string_view> exchange;
        const char* payload;
    };
    const double nan = std::nan("");
    // cleared is true just when both sides are empty. A missing exchange is written as an empty
    // string, and large sizes such as 3e21 appear in full digits. JSON has no NaN, so a non-finite
    // number becomes null and the payload stays valid.
    const Case cases[] = {
        {"both sides empty is cleared", {"AAPL", {}, {}}, "SMART",
         R"({"symbol":"AAPL","exchange":"SMART","bids":[],"asks":[],"cleared":true})"},
        {"one side empty is not cleared", {"AAPL", {}, {{0.1, 3e21}}}, std::nullopt,
         R"({"symbol":"AAPL","exchange":"","bids":[],"asks":[{"price":0.1,"size":3000000000000000000000,"orders":0}],"cleared":false})"},
        {"levels separated, symbol escaped", {"A\"B\\", {{2, 1}, {1.5, 0.25}}, {{3, 7}}}, "IEX",
         R"({"symbol":"A\"B\\","exchange":"IEX","bids":[{"price":2,"size":1,"orders":0},{"price":1.5,"size":0.25,"orders":0}],)"
         R"("asks":[{"price":3,"size":7,"orders":0}],"cleared":false})"},
        {"non-finite is null", {"X", {{nan, 1}}, {}}, std::nullopt,
         R"({"symbol":"X","exchange":"","bids":[{"price":null,"size":1,"orders":0}],"asks":[],"cleared":false})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(payloadOf(c.snapshot, c.exchange), c.payload);
    }
}

TEST(IbkrOrderBookTest, PayloadIsAppended) {
    // The x already in the string must survive: a caller may have written something in front of
    // the event.
    std::string out = "x";
    write_market_depth_event(build_market_depth_event({"S", {}, {}}, std::nullopt), out);
    EXPECT_EQ(out, R"(x{"symbol":"S","exchange":"","bids":[],"asks":[],"cleared":true})");
}

TEST(IbkrOrderBookTest, SubscriptionTexts) {
    EXPECT_EQ(format_sbd_subscribe("DU123", 265598, std::nullopt), "sbd+DU123+265598");
    EXPECT_EQ(format_sbd_subscribe("DU123", 265598, "SMART"), "sbd+DU123+265598+SMART");
    // This function only formats. An empty exchange leaves a trailing plus and a negative conid
    // gives "+-4", whereas depth_subscription_text refuses an empty exchange with an error.
    EXPECT_EQ(format_sbd_subscribe("DU1", -4, ""), "sbd+DU1+-4+");
    EXPECT_EQ(format_ubd_unsubscribe("DU123"), "ubd+DU123");
}

}  // namespace
}  // namespace veltrane::ibkr

namespace veltrane::ibkr {
namespace {

// The book message's one-pass road and the general road read the same rows.
TEST(IbkrOrderBookTest, BookMessagesReadAlikeOnBothRoads) {
    // Each text holds something on which two readers could part ways: data before the topic,
    // escaped member names, repeated members, row numbers beyond int64, or data that is an object.
    // With repeats the last one counts, so the third text means row 2 with bid 2 and no price.
    const char* const texts[] = {
        R"({"topic":"sbd+265598","data":[{"row":"+5","price":"12@101.25","bid":"1.5K"},{"row":6,"price":99.5,"ask":"1,200"}]})",
        R"({"data":[{"row":1,"price":"10","bid":"3"}],"topic":"sbd+1"})",
        R"({"topic":"sbd+1","data":[{"row":1,"bid":"1","bid":"2","row":2,"price":"1","price":null}]})",
        R"({"topic":"sbd+1","data":[{"row":5.0,"price":1,"bid":1},{"row":"5.0","price":1,"bid":1},{"row":true}]})",
        R"({"topic":"sbd+1","data":[{"row":1,"price":"nan","bid":"K","ask":[1]},{"row":2,"price":{"x":1},"ask":""}]})",
        R"({"topic":"sbd+1","data":[5,null,"x",{"r\u006fw":3,"pri\u0063e":"7","bid":"-1e2"}],"x":{"deep":[[[]]]}})",
        R"({"topic":"sbd+1","error":{"code":1},"data":[{"row":9223372036854775807,"price":1e308,"ask":1e-5}]})",
        R"({"topic":"sbd+1","data":{"row":1,"price":1,"bid":1}})",
        R"({"topic":"sbd+1","data":[{"row":18446744073709551615,"price":1,"bid":1},{"row":-9,"price":-0.0,"bid":"+2"}]})",
        R"( {"topic":"sbd+1","data":[{"row":1,"price":" 1,234.50 ","bid":" 7:350 "}]} )",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const GatewayMessage message = parse_gateway_message(text);
        ASSERT_EQ(message.kind, Kind::BookData);
        IbkrOrderBook fast{"X", 1, {}};
        apply_book_updates(fast, message.book_rows);
        IbkrOrderBook general{"X", 1, {}};
        apply_book_message(general, Json::parse(text));
        // Equal sizes, together with each row of the general book being found in the fast one,
        // prove that both hold the same row numbers. The count check also comes before at(), which
        // throws for a missing key.
        ASSERT_EQ(fast.rows.size(), general.rows.size());
        for (const auto& [number, row] : general.rows) {
            ASSERT_TRUE(fast.rows.count(number)) << number;
            EXPECT_EQ(fast.rows.at(number).price, row.price) << number;
            EXPECT_EQ(fast.rows.at(number).bid, row.bid) << number;
            EXPECT_EQ(fast.rows.at(number).ask, row.ask) << number;
        }
    }
}

// Texts the one-pass road leaves to the general one keep their meaning there.
TEST(IbkrOrderBookTest, UnusualBookMessagesTakeTheGeneralRoad) {
    // An error string turns the message into a notice even though the topic names a book.
    EXPECT_EQ(parse_gateway_message(R"({"topic":"sbd+1","error":"no permission"})").kind, Kind::Notice);
    // Of two topics the last one wins, as in a full JSON parse, so this is book data for 2 and not
    // market data for 1.
    const GatewayMessage twice = parse_gateway_message(R"({"topic":"smd+1","topic":"sbd+2","data":[{"row":1,"price":1,"bid":1}]})");
    ASSERT_EQ(twice.kind, Kind::BookData);
    EXPECT_EQ(twice.conid, 2);
    EXPECT_EQ(twice.book_rows.size(), 1u);
    // The object before the x is complete, but the text as a whole is not JSON, so no rows may be
    // taken from it.
    EXPECT_EQ(parse_gateway_message(R"({"topic":"sbd+1","data":[]} x)").kind, Kind::Other);
    EXPECT_EQ(parse_gateway_message(R"({"topic":"sbd+1","data":[)").kind, Kind::Other);
}

// The short-decimal reading gives the very double from_chars gives.
TEST(IbkrOrderBookTest, DecimalTextsReadAsFromCharsReadsThem) {
    // The fixed texts sit at the edges. A whole number of 15 digits is exact in a double, while
    // 9999999999999999 is not and rounds to 1e16. "-0" is there for its sign, and "1.10" and
    // "00012.5" for their extra zeros.
    std::vector<std::string> texts{"0", "-0", "1", "101.25", "0.1", "0.3", "-7.125", "999999999999999",
                                   "9999999999999999", "0.000000000000001", "123456.789012345", "1.10", "00012.5"};
    // A fixed start value makes the 20000 texts the same on each run. It must not be 0, because
    // shifts and xors would then yield 0 for ever.
    uint64_t state = 88172645463325252ull;
    for (int i = 0; i < 20000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // Up to 8 digits stand before the point and up to 8 after it, so a text has at most 16.
        // For example 12345678, a fraction of 3 and 987654321 give "12345678.987". substr simply
        // takes fewer digits when the number drawn is shorter than the fraction.
        const int fraction = static_cast<int>(state % 9);
        std::string text = std::to_string((state >> 8) % 100000000ull);
        if (fraction > 0) text += "." + std::to_string((state >> 20) % 1000000000ull).substr(0, fraction);
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        double expected = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        const auto price = parse_book_price_text(text);
        ASSERT_TRUE(price) << text;
        // -0.0 == 0.0 is true, so the comparison of values alone would not notice a lost minus
        // sign.
        EXPECT_EQ(std::signbit(*price), std::signbit(expected)) << text;
        // Exact equality is intended; a result off by the last bit must fail.
        EXPECT_EQ(*price, expected) << text;
    }
}

}  // namespace
}  // namespace veltrane::ibkr

namespace veltrane::ibkr {
namespace {

std::string depthPayload(const IbkrOrderBook& book) {
    // The payload shows what a subscriber would see, so rows without a price, sizes of 0 or less
    // and levels beyond the limit do not take part in a comparison made through it.
    std::string out;
    write_market_depth_event(build_market_depth_event(book_snapshot(book), "SMART"), out);
    return out;
}

// Rows in the gateway's text forms and in forms the one-pass road leaves to
// the reader: blanks, signs, exponents, suffixes, long texts.
std::string variedBookMessage(int rows, uint64_t seed) {
    // Some entries, such as "12@" and "x", cannot be read as prices, so a generated message also
    // meets the rule that a stored price is kept.
    const char* const prices[] = {"12@101.25", "101.5", "3@99", " 1,234.50 ", "+7", "1e2", "5.", ".5", "-0.25",
                                  "0012.5", "9999999999999999", "12@", "x", "1@2@3.75"};
    const char* const sizes[] = {"1,200", "1.5K", "7:350", "2m", "1,5,K", "1K,", " 2k ", "-5K", "K", "", "nan",
                                 "123456789012345K", "0.5B", "+3", "12 : 1,000 K", "4"};
    std::string text = R"({"topic":"sbd+265598","data":[)";
    // The seed must not be 0, or each draw would be 0 and the rows would all look alike.
    uint64_t state = seed;
    // The state is captured by reference, so each call moves it on. next(n) returns 0 to n - 1,
    // which makes it fit to index the tables.
    const auto next = [&state](uint64_t n) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state % n;
    };
    for (int i = 0; i < rows; ++i) {
        if (i > 0) text += ',';
        // Row numbers lie between 0 and 59, so a message of 400 elements keeps coming back to the
        // same rows and tests updates as well as first entries. About half are signed texts and
        // half bare numbers.
        text += "{\"row\":" + (next(2) ? "\"+" + std::to_string(next(60)) + "\"" : std::to_string(next(60)));
        // One draw in four leaves the price out, and each size is left out about half the time, so
        // members that are missing and must change nothing occur often.
        if (next(4)) text += std::string(",\"price\":\"") + prices[next(std::size(prices))] + "\"";
        if (next(2)) text += std::string(",\"bid\":\"") + sizes[next(std::size(sizes))] + "\"";
        if (next(2)) text += std::string(",\"ask\":\"") + sizes[next(std::size(sizes))] + "\"";
        text += '}';
    }
    return text + "]}";
}

// The one-pass road (row scanner, then the reader) and the general road
// (the whole document parsed, then the rows) publish the same bytes; texts
// that are no JSON are refused on both.
TEST(IbkrOrderBookTest, BookMessagesPublishTheSamePayloadOnBothRoads) {
    // These are 72 and 64 bytes long, mostly commas. Without the commas both read as 15.
    const std::string tooLong = "1" + std::string(70, ',') + "5";
    const std::string longest = "1" + std::string(62, ',') + "5";
    struct Case {
        const char* name;
        std::string text;
    };
    // The last six texts are not JSON, and both roads must refuse them. The others are valid,
    // though single rows in them may be unusable, as with the 20-digit row number.
    const Case cases[] = {
        {"the gateway's form",
         R"({"topic":"sbd+1","data":[{"row":"+5","price":"12@101.25","bid":"1.5K"},{"row":"+6","price":"12@101.5","ask":"1,200"}]})"},
        {"blanks inside rows", R"({"topic":"sbd+1","data":[ { "row" : 5 , "price":"100" ,"bid":"3" } ,{"row":6 ,"ask":"2"}]})"},
        {"blanks inside texts", R"({"topic":"sbd+1","data":[{"row":1,"price":" 1,234.50 ","bid":" 7:350 ","ask":"12 : 1,000 K"}]})"},
        {"escaped names and texts", R"({"topic":"sbd+1","data":[{"r\u006fw":3,"pri\u0063e":"1\u0030","bid":"\u0035"}]})"},
        {"whole numbers bare", R"({"topic":"sbd+1","data":[{"row":7,"price":101,"bid":3,"ask":-2},{"row":0,"price":0,"ask":0}]})"},
        {"negative rows", R"({"topic":"sbd+1","data":[{"row":-0,"price":"1","bid":"1"},{"row":-12,"price":"2","bid":"1"}]})"},
        {"minus zero with blanks", R"({"topic":"sbd+1","data":[{"row": -0,"price": -0,"bid":"1"},{"row":2,"price":-0,"ask":"1"}]})"},
        {"rows of 18, 19 and 20 digits",
         R"({"topic":"sbd+1","data":[{"row":123456789012345678,"price":"1","bid":"1"},)"
         R"({"row":1234567890123456789,"price":"2","bid":"1"},{"row":12345678901234567890,"price":"3","bid":"1"}]})"},
        {"numbers with fractions and exponents",
         R"({"topic":"sbd+1","data":[{"row":1,"price":99.5,"bid":1e3},{"row":2.0,"price":1,"bid":1},{"row":3,"price":1E2,"ask":-0.0}]})"},
        {"repeated members", R"({"topic":"sbd+1","data":[{"row":1,"bid":"1","bid":"2","row":2,"price":"1","price":"3","ask":"x"}]})"},
        {"unknown members",
         R"({"topic":"sbd+1","data":[{"row":1,"focus":0,"x":"y","price":"5","z":{"a":[1]},"w":null,"t":true,"bid":"2","f":1.5}]})"},
        {"rows without a row number", R"({"topic":"sbd+1","data":[{"price":"1","bid":"1"},{"row":null,"price":"2","bid":"1"},{}]})"},
        {"elements that are no rows", R"({"topic":"sbd+1","data":[5,null,"x",[1],{"row":4,"price":"4","ask":"4"},true]})"},
        {"price forms",
         R"({"topic":"sbd+1","data":[{"row":1,"price":"+5","bid":"1"},{"row":2,"price":"1e3","bid":"1"},)"
         R"({"row":3,"price":"5.","bid":"1"},{"row":4,"price":".5","bid":"1"},{"row":5,"price":"-7.25","bid":"1"},)"
         R"({"row":6,"price":"0012.5","ask":"1"},{"row":7,"price":"999999999999999","ask":"1"},)"
         R"({"row":8,"price":"9999999999999999","ask":"1"},{"row":9,"price":"12@","ask":"1"},)"
         R"({"row":10,"price":")" + tooLong + R"(","ask":"1"},{"row":11,"price":")" + longest + R"(","ask":"1"}]})"},
        {"size forms",
         R"({"topic":"sbd+1","data":[{"row":1,"price":"1","bid":"1,5,K","ask":"1K,"},{"row":2,"price":"2","bid":"-5K","ask":"2.5m"},)"
         R"({"row":3,"price":"3","bid":"7:","ask":"K"},{"row":4,"price":"4","bid":",5","ask":"5,"},)"
         R"({"row":5,"price":"5","bid":"1:2:5","ask":"0.5B"},{"row":6,"price":"6","bid":"nan","ask":"inf"},)"
         R"({"row":7,"price":"7","bid":"1e308K","ask":"123456789012345K"},{"row":8,"price":"8","bid":")" + tooLong +
             R"(","ask":")" + longest + R"(K"}]})"},
        {"many varied rows", variedBookMessage(400, 88172645463325252ull)},
        {"leading zero", R"({"topic":"sbd+1","data":[{"row":01,"price":"1","bid":"1"}]})"},
        {"minus alone", R"({"topic":"sbd+1","data":[{"row":-,"price":"1","bid":"1"}]})"},
        {"control byte in a text", "{\"topic\":\"sbd+1\",\"data\":[{\"row\":1,\"price\":\"1\t\",\"bid\":\"1\"}]}"},
        {"trailing comma in a row", R"({"topic":"sbd+1","data":[{"row":1,"price":"1",}]})"},
        {"row cut short", R"({"topic":"sbd+1","data":[{"row":1,"price":"1")"},
        {"text cut short", R"({"topic":"sbd+1","data":[{"row":1,"price":"1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument turns exceptions off, so bad text comes back as a discarded value that
        // can be tested below. The parser library thus decides which cases count as JSON, not a
        // flag in the table.
        const Json document = Json::parse(c.text, nullptr, false);
        const GatewayMessage message = parse_gateway_message(c.text);
        if (document.is_discarded()) {
            EXPECT_EQ(message.kind, Kind::Other);
            continue;
        }
        ASSERT_EQ(message.kind, Kind::BookData);
        // On a book that already holds rows, so kept prices and cleared sides show.
        const Json seed = Json::parse(R"([{"row":1,"price":"50","bid":"9"},{"row":3,"price":"51","ask":"9"},{"row":7,"price":"52","bid":"9"}])");
        IbkrOrderBook fast{"AAPL", 1, {}};
        IbkrOrderBook general{"AAPL", 1, {}};
        // Both books are seeded by the same call, so a difference at the end can come just from
        // the road taken. In the size forms, row 3 sends the ask "K", which must clear the 9
        // seeded there.
        apply_book_rows(fast, seed);
        apply_book_rows(general, seed);
        apply_book_updates(fast, message.book_rows);
        apply_book_message(general, document);
        // Comparing the written text covers prices, sizes, level order and number format at once.
        EXPECT_EQ(depthPayload(fast), depthPayload(general));
    }
}

// Usual forms are read in one look, the rest carefully; both give these.
TEST(IbkrOrderBookTest, NumberTextsOnTheQuickAndCarefulReadings) {
    const std::string tooLong = "1" + std::string(70, ',') + "5";
    const std::string longest = "1" + std::string(62, ',') + "5";
    // The limit applies to the number after the @ and without its commas: 64 ones are read, 65 are
    // refused, and the 72-byte text still gives 15.
    const std::pair<std::string, std::optional<double>> prices[] = {
        {"12@101.25", 101.25}, {"1,101.5", 1101.5}, {"999999999999999", 999999999999999.0},
        {"9999999999999999", 1e16}, {"5.", 5.0}, {".5", 0.5}, {"-7.25", -7.25}, {"0012.5", 12.5},
        {"1.000000000000001", 1.000000000000001}, {"7@", std::nullopt}, {"1..5", std::nullopt},
        {longest, 15.0}, {tooLong, 15.0}, {"12@" + longest, 15.0},
        // Commas do not count towards the 64 bytes a number may take.
        {std::string(64, '1'), 1111111111111111111111111111111111111111111111111111111111111111.0},
        {std::string(65, '1'), std::nullopt},
    };
    for (const auto& [text, expected] : prices) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse_book_price_text(text), expected);
    }
    // Commas are dropped wherever they stand, even around the suffix, so "1,5,K" is 15 times 1000
    // and "1K," is 1000. Just one suffix is allowed, and it takes up room: 64 ones followed by K
    // make 65 bytes and are refused.
    const std::pair<std::string, std::optional<double>> sizes[] = {
        {"1,5,K", 15000.0}, {"1K,", 1000.0}, {"5,", 5.0}, {",5", 5.0}, {"-5K", -5000.0}, {"2.5m", 2.5e6},
        {"0.5B", 5e8}, {"123456789012345K", 123456789012345e3}, {"1234567890123456", 1234567890123456.0},
        {"1.5KK", std::nullopt}, {"3:", std::nullopt}, {longest, 15.0}, {longest + "K", 15000.0},
        {tooLong, 15.0}, {"9:" + longest, 15.0}, {std::string(64, '1') + "K", std::nullopt},
    };
    for (const auto& [text, expected] : sizes) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse_book_size_text(text), expected);
    }
}

}  // namespace
}  // namespace veltrane::ibkr
