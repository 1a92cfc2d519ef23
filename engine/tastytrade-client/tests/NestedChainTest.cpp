// The nested option chain as tastytrade sends it, read by the records and
// sorted for the feed: which strikes survive, and the order of both lists.
#include "veltrane/tastytrade/NestedChain.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace veltrane;
using tastytrade::NestedChainData;
using tastytrade::TtError;

// Runs the text through the reader and then process_nested_chain. Text that does not fit the
// records throws json::ReadError, and a processing error is rethrown with its display text, so a
// test can use the chain directly.
tastytrade::OptionChain processed(const std::string& dataJson) {
    auto chain = tastytrade::process_nested_chain(json::read<NestedChainData>(dataJson));
    if (!chain) throw std::runtime_error(chain.error().display());
    return std::move(chain.value());
}

// One item with one expiration holding `strikeTexts`, each strike's call
// symbol naming its position ("C0", "C1" ...).
std::string oneExpiration(const std::vector<std::string>& strikeTexts) {
    std::string strikes;
    for (std::size_t i = 0; i < strikeTexts.size(); ++i) {
        if (i) strikes += ',';
        // The price goes between quotes without escaping, so the texts must hold no quote or
        // backslash. For "405" at index 2 this gives the symbols "C2" and "P2".
        strikes += R"({"strike-price":")" + strikeTexts[i] + R"(","call-streamer-symbol":"C)" + std::to_string(i) +
                   R"(","put-streamer-symbol":"P)" + std::to_string(i) + "\"}";
    }
    return R"({"items":[{"underlying-symbol":"SPY","expirations":[{"expiration-date":"2025-01-17","days-to-expiration":3,"strikes":[)" +
           strikes + "]}]}]}";
}

