// The gateway's replies as records: what a real reply reads as, the defaults
// of a sparse one, the fields that are skipped, and the exact failure texts.
#include "veltrane/ibkr/Records.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace veltrane::ibkr {
namespace {

// Reads the document as T and returns the text of the ReadError. An empty result means that the
// read succeeded, so a row expecting a failure text cannot pass by accident. Other exception types
// are not caught and reach the test framework.
template <class T>
std::string gatewayReadFailure(std::string_view document) {
    try {
        json::read<T>(document);
        return {};
    } catch (const json::ReadError& e) {
        return e.what();
    }
}

// Undeclared junk nested far deeper than the reader's limit for declared values.
std::string deepJunk() {
    // Builds 200 arrays around one object, 201 levels in all. The brackets balance, so the text is
    // valid JSON and depth is the only thing that could trip a reader.
    return std::string(200, '[') + "{\"x\":1}" + std::string(200, ']');
}

// Undeclared content appears at two levels, serverInfo inside authStatus and junk at the top,
// because skipping has to work inside nested records as well as in the outer one.
TEST(GatewayRecordsTest, TickleReplyReadsItsFieldsAndSkipsTheRest) {
    // The spelling of the key collission must match the record. Under another spelling it would
    // count as undeclared and be skipped without an error.
    const std::string body = R"({"session":"c8a7e4f1","ssoExpires":594061,"collission":false,"userId":12345678,)"
                             R"("hmds":{"error":"no bridge","x":[1,{"y":null}]},)"
                             R"("iserver":{"authStatus":{"authenticated":true,"competing":false,"connected":true,)"
                             R"("message":"","MAC":"98:F2:B3:23:BF:A0","serverInfo":{"serverName":"JifN19053",)"
                             R"("serverVersion":"Build 10.25.0p"}}},"junk":)" +
                             deepJunk() + "}";
    const auto tickle = json::read<TickleResponse>(body);
    EXPECT_EQ(tickle.session, "c8a7e4f1");
    EXPECT_EQ(tickle.ssoExpires, 594061);
    EXPECT_FALSE(tickle.collission);
    EXPECT_EQ(tickle.userId, 12345678);
    // ASSERT ends the test here if the optional is empty, since the next line dereferences it.
    ASSERT_TRUE(tickle.hmds);
    // The kept text equals the input character for character, including its nested null and the
    // order of its keys.
    EXPECT_EQ(tickle.hmds->text, R"({"error":"no bridge","x":[1,{"y":null}]})");
    ASSERT_TRUE(tickle.iserver);
    const AuthStatus& auth = tickle.iserver->authStatus;
    EXPECT_TRUE(auth.authenticated);
    // established is not in the body, so this false is the default; the same holds for the empty
    // fail below.
    EXPECT_FALSE(auth.established);
    EXPECT_TRUE(auth.connected);
    EXPECT_FALSE(auth.competing);
    EXPECT_EQ(auth.MAC, "98:F2:B3:23:BF:A0");
    EXPECT_EQ(auth.message, "");
    EXPECT_EQ(auth.fail, "");
}

// Absent and null both leave the optionals iserver and hmds empty. Plain fields are stricter: a
// null session is a failure in the table of the last test.
TEST(GatewayRecordsTest, SparseTickleRepliesTakeTheirDefaults) {
    struct Case {
        const char* name;
        const char* body;
        bool hasIserver;
        const char* hmds;  // null when absent
    };
    // In the array form values go by position: session, then two numbers with a flag between them,
    // then iserver and hmds. The iserver value [[false,false,false]] is the wrapper's array around
    // authStatus's array. Three positions are enough for authStatus, although it has seven,
    // because the later ones have defaults.
    const Case cases[] = {
        {"empty object", "{}", false, nullptr},
        {"empty array form", "[]", false, nullptr},
        {"null iserver and hmds", R"({"iserver":null,"hmds":null})", false, nullptr},
        {"hmds a text", R"({"hmds":"off"})", false, R"("off")"},
        {"hmds a number", R"({"hmds":-1.5e3})", false, "-1.5e3"},
        {"only the two required flags", R"({"iserver":{"authStatus":{"connected":false,"authenticated":false}}})",
         true, nullptr},
        {"array forms", R"(["s",0,false,0,[[false,false,false]],{}])", true, "{}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tickle = json::read<TickleResponse>(c.body);
        EXPECT_EQ(tickle.iserver.has_value(), c.hasIserver);
        EXPECT_EQ(tickle.hmds.has_value(), c.hmds != nullptr);
        // EXPECT does not stop the test, so both sides are tested again before use. A null c.hmds
        // cannot be compared as text, and an empty tickle.hmds cannot be dereferenced.
        if (c.hmds && tickle.hmds) {
            EXPECT_EQ(tickle.hmds->text, c.hmds);
        }
        // These values hold in every row, since the array row also passes 0 and false. session is
        // not checked here because that row sets it to "s".
        EXPECT_EQ(tickle.ssoExpires, 0);
        EXPECT_EQ(tickle.userId, 0);
        EXPECT_FALSE(tickle.collission);
        if (tickle.iserver) {
            const AuthStatus& auth = tickle.iserver->authStatus;
            EXPECT_FALSE(auth.authenticated || auth.established || auth.connected || auth.competing);
            EXPECT_TRUE(auth.MAC.empty() && auth.message.empty() && auth.fail.empty());
        }
    }
}

// "hmds" is kept unread, so no depth limit applies to it.
TEST(GatewayRecordsTest, HmdsIsKeptUnreadAtAnyDepth) {
    // The text is 300 arrays deep, and this time under a declared field, so it is captured as raw
    // text instead of being skipped like the junk in the other tests.
    const std::string deep = std::string(300, '[') + std::string(300, ']');
    const auto tickle = json::read<TickleResponse>(R"({"hmds":)" + deep + "}");
    ASSERT_TRUE(tickle.hmds);
    EXPECT_EQ(tickle.hmds->text, deep);
}

TEST(GatewayRecordsTest, SecurityDefinitionsReadEntriesInOrderWithDefaults) {
    // Whitespace around the document is accepted, and an empty array is a valid answer with no
    // entries.
    EXPECT_TRUE(json::read<std::vector<SecDefInfoEntry>>(" [] ").empty());
    // The first entry mixes declared keys with undeclared ones such as ticker and multiplier. The
    // second has only conid, the one field an entry cannot do without.
    const std::string body =
        R"([{"conid":653400472,"ticker":"SPY","secType":"OPT","symbol":"SPY","right":"C","strike":512.5,)"
        R"("maturityDate":"20250321","zorevavClass":"SPY","exchange":"SMART","multiplier":"100",)"
        R"("validExchanges":"SMART,AMEX,CBOE","extra":)" +
        deepJunk() + R"(},{"conid":1}])";
    const auto entries = json::read<std::vector<SecDefInfoEntry>>(body);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].conid, 653400472);
    EXPECT_EQ(entries[0].symbol, "SPY");
    EXPECT_EQ(entries[0].right, "C");
    // 512.5 has an exact binary form, so comparing doubles for equality is sound here.
    EXPECT_EQ(entries[0].strike, 512.5);
    EXPECT_EQ(entries[0].maturityDate, "20250321");
    EXPECT_EQ(entries[0].zorevavClass, "SPY");
    EXPECT_EQ(entries[0].exchange, "SMART");
    EXPECT_EQ(entries[1].conid, 1);
    // A missing strike reads as 0.0, so the value alone does not tell an absent strike from a
    // strike of zero.
    EXPECT_EQ(entries[1].strike, 0.0);
    EXPECT_TRUE(entries[1].symbol.empty() && entries[1].right.empty() && entries[1].maturityDate.empty() &&
                entries[1].zorevavClass.empty() && entries[1].exchange.empty());
}

