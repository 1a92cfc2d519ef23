/*
 * Checks veltrane_account_v2_compute from the caller's side: a JSON text goes in, and a
 * fixed-layout result or null comes out. computeAccount ties the result to its free function, and
 * the tests compare whole text arrays through bytesOf and padded, so the bytes after a text count
 * as well. On null the reason is read from veltrane_last_error, a text that outlives the call that
 * set it, so the refusal test plants a known text before calling.
 */
#include "veltrane/account_v2.h"

#include "Guard.h"

#include "FixedTextBytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using AccountPtr = std::unique_ptr<AccountV2Result, decltype(&veltrane_account_v2_free)>;

// The deleter hands the result back to the engine's own free function. A unique_ptr skips its
// deleter when it holds null, so a refused document needs no separate path.
AccountPtr computeAccount(const char* json) { return {veltrane_account_v2_compute(json), &veltrane_account_v2_free}; }

using veltrane::testing::bytesOf;
using veltrane::testing::padded;

TEST(AccountV2Test, CopiesEveryFieldOfTheAccount) {
    const auto result = computeAccount(R"({"account":{"id":"U1234567","type":"margin","cash_balance":1500.5,
        "buying_power":6002,"equity":-12.25,"day_pnl_dollars":-340.75,"day_pnl_pct":-0.021,
        "open_positions":3,"currency":"USD"}})");
    ASSERT_NE(result, nullptr) << veltrane_last_error();

    EXPECT_EQ(bytesOf(result->id), padded("U1234567", 32));
    EXPECT_EQ(bytesOf(result->type), padded("margin", 16));
    EXPECT_EQ(bytesOf(result->currency), padded("USD", 8));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(result->reserved), 8), std::string(8, '\0'));
    EXPECT_EQ(result->cash_balance, 1500.5);
    EXPECT_EQ(result->buying_power, 6002.0);
    EXPECT_EQ(result->equity, -12.25);  // passed through, not checked
    EXPECT_EQ(result->day_pnl_dollars, -340.75);
    // -0.021 has no exact binary form, so plain equality holds only if the engine's parser rounds
    // to the same double as the compiler does for this literal.
    EXPECT_EQ(result->day_pnl_pct, -0.021);
    EXPECT_EQ(result->open_positions, 3);
}

TEST(AccountV2Test, MissingFiguresAndTextsComeOutZeroAndEmpty) {
    const auto result = computeAccount(R"({"account":{"id":" "}})");
    ASSERT_NE(result, nullptr) << veltrane_last_error();

    EXPECT_EQ(bytesOf(result->id), padded(" ", 32));  // one blank is an id
    EXPECT_EQ(bytesOf(result->type), std::string(16, '\0'));
    EXPECT_EQ(bytesOf(result->currency), std::string(8, '\0'));
    EXPECT_EQ(result->cash_balance, 0.0);
    EXPECT_EQ(result->buying_power, 0.0);
    EXPECT_EQ(result->equity, 0.0);
    EXPECT_EQ(result->day_pnl_dollars, 0.0);
    EXPECT_EQ(result->day_pnl_pct, 0.0);
    EXPECT_EQ(result->open_positions, 0);
}

