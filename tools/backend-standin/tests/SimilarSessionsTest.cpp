#include "StandinTestSupport.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace veltrane::standin {
namespace {

using testing::endpoint;
using testing::kStartMs;

class SimilarSessionsTest : public testing::EsTapeTest {
protected:
    testing::Response similar(const QString& query)
    {
        return http.get(endpoint(*standin, QStringLiteral("/api/chart/similar?") + query));
    }
};

TEST_F(SimilarSessionsTest, RecordedFuturesGetEarlierSessionsAtTheSameTimeOfDay)
{
    const qint64 t = kStartMs / 1000 - 3600;
    const testing::Response response = similar(QStringLiteral("symbol=ES&t=%1&k=30&n=25").arg(t));
    ASSERT_EQ(response.status, 200) << response.body.toStdString();
    const QJsonObject body = response.json();
    const QJsonArray matches = body.value(QStringLiteral("matches")).toArray();
    ASSERT_EQ(matches.size(), 25);
    for (const QJsonValue& value : matches) {
        const qint64 at = value.toObject().value(QStringLiteral("t")).toInteger();
        EXPECT_LT(at, t);
        // Difference in time of day, wrapped into 0 to 86,399. A match from yesterday but 30
        // minutes later in the day gives 86,400 - 1,800 = 84,600, which passes the upper branch
        // (83,700 or more); one 30 minutes earlier in the day gives 1,800 and passes the lower.
        const qint64 offset = ((t - at) % 86'400 + 86'400) % 86'400;
        EXPECT_TRUE(offset <= 45 * 60 + 60 || offset >= 86'400 - 45 * 60) << offset;
    }
    EXPECT_EQ(body.value(QStringLiteral("k")).toInt(), 30);
    // The answer is stamped with the start of t's minute: t is 1,719,750,607 here, so asOf is
    // 1,719,750,600.
    EXPECT_EQ(body.value(QStringLiteral("asOf")).toInteger(), t / 60 * 60);
    EXPECT_EQ(body.value(QStringLiteral("path")).toArray().size(), 60);
    EXPECT_EQ(body.value(QStringLiteral("stats")).toObject().value(QStringLiteral("fwd60")).toObject()
                  .value(QStringLiteral("n")).toInt(), 25);
    EXPECT_EQ(similar(QStringLiteral("symbol=ES&t=%1&k=30&n=25").arg(t)).body, response.body) << "repeatable";
}

TEST_F(SimilarSessionsTest, RefusalsSayWhy)
{
    struct Case {
        const char* name;
        QString query;
        int status;
    };
    const qint64 now = kStartMs / 1000;
    // The last case is not in the future: the fixture moved its clock ten minutes past kStartMs,
    // so now + 600 is the clock's current second, and that is already refused.
    const std::vector<Case> cases = {
        {"unrecorded symbol", QStringLiteral("symbol=AAPL&t=%1").arg(now - 3600), 400},
        {"no time", QStringLiteral("symbol=ES"), 400},
        {"past the tape", QStringLiteral("symbol=NQ&t=%1").arg(now + 600), 422},
    };
    for (const Case& c : cases) {
        const testing::Response response = similar(c.query);
        EXPECT_EQ(response.status, c.status) << c.name;
        if (c.status == 422) {
            const QJsonObject body = response.json();
            EXPECT_EQ(body.value(QStringLiteral("reason")).toString(), QStringLiteral("past_tape_edge"));
            EXPECT_GT(body.value(QStringLiteral("asOf")).toInteger(), 0);
        }
    }
}

} // namespace
} // namespace veltrane::standin
