#include "StandinTestSupport.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace veltrane::standin {
namespace {

using testing::endpoint;
using testing::onEsGrid;

// Its days are the stand-in's own calendar, so the hours are read on the stand-in's clock too:
// on that Sunday ES stands at Friday's close.
class SessionRangeTest : public testing::EsTapeTest {
protected:
    SessionRangeTest() : EsTapeTest(testing::kStartMs) {}

    testing::Response range(const QString& query)
    {
        return http.get(endpoint(*standin, QStringLiteral("/api/live/session-range?") + query));
    }
};

// The stand-in's clock starts at 09:30 New York on Sunday 2024-06-30; Friday the 28th was the
// last session, its overnight from Thursday evening.
TEST_F(SessionRangeTest, TheDaysRangesNestAndSitOnTheTickGrid)
{
    const testing::Response response = range(QStringLiteral("symbol=ES&date=2024-06-28"));
    ASSERT_EQ(response.status, 200) << response.body.toStdString();
    const QJsonObject reply = response.json();
    EXPECT_EQ(reply.value(QStringLiteral("date")).toString(), QStringLiteral("2024-06-28"));
    const QJsonObject overnight = reply.value(QStringLiteral("overnight")).toObject();
    const QJsonObject asia = reply.value(QStringLiteral("asia")).toObject();
    const QJsonObject yesterday = reply.value(QStringLiteral("yesterday")).toObject();
    for (const QJsonObject& part : {overnight, asia, yesterday}) {
        const double high = part.value(QStringLiteral("high")).toDouble();
        const double low = part.value(QStringLiteral("low")).toDouble();
        ASSERT_GT(low, 0.0);
        EXPECT_GE(high, low);
        EXPECT_TRUE(onEsGrid(high) && onEsGrid(low)) << high << " " << low;
    }
    EXPECT_LE(asia.value(QStringLiteral("high")).toDouble(), overnight.value(QStringLiteral("high")).toDouble())
        << "Asia is the first part of the overnight session";
    EXPECT_GE(asia.value(QStringLiteral("low")).toDouble(), overnight.value(QStringLiteral("low")).toDouble());
    const double close = yesterday.value(QStringLiteral("close")).toDouble();
    EXPECT_GE(close, yesterday.value(QStringLiteral("low")).toDouble());
    EXPECT_LE(close, yesterday.value(QStringLiteral("high")).toDouble());
    EXPECT_FALSE(overnight.contains(QStringLiteral("close")));
}

TEST_F(SessionRangeTest, ADayNotBegunLeavesItsRangesOutAndBadQueriesAreRefused)
{
    const testing::Response later = range(QStringLiteral("symbol=ES&date=2024-07-03"));
    ASSERT_EQ(later.status, 200);
    EXPECT_TRUE(later.json().value(QStringLiteral("overnight")).toObject().isEmpty());
    EXPECT_TRUE(later.json().value(QStringLiteral("yesterday")).toObject().isEmpty());

    for (const char* query : {"symbol=ES", "symbol=ES&date=30/06/2024", "date=2024-06-30"})
        EXPECT_EQ(range(QString::fromLatin1(query)).status, 400) << query;
}

}  // namespace
}  // namespace veltrane::standin
