// The IBKR account driver against the gateway stand-in over real sockets: the
// account list first, then the summary and every positions page each period,
// one error for a run of failures, and nothing before the account is asked for.
#include "IbkrGatewayFixture.h"
#include "IbkrPortfolioRoutes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace veltrane;
using namespace std::chrono_literals;
using test::waitUntil;

// The account event must carry this text unchanged, so its spacing and key order matter to the
// comparison.
constexpr char kSummary[] = R"({"accountcode":{"value":"DU123"},"netliquidation":{"amount":100250.5,"currency":"USD"}})";

// Numbers the rows from 0, so a lost, repeated or reordered row changes the joined text.
std::vector<std::string> positionRows(int count) {
    std::vector<std::string> rows;
    for (int i = 0; i < count; ++i) rows.push_back(R"({"conid":)" + std::to_string(i) + R"(,"position":1})");
    return rows;
}

std::string joinedRows(const std::vector<std::string>& rows) {
    std::string joined = "[";
    // The text starts as a lone bracket, so a size above 1 means a row is already there and a
    // comma is due. No rows give an empty array.
    for (const std::string& row : rows) joined += (joined.size() > 1 ? "," : "") + row;
    return joined + "]";
}

class IbkrAccountTest : public test::IbkrGatewayFixture {
protected:
    void SetUp() override {
        IbkrGatewayFixture::SetUp();
        // Set before start() so that several polls fit into a short test.
        timing.account.period = 100ms;
        // Two pages: a full one and one row.
        veltrane::testing::routeIbkrPortfolio(*standin, "/v1/api", "DU123", kSummary, positionRows(31));
    }

    // Other failures travel under the same event name, so only payloads of the account kind are
    // counted.
    std::vector<std::string> accountErrors() const {
        std::vector<std::string> errors;
        for (const std::string& payload : payloadsOf("ibkr.error"))
            if (payload.find(R"("kind":"account")") != std::string::npos) errors.push_back(payload);
        return errors;
    }
};

TEST_F(IbkrAccountTest, AskedForTheAccountTheClientListsAccountsThenPublishesSummaryAndEveryPositionsPage) {
    ASSERT_EQ(start(), 0) << veltrane_last_error();
    // Three polling periods, long enough for a driver that polls unasked to give itself away.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(standin->countOf("/v1/api/portfolio/accounts"), 0u) << "nothing is polled before it is asked for";

    ASSERT_EQ(veltrane_ibkr_subscribe_account(handle), 0) << veltrane_last_error();
    ASSERT_EQ(veltrane_ibkr_subscribe_account(handle), 0) << "a second call does nothing";
    // Two events mean that a second period has run, which gives the listing count below its
    // meaning: accounts are listed once, not once per poll.
    ASSERT_TRUE(waitUntil([&] { return payloadsOf("ibkr.account").size() >= 2; }));

    const std::string expected = R"({"client_id":)" + std::to_string(clientId) + R"(,"summary":)" + kSummary +
                                 R"(,"positions":)" + joinedRows(positionRows(31)) + "}";
    EXPECT_EQ(payloadsOf("ibkr.account").front(), expected);
    EXPECT_EQ(standin->countOf("/v1/api/portfolio/accounts"), 1u) << "one driver, listing once";
    EXPECT_EQ(standin->requests().front().path, "/v1/api/tickle");
    std::vector<std::string> portfolio;
    for (const auto& request : standin->requests())
        if (request.path.starts_with("/v1/api/portfolio/")) portfolio.push_back(request.path);
    // An ASSERT, since the next check reads four elements from the start.
    ASSERT_GE(portfolio.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(portfolio.begin(), portfolio.begin() + 4),
              (std::vector<std::string>{"/v1/api/portfolio/accounts", "/v1/api/portfolio/DU123/summary",
                                        "/v1/api/portfolio/DU123/positions/0", "/v1/api/portfolio/DU123/positions/1"}));
    EXPECT_TRUE(accountErrors().empty());
}

// Failures are reported when a run begins, not for each poll.
TEST_F(IbkrAccountTest, ARunOfFailedPollsIsReportedOnceAndTheNextSuccessListsTheAccountsAgain) {
    standin->route("GET", "/v1/api/portfolio/DU123/summary", GatewayStandin::Reply{500, "portfolio busy"});
    ASSERT_EQ(start(), 0) << veltrane_last_error();
    ASSERT_EQ(veltrane_ibkr_subscribe_account(handle), 0);
    // By the third request at least two polls have already failed, so a report per failure would
    // show as more than one error.
    ASSERT_TRUE(standin->waitForRequests("/v1/api/portfolio/DU123/summary", 3, 5s));
    ASSERT_EQ(accountErrors().size(), 1u);
    EXPECT_NE(accountErrors().front().find("api error: 500"), std::string::npos) << accountErrors().front();
    EXPECT_TRUE(payloadsOf("ibkr.account").empty());

    // Replaces the failing route while the driver keeps polling; no new subscribe call is made.
    standin->route("GET", "/v1/api/portfolio/DU123/summary", GatewayStandin::Reply{200, kSummary});
    ASSERT_TRUE(waitUntil([&] { return !payloadsOf("ibkr.account").empty(); }));
    EXPECT_GE(standin->countOf("/v1/api/portfolio/accounts"), 2u) << "listed again after the failure";
    // Recovery adds no error of its own.
    EXPECT_EQ(accountErrors().size(), 1u);
}

TEST_F(IbkrAccountTest, WithoutAClientTheAccountCannotBeAsked) {
    // No client was started, so a null handle is refused with 1.
    EXPECT_EQ(veltrane_ibkr_subscribe_account(nullptr), 1);
}

}  // namespace