TEST(GatewayRecordsTest, StrikesReadBothListsAndDefaultToEmpty) {
    // put comes before call to show that key order does not matter. The integer 395 and the
    // exponent form 1e2 both read as doubles, the latter as 100.
    const auto strikes = json::read<StrikesResponse>(R"({"put":[395,400.5],"call":[-0.0,1e2],"more":[{"a":[]}]})");
    EXPECT_EQ(strikes.call, (std::vector<double>{-0.0, 100.0}));
    EXPECT_EQ(strikes.put, (std::vector<double>{395.0, 400.5}));
    // Three ways to have no strikes: no keys, no positions, and one empty list in first position
    // with the second list left to its default.
    for (const char* empty : {"{}", "[]", "[[]]"}) {
        SCOPED_TRACE(empty);
        const auto none = json::read<StrikesResponse>(empty);
        EXPECT_TRUE(none.call.empty());
        EXPECT_TRUE(none.put.empty());
    }
}

// The reply is an object whose keys are the symbols themselves, so its keys are data and not
// declared field names.
TEST(GatewayRecordsTest, StockLookupReadsAssetsAndListingsPerSymbol) {
    const auto stocks = json::read<StocksResponse>(
        R"({"AAPL":[{"name":"APPLE INC","chineseName":"&#x82F9;&#x679C;","assetClass":"STK",)"
        R"("contracts":[{"conid":265598,"exchange":"NASDAQ","isUS":true},{"conid":38708077,"exchange":"MEXI"}]}],)"
        R"("ZZZZ":[],"BRK B":[{"name":"BERKSHIRE","contracts":[]}]})");
    // A symbol without assets keeps its place in the map, hence three entries and not two. The
    // count is asserted before the look-ups with at, which throws for a missing key.
    ASSERT_EQ(stocks.size(), 3u);
    const auto& apple = stocks.at("AAPL");
    ASSERT_EQ(apple.size(), 1u);
    EXPECT_EQ(apple[0].name, "APPLE INC");
    EXPECT_EQ(apple[0].assetClass, "STK");
    ASSERT_EQ(apple[0].contracts.size(), 2u);
    EXPECT_EQ(apple[0].contracts[0].conid, 265598);
    EXPECT_EQ(apple[0].contracts[0].exchange, "NASDAQ");
    EXPECT_TRUE(apple[0].contracts[0].isUS);
    // The second listing has no isUS key, so it defaults to false, while conid and exchange are
    // required in a listing.
    EXPECT_FALSE(apple[0].contracts[1].isUS);
    EXPECT_TRUE(stocks.at("ZZZZ").empty());
    ASSERT_EQ(stocks.at("BRK B").size(), 1u);
    // Only name has to be present in an asset; this one has no assetClass and reads as empty text.
    EXPECT_EQ(stocks.at("BRK B")[0].assetClass, "");
    EXPECT_TRUE(json::read<StocksResponse>("{}").empty());
}

