#include "MarketState.h"
#include "StandinTestSupport.h"

#include <QDate>
#include <QJsonArray>
#include <QSet>

#include <gtest/gtest.h>

namespace veltrane::standin {
namespace {

using OwnershipTest = testing::StillClockTest;

TEST_F(OwnershipTest, InsiderAndAnalystAnswersFollowTheSymbolAndRefuseNone)
{
    for (const char* path : {"/api/panels/insider-activity", "/api/panels/analyst-ratings"}) {
        SCOPED_TRACE(path);
        const QString base = QString::fromLatin1(path);
        const testing::Response nvidia = get(base + QStringLiteral("?symbol=NVDA"));
        const testing::Response unlisted = get(base + QStringLiteral("?symbol=QRST"));
        ASSERT_EQ(nvidia.status, 200);
        ASSERT_EQ(unlisted.status, 200);
        EXPECT_EQ(nvidia.json().value("symbol").toString(), QStringLiteral("NVDA"));
        EXPECT_EQ(unlisted.json().value("symbol").toString(), QStringLiteral("QRST"));
        EXPECT_NE(nvidia.body, unlisted.body);
        for (const QString& bad : {QString(), QStringLiteral("?symbol="), QStringLiteral("?symbol=A%20B")}) {
            const testing::Response refused = get(base + bad);
            EXPECT_EQ(refused.status, 400) << bad.toStdString();
            EXPECT_TRUE(refused.json().contains("error"));
        }
    }
    const QJsonObject consensus =
        get(QStringLiteral("/api/panels/analyst-ratings?symbol=NVDA")).json().value("consensus").toObject();
    // The market's last close, not the catalogue's base.
    EXPECT_NEAR(consensus.value("last_price").toDouble(), lastCloseOf(QStringLiteral("NVDA"), kDefaultSeed, testing::kStartMs),
                0.005);
    EXPECT_LT(consensus.value("target_low").toDouble(), consensus.value("target_mean").toDouble());
    EXPECT_GT(consensus.value("target_high").toDouble(), consensus.value("target_mean").toDouble());
}

TEST_F(OwnershipTest, TheInsiderSummaryCountsTheOpenMarketTradesOfTheLast30Days)
{
    const QJsonObject answer = get(QStringLiteral("/api/panels/insider-activity?symbol=AAPL")).json();
    const QDate today(2024, 6, 30);
    int buys = 0;
    int sells = 0;
    QSet<QString> sellers;
    for (const QJsonValue& value : answer.value("events").toArray()) {
        const QJsonObject event = value.toObject();
        const QDate day = QDate::fromString(event.value("tx_date").toString(), Qt::ISODate);
        ASSERT_TRUE(day.isValid());
        EXPECT_LE(day, today);
        EXPECT_EQ(event.value("shares").toDouble() < 0,
                  event.value("tx_type").toString() == QLatin1String("OPENMARKETSELL") ||
                      event.value("tx_type").toString() == QLatin1String("GIFT"));
        if (day.daysTo(today) > 30)
            continue;
        buys += event.value("tx_type").toString() == QLatin1String("OPENMARKETBUY") ? 1 : 0;
        if (event.value("tx_type").toString() == QLatin1String("OPENMARKETSELL")) {
            ++sells;
            sellers.insert(event.value("insider_name").toString());
        }
    }
    const QJsonObject summary = answer.value("summary").toObject();
    EXPECT_EQ(summary.value("buy_count_30d").toInt(-1), buys);
    EXPECT_EQ(summary.value("sell_count_30d").toInt(-1), sells);
    EXPECT_EQ(summary.value("unique_sellers_30d").toInt(-1), sellers.size());
}

TEST_F(OwnershipTest, EveryRosterFundOpensItsFilingAndAnUnknownCikIsAnError)
{
    const QJsonArray funds = get(QStringLiteral("/api/panels/fund-holdings")).json().value("funds").toArray();
    ASSERT_GE(funds.size(), 20);
    for (const QJsonValue& value : funds) {
        const QJsonObject fund = value.toObject();
        SCOPED_TRACE(fund.value("cik").toString().toStdString());
        const QString cik = fund.value("cik").toString();
        const testing::Response response = get(QStringLiteral("/api/panels/fund-holdings?cik=%1").arg(cik));
        ASSERT_EQ(response.status, 200);
        const QJsonObject filing = response.json();
        EXPECT_EQ(filing.value("name").toString(), fund.value("name").toString());
        EXPECT_EQ(filing.value("book_value_usd").toDouble(), fund.value("book_value_usd").toDouble());
        // 13F reports for the quarter to March are due by mid-May.
        EXPECT_EQ(filing.value("quarter").toString(), QStringLiteral("2024-Q1"));
        const QJsonArray holdings = filing.value("holdings").toArray();
        EXPECT_EQ(holdings.size(), filing.value("positions").toInt());
        int added = 0;
        for (const QJsonValue& holding : holdings)
            added += holding.toObject().value("state").toString() == QLatin1String("ADD") ? 1 : 0;
        EXPECT_EQ(filing.value("added_count").toInt(-1), added);
    }
    const testing::Response unknown = get(QStringLiteral("/api/panels/fund-holdings?cik=0000000001"));
    EXPECT_EQ(unknown.status, 404);
    EXPECT_FALSE(unknown.json().value("error").toString().isEmpty());
}

}  // namespace
}  // namespace veltrane::standin
