// veltrane_ibkr_client_new's refusals that need no gateway: configuration
// checks and an address where nothing listens.
#include "veltrane/brokers.h"

#include "ibkr/IbkrHandle.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace veltrane;

struct ConfigCase {
    const char* name;
    std::string config;
    int32_t code;
    std::string errorStart;
    std::string errorAlsoHolds;  // e.g. the parser naming the key
};

class IbkrStartConfigTest : public ::testing::TestWithParam<ConfigCase> {
protected:
    void SetUp() override {
        ffi::IbkrTiming timing;
        timing.rest.connect = std::chrono::milliseconds(500);
        timing.rest.request = std::chrono::milliseconds(1000);
        timing.depth.openTimeout = std::chrono::milliseconds(1000);
        ffi::setIbkrTimingForTesting(timing);
    }
    void TearDown() override { ffi::setIbkrTimingForTesting(std::nullopt); }
};

constexpr const char* kUnreachable =
    "IBKR gateway not reachable or not logged in — start the Client Portal Gateway and log in first: transport: ";

TEST_P(IbkrStartConfigTest, RefusesWithTheResultAndTextAndWritesNoHandle) {
    const ConfigCase& c = GetParam();
    auto* const untouched = reinterpret_cast<IbkrHandle*>(0x1);
    IbkrHandle* handle = untouched;
    EXPECT_EQ(veltrane_ibkr_client_new(c.config.c_str(), &handle), c.code);
    EXPECT_EQ(handle, untouched);
    const std::string error = veltrane_last_error();
    EXPECT_EQ(error.substr(0, c.errorStart.size()), c.errorStart) << error;
    EXPECT_NE(error.find(c.errorAlsoHolds), std::string::npos) << error;
}

const std::string kBlankText =
    "IBKR config must include a non-empty account_id (the sbd subscription is account-scoped)";

// Nothing listens on the default address here, so those cases fail fast at the tickle.
INSTANTIATE_TEST_SUITE_P(
    Configs, IbkrStartConfigTest,
    ::testing::Values(
        ConfigCase{"NotUtf8", "{\"account_id\":\"DU\xff\"}", 2, "config_json is not valid UTF-8", ""},
        ConfigCase{"MissingAccount", R"({"gateway_url":null})", 9, "config_json parse error: ", "account_id"},
        ConfigCase{"DuplicateKey", R"({"account_id":"DU1","account_id":"DU2"})", 9, "config_json parse error: ",
                   "account_id"},
        ConfigCase{"TrailingText", R"({"account_id":"DU1"}])", 9, "config_json parse error: ", ""},
        ConfigCase{"NotJson", "account_id=DU1", 9, "config_json parse error: ", ""},
        ConfigCase{"AccountNotText", R"({"account_id":123})", 9, "config_json parse error: ", ""},
        ConfigCase{"BlankAccount", R"({"account_id":"   "})", 3, kBlankText, ""},
        ConfigCase{"UnicodeBlankAccount", R"({"account_id":"\u00a0\u3000\t"})", 3, kBlankText, ""},
        ConfigCase{"EmptyObject", "{}", 9, "config_json parse error: ", "account_id"},
        ConfigCase{"CleartextRemoteGateway", R"({"account_id":"DU1","gateway_url":"http://gateway.example:5000/v1/api"})",
                   3, "IBKR gateway_url must use https (plain http only to a loopback address", ""},
        ConfigCase{"GatewayThatIsNoUrl", R"({"account_id":"DU123","gateway_url":"not a url"})", 8, kUnreachable, ""},
        ConfigCase{"ExtraKeyAccepted", R"({"account_id":"DU123","colour":"blue"})", 8, kUnreachable, ""},
        ConfigCase{"PlusInAccount", R"({"account_id":"DU1+U2"})", 3, "IBKR config account_id must not contain", ""},
        ConfigCase{"ControlByteInAccount", R"({"account_id":"DU1\u0001"})", 3,
                   "IBKR config account_id must not contain", ""},
        ConfigCase{"OnlyAccountUsesTheDefaultAddress", R"({"account_id":"DU123"})", 8, kUnreachable, ""},
        ConfigCase{"NullGatewayUsesTheDefaultAddress", R"({"account_id":"DU123","gateway_url":null})", 8,
                   kUnreachable, ""},
        ConfigCase{"BlankGatewayUsesTheDefaultAddress", R"({"account_id":"DU123","gateway_url":"   "})", 8,
                   kUnreachable, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IbkrStartNullTest, MissingConfigOrOutPlaceIsOne) {
    IbkrHandle* handle = nullptr;
    EXPECT_EQ(veltrane_ibkr_client_new(nullptr, &handle), 1);
    EXPECT_EQ(veltrane_ibkr_client_new(R"({"account_id":"DU123"})", nullptr), 1);
    EXPECT_EQ(handle, nullptr);
}

}  // namespace
