#include "NewsReplies.h"
#include "StandinTestSupport.h"

#include <QDateTime>
#include <QJsonArray>
#include <QSet>

#include <gtest/gtest.h>

namespace veltrane::standin {
namespace {

using testing::HttpClient;
using testing::endpoint;
using testing::kStartMs;
using testing::startStandin;

class NewsTest : public ::testing::Test {
protected:
    NewsTest()
    {
        StandinOptions options;
        options.clockMs = [this] { return nowMs; };
        standin = startStandin(options);
    }

    QJsonArray headlines()
    {
        const testing::Response response = http.get(endpoint(*standin, QStringLiteral("/api/news")));
        EXPECT_EQ(response.status, 200);
        return response.json().value(QStringLiteral("headlines")).toArray();
    }

    qint64 nowMs = kStartMs;
    std::unique_ptr<BackendStandin> standin;
    HttpClient http;
};

TEST_F(NewsTest, TheWireListsItsLatestHeadlinesNewestFirst)
{
    const QJsonArray list = headlines();
    ASSERT_EQ(list.size(), kNewsHeadlineCount);
    QSet<QString> ids;
    QDateTime previous;
    for (const QJsonValue& value : list) {
        const QJsonObject item = value.toObject();
        SCOPED_TRACE(item.value(QStringLiteral("id")).toString().toStdString());
        ids.insert(item.value(QStringLiteral("id")).toString());
        EXPECT_FALSE(item.value(QStringLiteral("title")).toString().isEmpty());
        EXPECT_FALSE(item.value(QStringLiteral("source")).toString().isEmpty());
        EXPECT_FALSE(item.value(QStringLiteral("summary")).toString().isEmpty());
        EXPECT_FALSE(item.value(QStringLiteral("symbols")).toArray().isEmpty());
        const int importance = item.value(QStringLiteral("importance")).toInt(-1);
        EXPECT_TRUE(importance >= 0 && importance <= 2);
        const QDateTime time = QDateTime::fromString(item.value(QStringLiteral("time")).toString(), Qt::ISODate);
        ASSERT_TRUE(time.isValid());
        EXPECT_LE(time.toMSecsSinceEpoch(), nowMs);
        if (previous.isValid()) {
            EXPECT_EQ(previous.toMSecsSinceEpoch() - time.toMSecsSinceEpoch(), kNewsEveryMs);
        }
        previous = time;
    }
    EXPECT_EQ(ids.size(), kNewsHeadlineCount);
}

TEST_F(NewsTest, TheSameClockGivesTheSameBytesAndANewSlotPushesTheOldestOut)
{
    const QByteArray first = http.get(endpoint(*standin, QStringLiteral("/api/news"))).body;
    EXPECT_EQ(http.get(endpoint(*standin, QStringLiteral("/api/news"))).body, first);

    const QJsonArray before = headlines();
    nowMs += kNewsEveryMs;
    const QJsonArray after = headlines();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(after.first().toObject().value(QStringLiteral("id")), before.first().toObject().value(QStringLiteral("id")));
    // Every headline but the oldest moved one place down, unchanged.
    for (int i = 1; i < after.size(); ++i)
        EXPECT_EQ(after[i].toObject(), before[i - 1].toObject()) << i;
}

}  // namespace
}  // namespace veltrane::standin
