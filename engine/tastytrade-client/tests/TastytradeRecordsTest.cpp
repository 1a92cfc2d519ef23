// tastytrade's replies as records: the envelope, the session, the quote token
// and the nested chain, with the defaults, the skipped fields and the exact
// failure texts.
#include "veltrane/tastytrade/TastytradeRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace veltrane::tastytrade {
namespace {

// Gives the reader's failure text, or an empty text when `document` reads as a T. No row below
// expects an empty text, so a document wrongly accepted shows up as a mismatch. An exception of
// another type passes through to GoogleTest.
template <class T>
std::string ttReadFailure(std::string_view document) {
    try {
        json::read<T>(document);
        return {};
    } catch (const json::ReadError& e) {
        return e.what();
    }
}

// Undeclared junk nested deeper than the reader's limit for declared values.
std::string nestedJunk() {
    // 150 arrays around an object that holds one more array make 152 levels at the deepest. The
    // text is well formed, so a failure on it would come from the depth alone.
    return std::string(150, '[') + R"({"k":[null,true,"t"]})" + std::string(150, ']');
}

TEST(TastytradeRecordsTest, SessionReplyReadsTheTokenAndSkipsTheRest) {
    // Undeclared fields stand on both sides of the token and beside `data`, so skipping is tried
    // in the record and in the envelope. The token's `+`, `/` and `=` must arrive unchanged.
    const auto session = json::read<Envelope<SessionData>>(
        R"({"data":{"user":{"email":"a@b.c","username":"trader","external-id":"U1"},)"
        R"("session-token":"tok+/=","remember-token":"r","session-expiration":"2026-12-19T08:00:00Z",)"
        R"("junk":)" + nestedJunk() + R"(},"context":"/sessions"})");
    EXPECT_EQ(session.data.session_token, "tok+/=");
}

TEST(TastytradeRecordsTest, QuoteTokenReplyReadsTokenAndStreamAddress) {
    const auto token = json::read<Envelope<QuoteTokenData>>(
        R"({"context":"/api-quote-tokens","data":{"dxlink-url":"wss://tasty-openapi-ws.dxfeed.com/realtime",)"
        R"("level":"api","token":"dGVzdA==","issued-at":"2026-12-18T08:00:00Z","x":)" + nestedJunk() + "}}");
    EXPECT_EQ(token.data.token, "dGVzdA==");
    EXPECT_EQ(token.data.dxlink_url, "wss://tasty-openapi-ws.dxfeed.com/realtime");
    // A record may also come as an array of its fields in a fixed order. The outer array is the
    // envelope with `data` as its one element; the inner one is the token and then the address.
    const auto arrayForm = json::read<Envelope<QuoteTokenData>>(R"([["t","wss://h/realtime"]])");
    EXPECT_EQ(arrayForm.data.token, "t");
    EXPECT_EQ(arrayForm.data.dxlink_url, "wss://h/realtime");
}

TEST(TastytradeRecordsTest, NestedChainReadsItemsExpirationsAndStrikesWithDefaults) {
    // The first item has three expirations: a full one whose second strike is `{}`, one with only
    // a date, and `[]`. The second item is `{}`. Together they show that an item, an expiration
    // and a strike can each be read with no field given.
    const auto chain = json::read<Envelope<NestedChainData>>(
        R"({"data":{"items":[{"underlying-symbol":"SPY","root-symbol":"SPY","option-chain-type":"Standard",)"
        R"("shares-per-contract":100,"tick-sizes":[{"value":"0.01"}],"deliverables":[{"amount":"100"}],)"
        R"("expirations":[{"expiration-type":"Weekly","expiration-date":"2026-12-19","days-to-expiration":1,)"
        R"("settlement-type":"PM","strikes":[{"strike-price":"600.0","call":"SPY   261219C00600000",)"
        R"("call-streamer-symbol":".SPY261219C600","put-streamer-symbol":".SPY261219P600","extra":)" +
        nestedJunk() + R"(},{}]},{"expiration-date":"2027-01-15"},[]]},{}]}})");
    // Counts are asserted before indexing, since operator[] past the end is undefined.
    ASSERT_EQ(chain.data.items.size(), 2u);
    const NestedChainItem& spy = chain.data.items[0];
    EXPECT_EQ(spy.underlying_symbol, "SPY");
    ASSERT_EQ(spy.expirations.size(), 3u);
    EXPECT_EQ(spy.expirations[0].expiration_date, "2026-12-19");
    EXPECT_EQ(spy.expirations[0].days_to_expiration, 1);
    ASSERT_EQ(spy.expirations[0].strikes.size(), 2u);
    EXPECT_EQ(spy.expirations[0].strikes[0].strike_price, "600.0");
    EXPECT_EQ(spy.expirations[0].strikes[0].call_streamer_symbol, ".SPY261219C600");
    EXPECT_EQ(spy.expirations[0].strikes[0].put_streamer_symbol, ".SPY261219P600");
    const RawStrike& bare = spy.expirations[0].strikes[1];
    EXPECT_TRUE(bare.strike_price.empty() && bare.call_streamer_symbol.empty() && bare.put_streamer_symbol.empty());
    EXPECT_EQ(spy.expirations[1].expiration_date, "2027-01-15");
    // A missing day count reads as 0, so the record cannot tell it from an expiration with 0 days
    // left.
    EXPECT_EQ(spy.expirations[1].days_to_expiration, 0);
    EXPECT_TRUE(spy.expirations[1].strikes.empty());
    // An empty array is an expiration with every field at its default. For SessionData it fails
    // instead, because the token has no default.
    EXPECT_TRUE(spy.expirations[2].expiration_date.empty());
    EXPECT_TRUE(chain.data.items[1].underlying_symbol.empty());
    EXPECT_TRUE(chain.data.items[1].expirations.empty());
    // An empty list is a good reply, whereas a missing or null `items` fails, as the table in the
    // next test shows.
    EXPECT_TRUE(json::read<Envelope<NestedChainData>>(R"({"data":{"items":[]}})").data.items.empty());
}

TEST(TastytradeRecordsTest, RepliesThatAreNotTheRecordFailWithTheReadersText) {
    struct Case {
        const char* name;
        // A plain function pointer lets rows for different record types share one table;
        // `session`, `token` and `chain` below are the instantiations.
        std::string (*read)(std::string_view);
        std::string body;
        std::string failure;
    };
    const auto session = &ttReadFailure<Envelope<SessionData>>;
    const auto token = &ttReadFailure<Envelope<QuoteTokenData>>;
    const auto chain = &ttReadFailure<Envelope<NestedChainData>>;
    // Columns count from 1 and mark how far the reader had come when it knew of the fault. In
    // `{"data":null}` the null fills columns 9 to 12, so 12 is given. A missing field is known
    // only at the closing brace, column 23 in the first row. A repeated field is known once its
    // name ends, column 36, before its value is read.
    const Case cases[] = {
        {"no data", session, R"({"context":"/sessions"})", "missing field `data` at line 1 column 23"},
        {"data null", session, R"({"data":null})", "invalid type: null, expected struct SessionData at line 1 column 12"},
        {"envelope a text", session, R"("x")", "invalid type: string \"x\", expected struct Envelope at line 1 column 3"},
        {"envelope array form empty", session, "[]",
         "invalid length 0, expected struct Envelope with 1 element at line 1 column 2"},
        {"session array form empty", session, R"({"data":[]})",
         "invalid length 0, expected struct SessionData with 1 element at line 1 column 10"},
        {"session token missing", session, R"({"data":{"session-expiration":"x"}})",
         "missing field `session-token` at line 1 column 34"},
        {"session token a number", session, R"({"data":{"session-token":12}})",
         "invalid type: integer `12`, expected a string at line 1 column 27"},
        {"data twice", session, R"({"data":{"session-token":"a"},"data":{"session-token":"a"}})",
         "duplicate field `data` at line 1 column 36"},
        {"token without stream address", token, R"({"data":{"token":"t"}})",
         "missing field `dxlink-url` at line 1 column 21"},
        {"token array form short", token, R"({"data":["t"]})",
         "invalid length 1, expected struct QuoteTokenData with 2 elements at line 1 column 13"},
        {"token with a third value", token, R"({"data":["t","u",1]})", "trailing characters at line 1 column 18"},
        {"items missing", chain, R"({"data":{}})", "missing field `items` at line 1 column 10"},
        {"items null", chain, R"({"data":{"items":null}})", "invalid type: null, expected a sequence at line 1 column 21"},
        {"chain array form empty", chain, R"({"data":[]})",
         "invalid length 0, expected struct NestedChainData with 1 element at line 1 column 10"},
        {"days as text", chain, R"({"data":{"items":[{"expirations":[{"days-to-expiration":"3"}]}]}})",
         "invalid type: string \"3\", expected i64 at line 1 column 59"},
        {"days with a fraction", chain, R"({"data":{"items":[{"expirations":[{"days-to-expiration":3.5}]}]}})",
         "invalid type: floating point `3.5`, expected i64 at line 1 column 59"},
        {"strike price a number", chain, R"({"data":{"items":[{"expirations":[{"strikes":[{"strike-price":400}]}]}]}})",
         "invalid type: integer `400`, expected a string at line 1 column 65"},
        {"strike a text", chain, R"({"data":{"items":[{"expirations":[{"strikes":["400"]}]}]}})",
         "invalid type: string \"400\", expected struct RawStrike at line 1 column 51"},
        {"expiration a number", chain, R"({"data":{"items":[{"expirations":[7]}]}})",
         "invalid type: integer `7`, expected struct RawExpiration at line 1 column 35"},
        {"item null", chain, R"({"data":{"items":[null]}})",
         "invalid type: null, expected struct NestedChainItem at line 1 column 22"},
        {"cut short", chain, R"({"data":{"items":[)", "EOF while parsing a list at line 1 column 18"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // EXPECT lets the remaining rows run after a mismatch; the texts are compared whole,
        // position included.
        EXPECT_EQ(c.read(c.body), c.failure);
    }
}

}  // namespace
}  // namespace veltrane::tastytrade