// Dates in futures contracts are integers such as 20250321, whereas maturityDate in a security
// definition is text. The two cut-off dates are undeclared and skipped.
TEST(GatewayRecordsTest, FuturesLookupReadsContractsPerSymbol) {
    const auto futures = json::read<FuturesResponse>(
        R"({"ES":[{"symbol":"ES","conid":495512557,"underlyingConid":11004968,"expirationDate":20250321,)"
        R"("ltd":20250320,"shortFuturesCutOff":20250320,"longFuturesCutOff":20250320},{"conid":7,"symbol":"ES"}]})");
    const auto& es = futures.at("ES");
    ASSERT_EQ(es.size(), 2u);
    EXPECT_EQ(es[0].symbol, "ES");
    EXPECT_EQ(es[0].conid, 495512557);
    EXPECT_EQ(es[0].underlyingConid, 11004968);
    EXPECT_EQ(es[0].expirationDate, 20250321);
    EXPECT_EQ(es[0].ltd, 20250320);
    // The second contract gives conid before symbol and nothing else. Those two are the required
    // fields, and the others fall back to 0.
    EXPECT_EQ(es[1].conid, 7);
    EXPECT_EQ(es[1].underlyingConid, 0);
    EXPECT_EQ(es[1].expirationDate, 0);
    EXPECT_EQ(es[1].ltd, 0);
}

