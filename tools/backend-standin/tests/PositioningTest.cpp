#include "StandinTestSupport.h"

#include <QJsonArray>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace veltrane::standin {
namespace {

using testing::HttpClient;
using testing::endpoint;
using testing::kStartMs;
using testing::startStandin;

struct PositioningStandin {
    PositioningStandin()
    {
        StandinOptions options;
        options.clockMs = [this] { return nowMs; };
        standin = startStandin(options);
    }

    QJsonObject get(const QString& pathAndQuery, int expectedStatus = 200)
    {
        const auto response = http.get(endpoint(*standin, pathAndQuery));
        EXPECT_EQ(response.status, expectedStatus) << pathAndQuery.toStdString();
        return QJsonDocument::fromJson(response.body).object();
    }

    qint64 nowMs = kStartMs;
    std::unique_ptr<BackendStandin> standin;
    HttpClient http;
};

TEST(PositioningTest, HoldingsCoverTheLastCompletedQuarterAndAddUp)
{
    PositioningStandin backend;
    const QJsonObject answer = backend.get(QStringLiteral("/api/panels/institutional-holdings?symbol=aapl"));
    // The clock stands on 30 June 2024, so the last completed quarter is the first.
    EXPECT_EQ(answer.value(QStringLiteral("quarter")).toString(), QStringLiteral("2024-Q1"));
    EXPECT_EQ(answer.value(QStringLiteral("quarter_prior")).toString(), QStringLiteral("2023-Q4"));
    const QJsonArray holders = answer.value(QStringLiteral("holders")).toArray();
    ASSERT_GE(holders.size(), 10);
    double net = 0.0;
    for (const QJsonValue& value : holders) {
        const QJsonObject holder = value.toObject();
        EXPECT_FALSE(holder.value(QStringLiteral("manager_name")).toString().isEmpty());
        EXPECT_EQ(holder.value(QStringLiteral("quarter")).toString(), QStringLiteral("2024-Q1"));
        EXPECT_GT(holder.value(QStringLiteral("market_value_usd")).toDouble(), 0.0);
        net += holder.value(QStringLiteral("shares")).toDouble() - holder.value(QStringLiteral("shares_prior")).toDouble();
    }
    const QJsonObject summary = answer.value(QStringLiteral("summary")).toObject();
    EXPECT_EQ(summary.value(QStringLiteral("total_holders")).toInt(), holders.size());
    EXPECT_NEAR(summary.value(QStringLiteral("net_shares_change")).toDouble(), net, 1e-3);
    EXPECT_EQ(answer.value(QStringLiteral("excluded")).toArray().size(), 1);

    EXPECT_EQ(backend.get(QStringLiteral("/api/panels/institutional-holdings?symbol=AAPL")), answer);
    EXPECT_NE(backend.get(QStringLiteral("/api/panels/institutional-holdings?symbol=MSFT")), answer);
    backend.get(QStringLiteral("/api/panels/institutional-holdings"), 400);
}

TEST(PositioningTest, SectorRotationGivesElevenFundsWhoseOrderDrifts)
{
    PositioningStandin backend;
    const QJsonObject first = backend.get(QStringLiteral("/api/panels/sector-rotation"));
    const QJsonArray sectors = first.value(QStringLiteral("sectors")).toArray();
    ASSERT_EQ(sectors.size(), 11);
    const double spy = first.value(QStringLiteral("spy_change_1mo_pct")).toDouble();
    QSet<QString> tickers;
    int cyclicals = 0;
    for (const QJsonValue& value : sectors) {
        const QJsonObject sector = value.toObject();
        tickers.insert(sector.value(QStringLiteral("ticker")).toString());
        cyclicals += sector.value(QStringLiteral("cyclical")).toBool() ? 1 : 0;
        EXPECT_NEAR(sector.value(QStringLiteral("rs_1mo_vs_spy")).toDouble(),
                    sector.value(QStringLiteral("change_1mo_pct")).toDouble() - spy, 0.011);
    }
    EXPECT_EQ(tickers.size(), 11);
    EXPECT_EQ(cyclicals, 7);
    EXPECT_EQ(first.value(QStringLiteral("data_state")).toString(), QStringLiteral("live"));
    EXPECT_FALSE(first.value(QStringLiteral("regime")).toString().isEmpty());

    const auto order = [](const QJsonObject& answer) {
        std::vector<std::pair<double, QString>> ranked;
        for (const QJsonValue& value : answer.value(QStringLiteral("sectors")).toArray())
            ranked.emplace_back(value.toObject().value(QStringLiteral("rs_1mo_vs_spy")).toDouble(),
                                value.toObject().value(QStringLiteral("ticker")).toString());
        std::sort(ranked.begin(), ranked.end());
        QStringList tickers;
        for (const auto& entry : ranked)
            tickers.append(entry.second);
        return tickers;
    };
    const QStringList firstOrder = order(first);
    bool changed = false;
    for (int minute = 5; minute <= 120 && !changed; minute += 5) {
        backend.nowMs = kStartMs + minute * 60'000;
        changed = order(backend.get(QStringLiteral("/api/panels/sector-rotation"))) != firstOrder;
    }
    EXPECT_TRUE(changed);
}

}  // namespace
}  // namespace veltrane::standin
