#include "app/FootprintFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

QJsonArray bars()
{
    return QJsonDocument::fromJson(tpoHistoryFixture()).object().value("ohlc").toArray();
}

TEST(FootprintFixtureTest, ThirteenHalfHourBarsInWrittenKeyOrder)
{
    const QByteArray json = tpoHistoryFixture();
    EXPECT_FALSE(json.contains(' '));
    EXPECT_TRUE(json.startsWith("{\"symbol\":\"ES\",\"ohlc\":[{\"time\":1768401000,\"open\":5000.25,\"high\":5012,"
                                "\"low\":5000.25,\"close\":5012,\"volume\":"));
    const QJsonArray ohlc = bars();
    ASSERT_EQ(ohlc.size(), 13);
    EXPECT_EQ(ohlc[12].toObject().value("time").toInteger(), 1768401000 + 12 * 1800);
}

TEST(FootprintFixtureTest, BarZeroLevelsAndBands)
{
    const QJsonObject bar = bars()[0].toObject();
    const QJsonArray levels = bar.value("levels").toArray();
    ASSERT_EQ(levels.size(), 48);
    EXPECT_EQ(levels.first().toObject().value("p").toDouble(), 5000.25);
    EXPECT_EQ(levels.last().toObject().value("p").toDouble(), 5012.0);

    struct Expect {
        double price;
        double buy;
        double sell;
    };
    // 5002.00 sits in the stacked sell band, 5004.25 in the balanced one. Regular levels:
    // tick 20022 (5005.50) is even and divisible by 3, 20025 (5006.25) odd and divisible
    // by 3. Mid 20024.5, half 23.5.
    const double w22 = 1.0 - 2.5 / 23.5;
    const double w25 = 1.0 - 0.5 / 23.5;
    const Expect expected[] = {{5002.0, 2, 60},
                               {5004.25, 12, 12},
                               {5005.5, 18 * w22 + 2 + 4, 14 * w22 + 2 + 3},
                               {5006.25, 18 * w25 + 2 + 4, 14 * w25 + 2}};
    double buyTotal = 0;
    double sellTotal = 0;
    for (const QJsonValue& value : levels) {
        const QJsonObject level = value.toObject();
        buyTotal += level.value("bv").toDouble();
        sellTotal += level.value("sv").toDouble();
        EXPECT_EQ(level.value("tc").toInt(), 3);
        for (const Expect& e : expected) {
            if (level.value("p").toDouble() != e.price)
                continue;
            EXPECT_DOUBLE_EQ(level.value("bv").toDouble(), e.buy) << e.price;
            EXPECT_DOUBLE_EQ(level.value("sv").toDouble(), e.sell) << e.price;
        }
    }
    EXPECT_DOUBLE_EQ(bar.value("buy_volume").toDouble(), buyTotal);
    EXPECT_DOUBLE_EQ(bar.value("sell_volume").toDouble(), sellTotal);
    EXPECT_DOUBLE_EQ(bar.value("volume").toDouble(), buyTotal + sellTotal);
}

} // namespace
} // namespace veltrane