// Pins the whole failure text, including the position. A missing field is noticed only at the
// closing brace: in {"iserver":{}} the key fills columns 2 to 10, the colon is 11 and the inner
// braces are 12 and 13, hence column 13. A repeated key is reported as soon as it has been read,
// at column 24 for session, before its value.
TEST(GatewayRecordsTest, RepliesThatAreNotTheRecordFailWithTheReadersText) {
    struct Case {
        const char* name;
        // A plain function pointer lets one table hold rows for different record types, as each
        // instance of gatewayReadFailure has this same signature.
        std::string (*read)(std::string_view);
        std::string body;
        // A value of the wrong kind is reported after it has been read if it is a scalar, but
        // before it is entered if it is an array or object. So {} in place of a list fails at
        // column 0, and {"call":[[]]} at column 9, the outer bracket, not at 10.
        std::string failure;
    };
    const auto tickle = &gatewayReadFailure<TickleResponse>;
    const auto secdef = &gatewayReadFailure<std::vector<SecDefInfoEntry>>;
    const auto strikes = &gatewayReadFailure<StrikesResponse>;
    const auto stocks = &gatewayReadFailure<StocksResponse>;
    const auto futures = &gatewayReadFailure<FuturesResponse>;
    // In array form the reported length is the position of the first required value that is
    // missing. [[true]] fills position 0 of authStatus, position 1 has a default and position 2 is
    // required, hence length 2 although one value was given. The user id 9223372036854775808 is 2
    // to the power 63, one more than an int64 can hold.
    const Case cases[] = {
        {"iserver without authStatus", tickle, R"({"iserver":{}})", "missing field `authStatus` at line 1 column 13"},
        {"authStatus without connected", tickle, R"({"iserver":{"authStatus":{"authenticated":true}}})",
         "missing field `connected` at line 1 column 47"},
        {"authStatus without authenticated", tickle, R"({"iserver":{"authStatus":{"connected":true}}})",
         "missing field `authenticated` at line 1 column 43"},
        {"wrapper array form empty", tickle, R"({"iserver":[]})",
         "invalid length 0, expected struct IserverWrapper with 1 element at line 1 column 13"},
        {"authStatus array form short", tickle, R"({"iserver":[[true]]})",
         "invalid length 2, expected struct AuthStatus with 7 elements at line 1 column 18"},
        {"collision flag as 0", tickle, R"({"collission":0})",
         "invalid type: integer `0`, expected a boolean at line 1 column 15"},
        {"expiry with a fraction", tickle, R"({"ssoExpires":1.5})",
         "invalid type: floating point `1.5`, expected i64 at line 1 column 17"},
        {"user id above 64 bits", tickle, R"({"userId":9223372036854775808})",
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 29"},
        {"session as null", tickle, R"({"session":null})", "invalid type: null, expected a string at line 1 column 15"},
        {"tickle a text", tickle, R"("ok")", "invalid type: string \"ok\", expected struct TickleResponse at line 1 column 4"},
        {"session twice", tickle, R"({"session":"a","session":"a"})", "duplicate field `session` at line 1 column 24"},
        {"second value", tickle, "{} {}", "trailing characters at line 1 column 4"},
        {"empty body", tickle, "", "EOF while parsing a value at line 1 column 0"},
        {"entry without conid", secdef, R"([{"symbol":"SPY"}])", "missing field `conid` at line 1 column 17"},
        {"conid as text", secdef, R"([{"conid":"265598"}])",
         "invalid type: string \"265598\", expected i64 at line 1 column 18"},
        {"strike as text", secdef, R"([{"conid":1,"strike":"400"}])",
         "invalid type: string \"400\", expected f64 at line 1 column 26"},
        {"strike out of range", secdef, R"([{"conid":1,"strike":1e400}])", "number out of range at line 1 column 26"},
        {"entry array form empty", secdef, "[[]]",
         "invalid length 0, expected struct SecDefInfoEntry with 7 elements at line 1 column 3"},
        {"entries an object", secdef, "{}", "invalid type: map, expected a sequence at line 1 column 0"},
        {"call strike as text", strikes, R"({"call":["400"]})",
         "invalid type: string \"400\", expected f64 at line 1 column 14"},
        {"put strikes null", strikes, R"({"put":null})", "invalid type: null, expected a sequence at line 1 column 11"},
        {"strike list of lists", strikes, R"({"call":[[]]})",
         "invalid type: sequence, expected f64 at line 1 column 9"},
        {"asset without name", stocks, R"({"AAPL":[{"assetClass":"STK"}]})", "missing field `name` at line 1 column 29"},
        {"listing without exchange", stocks, R"({"AAPL":[{"name":"A","contracts":[{"conid":1,"isUS":true}]}]})",
         "missing field `exchange` at line 1 column 57"},
        {"listing array form short", stocks, R"({"AAPL":[{"name":"A","contracts":[[1]]}]})",
         "invalid length 1, expected struct StockExchangeListing with 3 elements at line 1 column 37"},
        {"asset array form empty", stocks, R"({"AAPL":[[]]})",
         "invalid length 0, expected struct StockAsset with 3 elements at line 1 column 11"},
        {"stocks a list", stocks, "[]", "invalid type: sequence, expected a map at line 1 column 0"},
        {"stocks symbol holds one asset", stocks, R"({"AAPL":{"name":"A"}})",
         "invalid type: map, expected a sequence at line 1 column 8"},
        {"expiration as text", futures, R"({"ES":[{"symbol":"ES","conid":1,"expirationDate":"20250321"}]})",
         "invalid type: string \"20250321\", expected i64 at line 1 column 59"},
        {"contract without symbol", futures, R"({"ES":[{"conid":1}]})", "missing field `symbol` at line 1 column 18"},
        {"contract array form short", futures, R"({"ES":[["ES"]]})",
         "invalid length 1, expected struct FutureContract with 5 elements at line 1 column 13"},
    };
    for (const Case& c : cases) {
        // The trace adds the row's name to a failure message, which would otherwise not say which
        // row was read.
        SCOPED_TRACE(c.name);
        // Compares for equality, not for a part of the text, so a change in the reader's wording
        // or column counting shows up here.
        EXPECT_EQ(c.read(c.body), c.failure);
    }
}

}  // namespace
}  // namespace veltrane::ibkr