// Each case feeds price texts to one expiration and lists the survivors in sorted order. The
// symbols carry the received position, which shows where a strike came from after filtering and
// sorting.
TEST(NestedChainTest, KeepsOnlyPositiveReadableStrikesInStableAscendingOrder) {
    struct Kept {
        double strike;
        std::string call;
    };
    struct Case {
        const char* name;
        std::vector<std::string> texts;
        std::vector<Kept> kept;
    };
    // "1e2" is 100 and "2.5E1" is 25; "+7" is read after its plus is removed, but "+-5" keeps its
    // plus and fails. " 5" fails at its first character, and "5x" and "1,000" leave text unread,
    // so all three become 0 and are dropped. The infinity words do parse, and the check for finite
    // values then drops them.
    const Case cases[] = {
        {"equal strikes keep their received order", {"410", "400", "405", "400"}, {{400, "C1"}, {400, "C3"}, {405, "C2"}, {410, "C0"}}},
        {"fraction and exponent forms", {"450.5", "1e2", "+7", "2.5E1"}, {{7, "C2"}, {25, "C3"}, {100, "C1"}, {450.5, "C0"}}},
        {"zero, negative, letters, empty, not-a-number", {"0", "-5", "abc", "", "NaN", "nan", "-0"}, {}},
        {"infinity is not a price", {"inf", "infinity", "-inf"}, {}},
        {"surrounding blanks and separators", {" 5", "5 ", "1,000", "5x", "+", "+-5"}, {}},
        {"one survivor among the dropped", {"abc", "12", "0"}, {{12, "C1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto chain = processed(oneExpiration(c.texts));
        ASSERT_EQ(chain.expirations.size(), 1u);  // kept even when every strike was dropped
        const auto& strikes = chain.expirations.front().strikes;
        // An ASSERT, since the loop below indexes c.kept by positions in strikes and needs equal
        // lengths.
        ASSERT_EQ(strikes.size(), c.kept.size());
        for (std::size_t i = 0; i < strikes.size(); ++i) {
            // Exact comparison works because the kept prices, 450.5 among them, are represented
            // exactly in a double.
            EXPECT_EQ(strikes[i].strike, c.kept[i].strike) << i;
            EXPECT_EQ(strikes[i].call_streamer_symbol, c.kept[i].call) << i;
            // "C3" expects "P3", so a put symbol must have moved together with its own call and
            // price.
            EXPECT_EQ(strikes[i].put_streamer_symbol, "P" + c.kept[i].call.substr(1)) << i;
        }
    }
}

TEST(NestedChainTest, ExpirationsSortByDaysWithExpiredOnesCountingAsDayZero) {
    struct Case {
        const char* name;
        std::vector<int> days;
        std::vector<int> sorted;
    };
    // The sort key is the larger of the days and 0. {7, -1, 0, 3} has the keys 7, 0, 0, 3, so -1
    // and 0 tie and stay as received; the second row swaps them, and the output order swaps too.
    // In the third row -3 counts as 0 and comes before the 2s.
    const Case cases[] = {
        {"-1 before 0 as received", {7, -1, 0, 3}, {-1, 0, 3, 7}},
        {"0 before -1 as received", {0, -1, 3, 7}, {0, -1, 3, 7}},
        {"equal days keep their order", {5, 2, 5, -3, 2}, {-3, 2, 2, 5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string expirations;
        for (std::size_t i = 0; i < c.days.size(); ++i) {
            if (i) expirations += ',';
            // The date names the received position so equal days can be told apart.
            expirations += R"({"expiration-date":"E)" + std::to_string(i) + R"(","days-to-expiration":)" +
                           std::to_string(c.days[i]) + "}";
        }
        // The symbol and the strikes are left out, which the records allow, since only the order
        // of the expirations matters here.
        const auto chain = processed(R"({"items":[{"expirations":[)" + expirations + "]}]}");
        ASSERT_EQ(chain.expirations.size(), c.sorted.size());
        std::vector<int> days;
        std::vector<std::size_t> seen;
        for (const auto& e : chain.expirations) {
            days.push_back(static_cast<int>(e.days_to_expiration));
            // Turns a date such as "E2" back into its received position 2.
            seen.push_back(std::stoul(e.expiration_date.substr(1)));
        }
        // Shows that the original days are kept, with -1 still -1 after the sort. It cannot show
        // whether two equal days changed places; the loop below does that.
        EXPECT_EQ(days, c.sorted);
        // Stability: among equal keys, positions ascend.
        for (std::size_t i = 1; i < seen.size(); ++i) {
            // Compares the sort keys rather than the raw days, so a -1 next to a 0 counts as a tie
            // as well.
            if (std::max(days[i], 0) == std::max(days[i - 1], 0)) {
                EXPECT_LT(seen[i - 1], seen[i]) << i;
            }
        }
    }
}

// Long enough that an unstable sort would reorder equal keys.
TEST(NestedChainTest, LongListsKeepReceivedOrderAmongEqualKeys) {
    // A multiple of 3, so each of the three day values used below occurs 20 times.
    constexpr int kCount = 60;
    std::vector<std::string> texts;
    std::string expirations;
    for (int i = 0; i < kCount; ++i) {
        // Both texts parse to the same double, so all 60 strikes tie and must come back exactly as
        // received.
        texts.push_back(i % 2 ? "400" : "400.0");
        if (i) expirations += ',';
        // The days run -1, 0, 1 and repeat: i = 0 gives -1, i = 1 gives 0 and i = 2 gives 1.
        expirations += R"({"expiration-date":"E)" + std::to_string(i) + R"(","days-to-expiration":)" +
                       std::to_string(i % 3 - 1) + "}";
    }
    // Copies the strikes, because the chain they belong to is a temporary that is gone after this
    // statement.
    const auto strikes = processed(oneExpiration(texts)).expirations.front().strikes;
    ASSERT_EQ(strikes.size(), static_cast<std::size_t>(kCount));
    for (int i = 0; i < kCount; ++i) EXPECT_EQ(strikes[i].call_streamer_symbol, "C" + std::to_string(i));

    const auto chain = processed(R"({"items":[{"expirations":[)" + expirations + "]}]}");
    std::vector<std::string> dates;
    for (const auto& e : chain.expirations) dates.push_back(e.expiration_date);
    std::vector<std::string> expected;
    // First come the 40 entries whose key is 0, as E0, E1, E3, E4 and so on, then the 20 with day
    // 1, as E2, E5 and so on.
    for (int i = 0; i < kCount; ++i)
        if (i % 3 != 2) expected.push_back("E" + std::to_string(i));  // days -1 and 0 share the key 0
    for (int i = 2; i < kCount; i += 3) expected.push_back("E" + std::to_string(i));
    EXPECT_EQ(dates, expected);
}

// The QQQ item has an expiration at day 0, which would sort to the front if items were merged;
// finding just two expirations shows that it is left out. The unknown members at both levels must
// not disturb the read.
TEST(NestedChainTest, FirstItemOnlyAndAbsentMembersTakeTheirDefaults) {
    const auto chain = processed(R"({"items":[
        {"expirations":[
            {"expiration-date":"2025-02-21","days-to-expiration":30},
            {"days-to-expiration":1,"strikes":[{"strike-price":"10","put-streamer-symbol":".SPY250117P10"}]}
        ],"unknown":[1,{"x":2}]},
        {"underlying-symbol":"QQQ","expirations":[{"expiration-date":"2025-01-03","days-to-expiration":0}]}
    ],"other":true})");

    // The first item has no symbol, and the one from the second item must not take its place.
    EXPECT_EQ(chain.underlying_symbol, "");
    ASSERT_EQ(chain.expirations.size(), 2u);
    // Received second, but day 1 sorts before day 30. Its date is absent and reads as empty.
    const auto& first = chain.expirations[0];
    EXPECT_EQ(first.expiration_date, "");
    EXPECT_EQ(first.days_to_expiration, 1);
    ASSERT_EQ(first.strikes.size(), 1u);
    EXPECT_EQ(first.strikes[0].strike, 10.0);
    EXPECT_EQ(first.strikes[0].call_streamer_symbol, "");
    EXPECT_EQ(first.strikes[0].put_streamer_symbol, ".SPY250117P10");
    EXPECT_EQ(chain.expirations[1].expiration_date, "2025-02-21");
    // An expiration without a "strikes" member is kept, with an empty list.
    EXPECT_TRUE(chain.expirations[1].strikes.empty());
}

TEST(NestedChainTest, NoItemsIsAProtocolError) {
    // The read itself succeeds because "items" is present, so the error checked below comes from
    // process_nested_chain.
    auto chain = tastytrade::process_nested_chain(json::read<NestedChainData>(R"({"items":[]})"));
    ASSERT_FALSE(chain);
    EXPECT_EQ(chain.error().kind, TtError::Kind::Protocol);
    EXPECT_EQ(chain.error().display(), "protocol error: nested chain has no items");
}

TEST(NestedChainTest, AnswersThatDoNotReadAsTheRecordsFail) {
    struct Case {
        const char* name;
        std::string answer;
        std::string error;  // prefix of the reader's message
    };
    // The reader converts nothing: "3" is not taken as a number, 3.5 is not rounded, 400 is not
    // taken as text, and null does not count as an absent member. A repeated member is an error
    // even when both values are empty lists.
    const Case cases[] = {
        {"no items", R"({"data":{}})", "missing field `items`"},
        {"no data", R"({"items":[]})", "missing field `data`"},
        {"days as text", R"({"data":{"items":[{"expirations":[{"days-to-expiration":"3"}]}]}})", "invalid type"},
        {"days as a fraction", R"({"data":{"items":[{"expirations":[{"days-to-expiration":3.5}]}]}})", "invalid type"},
        {"strike as a number", R"({"data":{"items":[{"expirations":[{"strikes":[{"strike-price":400}]}]}]}})", "invalid type"},
        {"null symbol", R"({"data":{"items":[{"underlying-symbol":null}]}})", "invalid type"},
        {"repeated strikes", R"({"data":{"items":[{"expirations":[{"strikes":[],"strikes":[]}]}]}})", "duplicate field `strikes`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // A successful read falls through to ADD_FAILURE. EXPECT_THROW would not do here, as
            // the text of the exception is checked as well.
            json::read<tastytrade::Envelope<NestedChainData>>(c.answer);
            ADD_FAILURE() << "read";
        } catch (const json::ReadError& e) {
            const std::string what = e.what();
            EXPECT_EQ(what.rfind(c.error, 0), 0u) << what;
            // The reader's messages also tell where in the text the read stopped.
            EXPECT_NE(what.find(" at line "), std::string::npos) << what;
        }
    }
}

TEST(NestedChainTest, QuoteTokenNeedsBothMembers) {
    // "level" is not a member of the record and is ignored. The second read lacks "dxlink-url" and
    // must throw instead of leaving the address empty.
    const auto token = json::read<tastytrade::Envelope<tastytrade::QuoteTokenData>>(
        R"({"data":{"token":"qt","dxlink-url":"wss://x/realtime","level":"api"}})");
    EXPECT_EQ(token.data.token, "qt");
    EXPECT_EQ(token.data.dxlink_url, "wss://x/realtime");
    EXPECT_THROW(json::read<tastytrade::Envelope<tastytrade::QuoteTokenData>>(R"({"data":{"token":"qt"}})"),
                 json::ReadError);
}

}  // namespace