TEST(AccountV2Test, TextsAreCutByBytesToLeaveATerminator) {
    struct Case {
        const char* name;
        std::string id;
        std::string currency;
        std::string expectedId;
        std::string expectedCurrency;
    };
    const std::string forty(40, 'A');
    // 30 letters plus the two bytes of é make 32, one more than fits beside the terminator. The
    // cut at 31 keeps C3 and drops A9, so a caller may receive a text that is not valid UTF-8.
    const std::string thirtyAndE = std::string(30, 'b') + "\xC3\xA9";  // é straddles the limit
    const std::vector<Case> cases = {
        {"long id keeps 31 bytes", forty, "USD", forty.substr(0, 31), "USD"},
        {"id of exactly 31 bytes is whole", forty.substr(0, 31), "EUR", forty.substr(0, 31), "EUR"},
        {"multi-byte character is split", thirtyAndE, "CHF", thirtyAndE.substr(0, 31), "CHF"},
        {"long currency keeps 7 bytes", "A1", "DOLLARS-US", "A1", "DOLLARS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The texts are pasted in unescaped, so a new case must not hold a bare quote or
        // backslash.
        const std::string json = R"({"account":{"id":")" + c.id + R"(","currency":")" + c.currency + R"("}})";
        const auto result = computeAccount(json.c_str());
        ASSERT_NE(result, nullptr) << veltrane_last_error();
        EXPECT_EQ(bytesOf(result->id), padded(c.expectedId, 32));
        EXPECT_EQ(bytesOf(result->currency), padded(c.expectedCurrency, 8));
    }
}

TEST(AccountV2Test, ReadsTheArrayFormsOfRootAndBody) {
    // The outer array stands for the root and its one element for the account, whose members go by
    // position. The figures 1 to 6 run from cash_balance to open_positions.
    const auto result = computeAccount(R"([["A1","cash",1,2,3,4,5,6,"USD"]])");
    ASSERT_NE(result, nullptr) << veltrane_last_error();

    EXPECT_EQ(bytesOf(result->id), padded("A1", 32));
    EXPECT_EQ(bytesOf(result->type), padded("cash", 16));
    EXPECT_EQ(result->cash_balance, 1.0);
    EXPECT_EQ(result->day_pnl_pct, 5.0);
    EXPECT_EQ(result->open_positions, 6);
    EXPECT_EQ(bytesOf(result->currency), padded("USD", 8));
}

TEST(AccountV2Test, RefusalsReturnNullWithTheirReason) {
    struct Case {
        const char* name;
        const char* json;
        std::string error;
    };
    const std::string missing =
        "account_v2: missing `account` key — single-account workspace requires one record";
    const std::string emptyId =
        "account_v2: empty `account.id` — single-account workspace requires a non-empty id";
    const std::string badText = "account_v2: account_json pointer is null or not UTF-8";
    // An account key that is absent, null or in another case gives the same missing text, while an
    // account without an id gets the empty-id text. The last document also shows that the integer
    // 10 is accepted for equity, since reading gets as far as the id check; the reverse, 3.0 for
    // open_positions, is refused.
    const std::vector<Case> cases = {
        {"null document", nullptr, badText},
        {"not UTF-8", "{\"account\":{\"id\":\"\xFF\"}}", badText},
        {"empty document", "", "account_v2: JSON parse failed: EOF while parsing a value at line 1 column 0"},
        {"fractional integer", R"({"account":{"id":"A","open_positions":3.0}})",
         "account_v2: JSON parse failed: invalid type: floating point `3`, expected i64 at line 1 column 41"},
        {"null figure", R"({"account":{"id":"A","equity":null}})",
         "account_v2: JSON parse failed: invalid type: null, expected f64 at line 1 column 34"},
        {"account not a record", R"({"account":"A1"})",
         "account_v2: JSON parse failed: invalid type: string \"A1\", expected struct AccountJsonBody at line 1 "
         "column 15"},
        {"id given twice", R"({"account":{"id":"A","id":"A"}})",
         "account_v2: JSON parse failed: duplicate field `id` at line 1 column 25"},
        {"account key missing", "{}", missing},
        {"account null", R"({"account":null})", missing},
        {"account key in other case", R"({"Account":{"id":"A1"}})", missing},
        {"empty id", R"({"account":{"type":"margin","equity":10}})", emptyId},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Several cases expect the same text, so without this reset a refusal that set nothing
        // could pass on what the case before it left.
        veltrane::ffi::setLastError("before");
        EXPECT_EQ(computeAccount(c.json), nullptr);
        EXPECT_EQ(std::string(veltrane_last_error()), c.error);
    }
}

TEST(AccountV2Test, SuccessKeepsTheLastFailureText) {
    ASSERT_EQ(computeAccount("{}"), nullptr);
    const std::string failure = veltrane_last_error();

    // Success does not clear the text, so a caller has to judge by the returned pointer and read
    // the text only after a null.
    ASSERT_NE(computeAccount(R"({"account":{"id":"A1"}})"), nullptr);
    EXPECT_EQ(std::string(veltrane_last_error()), failure);
}

}  // namespace
