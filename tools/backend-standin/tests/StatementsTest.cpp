#include "MediaReplies.h"
#include "StandinTestSupport.h"

#include <QDateTime>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace veltrane::standin {
namespace {

using testing::HttpClient;
using testing::endpoint;
using testing::kStartMs;
using testing::startStandin;

class StatementsTest : public ::testing::Test {
protected:
    StatementsTest()
    {
        StandinOptions options;
        options.clockMs = [this] { return nowMs; };
        standin = startStandin(options);
    }

    QJsonArray statements()
    {
        const testing::Response response = http.get(endpoint(*standin, QStringLiteral("/live/corvane")));
        EXPECT_EQ(response.status, 200);
        return response.json().value(QStringLiteral("statements")).toArray();
    }

    qint64 nowMs = kStartMs;
    std::unique_ptr<BackendStandin> standin;
    HttpClient http;
};

TEST_F(StatementsTest, TheFeedListsRecentStatementsNewestFirstInTheShapeTheNarrationReads)
{
    const QJsonArray list = statements();
    ASSERT_EQ(list.size(), kPersonaStatements);
    int longSpoken = 0;
    qint64 previous = 0;
    for (const QJsonValue& value : list) {
        const QJsonObject item = value.toObject();
        const QString id = item.value(QStringLiteral("id")).toString();
        SCOPED_TRACE(id.toStdString());
        EXPECT_FALSE(id.isEmpty());
        const QString text = item.value(QStringLiteral("text")).toString();
        EXPECT_FALSE(text.isEmpty());
        const QString tier = item.value(QStringLiteral("tier")).toString();
        EXPECT_TRUE(tier == QLatin1String("SPEAK") || tier == QLatin1String("SCROLL"));
        const QDateTime created =
            QDateTime::fromString(item.value(QStringLiteral("createdAt")).toString(), Qt::ISODateWithMs);
        // Fatal, because an invalid date would make the millisecond comparisons below meaningless.
        ASSERT_TRUE(created.isValid());
        EXPECT_LE(created.toMSecsSinceEpoch(), nowMs) << "none from the future";
        // Allows twenty minutes (1,200,000 ms) per statement, so the oldest may be no older than
        // the whole list's span.
        EXPECT_GE(created.toMSecsSinceEpoch(), nowMs - kPersonaStatements * 1'200'000);
        // Zero marks the first item, which has no newer neighbour. Equal times are accepted.
        if (previous != 0) {
            EXPECT_LE(created.toMSecsSinceEpoch(), previous);
        }
        previous = created.toMSecsSinceEpoch();
        // Only a SPEAK item counts, and only above 200 UTF-16 units; a long SCROLL item adds
        // nothing.
        longSpoken += tier == QLatin1String("SPEAK") && text.size() > 200 ? 1 : 0;
    }
    EXPECT_GE(longSpoken, 1) << "the narration has a long statement to pick a sentence from";

    // The same clock gives the same answer; a later one pushes the oldest out.
    EXPECT_EQ(statements(), list);
    // One twenty-minute step brings in one new statement, so what stood at index 0 is expected at
    // index 1 with the same id, text and tier.
    nowMs += 1'200'000;
    const QJsonArray later = statements();
    for (const char* field : {"id", "text", "tier"})
        EXPECT_EQ(later.at(1).toObject().value(QLatin1String(field)), list.at(0).toObject().value(QLatin1String(field)))
            << field;
}

} // namespace
} // namespace veltrane::standin
