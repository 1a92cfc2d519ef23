#include "NewsReplies.h"
#include "StandinTestSupport.h"

#include <QDateTime>
#include <QJsonArray>
#include <QSet>
#include <QTimeZone>

#include "EconCalendarReplies.h"
#include "ExchangeDays.h"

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
            EXPECT_GE(previous.toMSecsSinceEpoch() - time.toMSecsSinceEpoch(), kNewsEveryMs);
            EXPECT_EQ(time.toMSecsSinceEpoch() % kNewsEveryMs, 0);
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
    nowMs = nextNewsMs(StandinOptions{}.seed, nowMs);
    const QJsonArray after = headlines();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(after.first().toObject().value(QStringLiteral("id")), before.first().toObject().value(QStringLiteral("id")));
    // Every headline but the oldest moved one place down, unchanged.
    for (int i = 1; i < after.size(); ++i)
        EXPECT_EQ(after[i].toObject(), before[i - 1].toObject()) << i;
}

// A headline's template: its title with its symbol taken out.
QString templateOf(const QJsonObject& headline)
{
    QString title = headline.value(QStringLiteral("title")).toString();
    return title.replace(headline.value(QStringLiteral("symbols")).toArray().first().toString(), QStringLiteral("%1"));
}

QDateTime newYorkTimeOf(const QJsonObject& headline)
{
    return QDateTime::fromString(headline.value(QStringLiteral("time")).toString(), Qt::ISODate)
        .toTimeZone(QTimeZone(QByteArrayLiteral("America/New_York")));
}

// The wire follows the calendar and the market: a busy session, a quiet night and weekend,
// results only in their season, the CPI's headlines around its day, and no template twice in
// a New York day; asked in session, at the weekend after and across 00:00 UTC.
TEST_F(NewsTest, HeadlinesFollowTheCalendarAndNeverRepeatATemplateInADay)
{
    struct Moment {
        qint64 ms;
        bool season;  // within the weeks companies report in
    };
    const Moment moments[] = {
        {testing::utcMs(2026, 12, 30, 4, 0), false},   // Tuesday 23:00 in New York
        {testing::utcMs(2027, 1, 3, 22, 0), false},    // Sunday 17:00, the weekend behind it
        {testing::utcMs(2027, 1, 21, 4, 50), true},    // Wednesday night in the season
        {testing::utcMs(2027, 2, 11, 0, 30), true},    // Wednesday evening, CPI out that morning
    };
    int weekdayHeadlines = 0;
    int weekendHeadlines = 0;
    for (const Moment& moment : moments) {
        nowMs = moment.ms;
        SCOPED_TRACE(QDateTime::fromMSecsSinceEpoch(nowMs, QTimeZone::utc()).toString(Qt::ISODate).toStdString());
        const QJsonArray list = headlines();
        ASSERT_EQ(list.size(), kNewsHeadlineCount);
        QHash<QDate, QSet<QString>> templatesOf;
        for (const QJsonValue& value : list) {
            const QJsonObject headline = value.toObject();
            const QDateTime at = newYorkTimeOf(headline);
            const QDate day = at.date();
            const QString text = templateOf(headline);
            EXPECT_FALSE(templatesOf[day].contains(text)) << text.toStdString() << " twice on " << day.toString(Qt::ISODate).toStdString();
            templatesOf[day].insert(text);
            (isExchangeClosed(day) ? weekendHeadlines : weekdayHeadlines) += 1;
            if (text.contains(QLatin1String("results"))) {
                EXPECT_TRUE(moment.season) << text.toStdString() << " out of the season";
                EXPECT_FALSE(isExchangeClosed(day));
            }
            if (text.contains(QLatin1String("CPI"))) {
                bool near = false;
                for (const EconCalendarEntry& entry : econReleasesBetween(day, day.addDays(2)))
                    near = near || entry.name == QLatin1String("CPI");
                EXPECT_TRUE(near) << text.toStdString() << " on " << day.toString(Qt::ISODate).toStdString();
            }
            // Outside the exchange's extended hours only the weekend's and the futures' open.
            const int minute = at.time().hour() * 60 + at.time().minute();
            if (!isExchangeClosed(day) && (minute < 4 * 60 || minute >= 20 * 60)) {
                ADD_FAILURE() << text.toStdString() << " at night, " << at.toString(Qt::ISODate).toStdString();
            }
        }
    }
    EXPECT_GT(weekdayHeadlines, 5 * weekendHeadlines) << "the weekend as busy as the week";
    // One stand-in across 00:00 UTC: what it showed before, it shows after.
    nowMs = testing::utcMs(2026, 12, 29, 23, 50);
    const QJsonArray before = headlines();
    nowMs = testing::utcMs(2026, 12, 30, 0, 10);
    const QJsonArray after = headlines();
    QHash<QString, QJsonObject> byId;
    for (const QJsonValue& value : after)
        byId.insert(value.toObject().value(QStringLiteral("id")).toString(), value.toObject());
    int kept = 0;
    for (const QJsonValue& value : before) {
        const QString id = value.toObject().value(QStringLiteral("id")).toString();
        if (byId.contains(id)) {
            ++kept;
            EXPECT_EQ(byId.value(id), value.toObject()) << id.toStdString();
        }
    }
    EXPECT_GT(kept, kNewsHeadlineCount / 2);
}

}  // namespace
}  // namespace veltrane::standin
