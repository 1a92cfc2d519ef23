#include "StandinTestSupport.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace veltrane::standin {
namespace {

using testing::HttpClient;
using testing::endpoint;
using testing::startStandin;

class CompanyTest : public ::testing::Test {
protected:
    testing::Response get(const QString& pathAndQuery) { return http.get(endpoint(*standin, pathAndQuery)); }

    std::unique_ptr<BackendStandin> standin = startStandin();
    HttpClient http;
};

TEST_F(CompanyTest, ListedCompaniesHaveAnEntityMasterAndOthersHaveNoName)
{
    const testing::Response apple = get(QStringLiteral("/api/panels/security-master?symbol=aapl"));
    ASSERT_EQ(apple.status, 200);
    const QJsonObject master = apple.json();
    EXPECT_EQ(master.value("name").toString(), QStringLiteral("Apple Inc"));
    EXPECT_EQ(master.value("cik").toString(), QStringLiteral("9990000101"));
    EXPECT_EQ(master.value("sic").toString(), QStringLiteral("3571"));
    EXPECT_EQ(master.value("former_names").toArray(), QJsonArray{});

    const QJsonObject future = get(QStringLiteral("/api/panels/security-master?symbol=ESZ5")).json();
    EXPECT_EQ(future.value("security_type").toString(), QStringLiteral("Future"));
    EXPECT_EQ(future.value("name").toString(), QStringLiteral("E-mini S&P 500 futures"));
    for (const char* symbol : {"ZZZZ", "M%26T"}) {
        SCOPED_TRACE(symbol);
        const testing::Response unknown = get(QStringLiteral("/api/panels/security-master?symbol=%1").arg(symbol));
        EXPECT_EQ(unknown.status, 200);
        EXPECT_FALSE(unknown.json().contains("name"));
    }
    EXPECT_EQ(get(QStringLiteral("/api/panels/security-master")).status, 400);
}

TEST_F(CompanyTest, FundamentalsCarryTheFourGroupsWithNumbersAndAPriceFromTheTape)
{
    const testing::Response nvidia = get(QStringLiteral("/api/panels/fundamentals?symbol=NVDA"));
    ASSERT_EQ(nvidia.status, 200);
    const QJsonObject answer = nvidia.json();
    for (const char* group : {"overview", "valuation", "profitability", "consensus"})
        EXPECT_TRUE(answer.value(group).isObject()) << group;
    const QJsonObject consensus = answer.value("consensus").toObject();
    const double last = get(QStringLiteral("/api/panels/batch-quote?symbols=NVDA")).json().value("quotes").toArray()
                            .first().toObject().value("last").toDouble();
    EXPECT_DOUBLE_EQ(consensus.value("current_price").toDouble(), last);
    EXPECT_GT(consensus.value("target_price").toDouble(), last);
    EXPECT_TRUE(answer.value("overview").toObject().value("market_cap").isDouble());

    const QJsonObject unknown = get(QStringLiteral("/api/panels/fundamentals?symbol=ZZZZ")).json();
    EXPECT_EQ(unknown.value("overview").toObject().value("name").toString(), QStringLiteral("ZZZZ"));
    EXPECT_FALSE(unknown.contains("consensus"));
    EXPECT_EQ(get(QStringLiteral("/api/panels/fundamentals?symbol=")).status, 400);
}

}  // namespace
}  // namespace veltrane::standin
