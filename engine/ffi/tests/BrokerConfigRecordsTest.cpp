// The broker clients' configuration texts as records, and the failure texts
// the constructors hand on whole.
#include "veltrane/brokers.h"
#include "veltrane/engine.h"

#include "ibkr/IbkrConfig.h"
#include "tastytrade/TtConfig.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace veltrane;

// Returns the reader's text, or an empty string when the document reads. No case expects an empty
// text, so a config accepted by mistake fails its case. Exceptions of other types escape and fail
// the test.
template <class T>
std::string brokerConfigReadFailure(std::string_view document) {
    try {
        json::read<T>(document);
        return {};
    } catch (const json::ReadError& e) {
        return e.what();
    }
}

TEST(BrokerConfigRecordsTest, IbkrConfigReadsTheAccountAndAnOptionalGateway) {
    struct Case {
        const char* name;
        const char* config;
        // Absent and empty differ: nullopt means the gateway was left out or null, while "" means
        // it was given as an empty text.
        std::optional<std::string> gateway;
        std::string account;
    };
    // Keys are matched by exact case, so "Account_id" is skipped as undeclared and its number is
    // no type error. In the array form the gateway comes first, then the account.
    const Case cases[] = {
        {"account only", R"({"account_id":"DU123"})", std::nullopt, "DU123"},
        {"null gateway", R"({"gateway_url":null,"account_id":"DU123"})", std::nullopt, "DU123"},
        {"empty gateway is present", R"({"account_id":"DU1","gateway_url":""})", "", "DU1"},
        {"texts kept untrimmed", R"({"account_id":" DU1 ","gateway_url":" https://h:5000/v1/api/ "})",
         " https://h:5000/v1/api/ ", " DU1 "},
        {"undeclared keys skipped", R"({"colour":{"a":[[[{}]]]},"account_id":"DU1","Account_id":7})", std::nullopt,
         "DU1"},
        {"array form", R"([null,"DU9"])", std::nullopt, "DU9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto config = json::read<ffi::IbkrConfigJson>(c.config);
        EXPECT_EQ(config.gateway_url, c.gateway);
        EXPECT_EQ(config.account_id, c.account);
    }
}

TEST(BrokerConfigRecordsTest, TastytradeConfigReadsLoginPasswordAndAnOptionalBase) {
    const auto only = json::read<ffi::TtConfigJson>(R"({"password":"p w","login":"trader","remember":true})");
    EXPECT_FALSE(only.base_url);
    EXPECT_EQ(only.login, "trader");
    EXPECT_EQ(only.password, "p w");
    // The array order is base, login, password. The two trailing slashes must survive, because
    // reading the record does not tidy the address.
    const auto full = json::read<ffi::TtConfigJson>(R"(["https://api.cert.tastyworks.com//","a","b"])");
    EXPECT_EQ(full.base_url, "https://api.cert.tastyworks.com//");
    EXPECT_EQ(full.login, "a");
    EXPECT_EQ(full.password, "b");
}

TEST(BrokerConfigRecordsTest, ConfigsThatAreNotTheRecordFailWithTheReadersText) {
    struct Case {
        const char* name;
        // The record type is fixed by the template argument, so the readers of both records share
        // this signature and fit in one table.
        std::string (*read)(std::string_view);
        const char* config;
        const char* failure;
    };
    const auto ibkr = &brokerConfigReadFailure<ffi::IbkrConfigJson>;
    const auto tt = &brokerConfigReadFailure<ffi::TtConfigJson>;
    const Case cases[] = {
        {"ibkr gateway only", ibkr, R"({"gateway_url":"https://h"})", "missing field `account_id` at line 1 column 27"},
        {"ibkr account null", ibkr, R"({"account_id":null})", "invalid type: null, expected a string at line 1 column 18"},
        {"ibkr gateway a number", ibkr, R"({"gateway_url":5000,"account_id":"DU1"})",
         "invalid type: integer `5000`, expected a string at line 1 column 19"},
        {"ibkr array form short", ibkr, "[null]",
         "invalid length 1, expected struct IbkrConfigJson with 2 elements at line 1 column 6"},
        {"ibkr array form long", ibkr, R"([null,"DU1",1])", "trailing characters at line 1 column 13"},
        {"ibkr a list of nothing", ibkr, "[]", "invalid length 0, expected struct IbkrConfigJson with 2 elements at line 1 column 2"},
        {"ibkr a number", ibkr, "7", "invalid type: integer `7`, expected struct IbkrConfigJson at line 1 column 1"},
        {"ibkr account on line two", ibkr, "{\n\"account_id\":1}",
         "invalid type: integer `1`, expected a string at line 2 column 14"},
        {"tt password null", tt, R"({"login":"a","password":null})",
         "invalid type: null, expected a string at line 1 column 28"},
        {"tt login missing", tt, R"({"password":"p"})", "missing field `login` at line 1 column 16"},
        {"tt base a number", tt, R"({"base_url":1,"login":"a","password":"p"})",
         "invalid type: integer `1`, expected a string at line 1 column 13"},
        {"tt array form short", tt, R"([null,"a"])",
         "invalid length 2, expected struct TtConfigJson with 3 elements at line 1 column 10"},
        {"tt a list of nothing", tt, "[]", "invalid length 0, expected struct TtConfigJson with 3 elements at line 1 column 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.read(c.config), c.failure);
    }
}

// The constructors put their prefix before the reader's text and give 9;
// these fail before any address is tried.
TEST(BrokerConfigRecordsTest, ConstructorsReportTheReadersTextWithTheirPrefix) {
    IbkrHandle* ibkr = nullptr;
    // Reading stops at the first error: the wrong gateway type at byte 16 is reported, and the
    // account_id that is also missing is not.
    EXPECT_EQ(veltrane_ibkr_client_new(R"({"gateway_url":5})", &ibkr), 9);
    EXPECT_EQ(ibkr, nullptr);
    EXPECT_STREQ(veltrane_last_error(),
                 "config_json parse error: invalid type: integer `5`, expected a string at line 1 column 16");
    TastytradeHandle* tt = nullptr;
    // base_url is left out too but is optional, so password is the field named, at the closing
    // brace in column 13.
    EXPECT_EQ(veltrane_tastytrade_client_new(R"({"login":"a"})", &tt), 9);
    EXPECT_EQ(tt, nullptr);
    EXPECT_STREQ(veltrane_last_error(), "config_json parse error: missing field `password` at line 1 column 13");
}

}  // namespace
